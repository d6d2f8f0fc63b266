#include "dossier/quillan_imp.h"

#include "dossier/blo_do_dossier_catalog.h"
#include "dossier/blo_do_interior_catalog.h"
#include "dossier/blo_do_interior_his.h"
#include "dossier/blo_lending_reports.h"

orvex::com::IUnknown* TCoQuillan::Create(orvex::com::ModuleLifetime& lifetime) { return new TCoQuillan(lifetime); }

void* TCoQuillan::findInterface(const orvex::com::IID& riid) {
    // The dispatch interface of the object is its default interface's, so a call by name or
    // dispatch identifier reaches the dossier interface whichever pointer it is made on.
    if (riid == orvex::com::IDispatch::iid) return static_cast<Ido_dossier_catalog*>(&Ido_dossier_catalog_);
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_FACADE_FIND(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    return nullptr;
}

// Each built binding names a transaction function that exists and takes the method's parameters;
// a mistyped name fails here, on its own line, before any method is generated.
#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_CHECK_BINDING(I, M, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_METHOD(TCoQuillan, I, M, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
