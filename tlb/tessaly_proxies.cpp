// The proxies of Tessaly's interfaces: each method packs its arguments, calls the remote object by
// dispatch identifier, checks the answer against the method's table entry and unpacks the outputs
// it answered. An answer that does not fit fails the call with RPC_E_INVALID_DATA.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/remote_interface.h"
#include "tlb/proxy_answer.h"
#include "tlb/tessaly_tlb.h"

namespace {

// Opens the proxy class and leaves its brace open; the methods that tlb/tessaly.def lists after
// the interface expand inside it until ORVEX_END_INTERFACE closes it. create casts to I* first, so
// the IUnknown* it returns is reached through the interface the proxy implements.
#define ORVEX_INTERFACE(I, IIDTEXT, T)                                                     \
    class I##Proxy final : public orvex::com::RemoteInterface<I> {                     \
    public:                                                                            \
        using RemoteInterface::RemoteInterface;                                        \
        static orvex::com::IUnknown* create(orvex::com::RemoteObject& object) {        \
            return static_cast<I*>(new I##Proxy(object));                              \
        }
// The packed list ends with the caller's rstno and two empty slots for the text and variant
// outputs. A failed Invoke returns its own status before any check, and an answer that fails
// answerFits returns RPC_E_INVALID_DATA. In both cases rstno, rststr, rstrs and result stay
// unassigned, since they are written only after both checks pass. answerFits has already confirmed
// the result is a 32-bit integer, so the cast to int32 loses nothing.
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)                                         \
    orvex::com::HRESULT M(ORVEX_METHOD_PARAMETERS(params)) override {                             \
        std::vector<orvex::Variant> args{ORVEX_PARAMS_EACH(ORVEX_WIRE_, params) orvex::Variant(rstno), \
                                         orvex::Variant(), orvex::Variant()};                     \
        orvex::Variant answer;                                                                    \
        const orvex::com::HRESULT status = Invoke(dispid, args, answer);                          \
        if (orvex::com::FAILED(status)) return status;                                            \
        if (!orvex::tlb::answerFits(I::typeInfo(), dispid, args, answer))                         \
            return orvex::com::RPC_E_INVALID_DATA;                                                \
        std::size_t n = 0;                                                                        \
        ORVEX_PARAMS_EACH(ORVEX_BACK_, params)                                                     \
        rstno = static_cast<std::int32_t>(args[n].integer());                                     \
        rststr = args[n + 1].text();                                                              \
        rstrs = std::move(args[n + 2]);                                                           \
        result = static_cast<std::int32_t>(answer.integer());                                     \
        return status;                                                                            \
    }
// The lone semicolon ends the class definition that ORVEX_INTERFACE opened.
#define ORVEX_END_INTERFACE(I) \
    }                          \
    ;
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

}  // namespace

void registerTessalyProxies() {
    static std::once_flag once;
    // call_once runs the registration a single time even when several threads call at once; later
    // calls return without registering again.
    std::call_once(once, [] {
#define ORVEX_INTERFACE(I, IIDTEXT, T) orvex::com::registerProxy(I::typeInfo(), &I##Proxy::create);
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    });
}
