#include "tlb/quillan_tlb.h"

#include "platform/com/dispatch_invoker.h"
#include "tlb/unique_iids.h"

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INFO(I, #T " Dispatch interface for CoQuillan Object")
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_INFO_METHOD(I, M, dispid, slot, params)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_INFO_END
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

namespace {
constexpr orvex::com::IID kInterfaceIids[] = {
#define ORVEX_INTERFACE(I, IIDTEXT, T) I::iid,
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
};
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_UNIQUE_IID(I, kInterfaceIids)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
}  // namespace

const orvex::com::TypeLibrary& QuillanTypeLibrary() {
    static const orvex::com::TypeLibrary library{
        "Quillan",
        "Quillan Library",
        LIBID_Quillan,
        1,
        0,
        0x0409,
        {{"CoQuillan", CLASS_CoQuillan, "CoClass of CoQuillan", Ido_dossier_catalog::iid}},
        {
#define ORVEX_INTERFACE(I, IIDTEXT, T) &I::typeInfo(),
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
        }};
    return library;
}
