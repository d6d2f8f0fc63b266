#include "tlb/tessaly_tlb.h"

#include "platform/com/dispatch_invoker.h"

using orvex::com::invokeMethod;

#define ORVEX_INTERFACE(I, IIDTEXT, T)                                                \
    const orvex::com::InterfaceInfo& I::typeInfo() {                              \
        static const orvex::com::InterfaceInfo info{#I, I::iid, #T " Dispatch interface for CoTessaly Object", {
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) \
    {#M, dispid, slot, {ORVEX_METHOD_PARAM_INFOS(params)}, &invokeMethod<&I::M>},
#define ORVEX_END_INTERFACE(I) \
    }                          \
    }                          \
    ;                          \
    return info;               \
    }
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

const orvex::com::TypeLibrary& TessalyTypeLibrary() {
    static const orvex::com::TypeLibrary library{
        "Tessaly",
        "Tessaly Library",
        LIBID_Tessaly,
        1,
        0,
        0x0409,
        {{"CoTessaly", CLASS_CoTessaly, "CoClass of CoTessaly", Ism_datadic::iid}},
        {
#define ORVEX_INTERFACE(I, IIDTEXT, T) &I::typeInfo(),
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
        }};
    return library;
}
