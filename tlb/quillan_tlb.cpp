/*
 * Expands tlb/quillan.def three times. The first gives each interface its type information, the
 * second a compile-time check that no two interfaces share an IID, and the third the interface
 * list of the table QuillanTypeLibrary returns.
 */
#include "tlb/quillan_tlb.h"

#include "platform/com/dispatch_invoker.h"

// The help string joins the stringized T with a fixed suffix by literal concatenation, so T must
// be a single token that # can stringize.
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INFO(I, #T " Dispatch interface for CoQuillan Object")
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_INFO_METHOD(I, M, dispid, slot, params)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_INFO_END
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

// Fails the build when two interfaces of the table share an IID.
#define ORVEX_TLB_TABLE "tlb/quillan.def"
#include "tlb/unique_iids.inc"
#undef ORVEX_TLB_TABLE

const orvex::com::TypeLibrary& QuillanTypeLibrary() {
    // Built on the first call as a function-local static, so every caller shares one table. The
    // interfaces appear in the order tlb/quillan.def lists them.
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
