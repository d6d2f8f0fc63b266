/*
 * Runs the same three expansions over tlb/tessaly.def as the Quillan library: per-interface type
 * information, the IID uniqueness assertion, and the interface list of the table
 * TessalyTypeLibrary builds.
 */
#include "tlb/tessaly_tlb.h"

#include "platform/com/dispatch_invoker.h"

// Only T varies in the help text; the CoTessaly suffix is the same for every interface.
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INFO(I, #T " Dispatch interface for CoTessaly Object")
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_INFO_METHOD(I, M, dispid, slot, params)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_INFO_END
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

// Fails the build when two interfaces of the table share an IID.
#define ORVEX_TLB_TABLE "tlb/tessaly.def"
#include "tlb/unique_iids.inc"
#undef ORVEX_TLB_TABLE

const orvex::com::TypeLibrary& TessalyTypeLibrary() {
    // Initialized once, on first use. The class entry names Ism_datadic's IID as its default
    // interface, and the list stores the address of each interface's typeInfo().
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
