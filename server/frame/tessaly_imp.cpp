/*
 * Builds the COM object behind the tessaly type library by expanding tlb/tessaly.def twice, each
 * time with different macro definitions. The first expansion turns each interface entry into an
 * IID test in findInterface. The second turns each method entry into a part method that clears its
 * outputs, runs the entry's binding under guardCall and stores the result. A binding is either a
 * real function (ORVEX_BUILT) or pendingOperation (ORVEX_PENDING), which answers 0 with a fixed
 * text.
 */
#include "server/frame/tessaly_imp.h"

#include "server/frame/blo_sm_datadic_desc.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/blo_sm_sql.h"
#include "server/frame/blo_sm_system.h"
#include "server/frame/call_frame.h"
#include "server/operators/blo_sm_opr.h"
#include "server/operators/blo_sm_opr_desktop.h"
#include "server/operators/blo_sm_opr_subsystem.h"
#include "server/operators/blo_sm_opr_tools.h"
#include "server/operators/blo_sm_pgm.h"
#include "server/operators/blo_sm_pgm_canberun.h"
#include "server/operators/blo_sm_subsystem.h"
#include "server/operators/blo_sm_subsystem_pgm.h"

using orvex::com::HRESULT;
using orvex::com::S_OK;

namespace {

// The answer of an operation whose table this server does not serve yet: result 0 and the text
// in rststr (the second of the three call results that end every argument list).
template <typename... Args>
int pendingOperation(Args&... args) {
    static_assert(sizeof...(Args) >= 3);
    // The index counts back from the end: with five arguments (two inputs, rstno, rststr, rstrs)
    // it is 3, which is rststr.
    std::get<sizeof...(Args) - 2>(std::forward_as_tuple(args...)) = "功能尚未提供";
    return 0;
}

}  // namespace

orvex::com::IUnknown* TCoTessaly::Create(orvex::com::ModuleLifetime& lifetime) { return new TCoTessaly(lifetime); }

void* TCoTessaly::findInterface(const orvex::com::IID& riid) {
    // The dispatch interface of the object is its default interface's.
    if (riid == orvex::com::IDispatch::iid) return static_cast<Ism_datadic*>(&Ism_datadic_);
#define ORVEX_INTERFACE(I, IIDTEXT, T) \
    if (riid == I::iid) return static_cast<I*>(&I##_);
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    // An IID that the definition file lists for no interface gets no pointer.
    return nullptr;
}

#define ORVEX_BUILT(function) function
#define ORVEX_PENDING(function) pendingOperation
#define ORVEX_INTERFACE(I, IIDTEXT, T)
// Outputs are reset before the binding runs, so a failed call never returns an earlier call's
// values; the HRESULT is S_OK in every case, and the outcome travels in result and rststr.
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)                                         \
    HRESULT TCoTessaly::I##Part::M(ORVEX_METHOD_PARAMETERS(params)) {                             \
        ORVEX_PARAMS_EACH(ORVEX_CLEAR_, params)                                                   \
        rststr.clear();                                                                           \
        rstrs = orvex::Variant();                                                                 \
        result = orvex::server::guardCall(                                                        \
            rststr, [&] { return binding(ORVEX_PARAMS_EACH(ORVEX_ARG_, params) rstno, rststr, rstrs); }); \
        return S_OK;                                                                              \
    }
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
#undef ORVEX_BUILT
#undef ORVEX_PENDING
