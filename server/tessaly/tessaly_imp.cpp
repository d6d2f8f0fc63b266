/*
 * Defines the factory and interface lookup of the TCoTessaly server object and generates its
 * methods. tlb/tessaly.def is included three times, each time under different definitions of
 * ORVEX_INTERFACE, ORVEX_METHOD and ORVEX_END_INTERFACE. The first pass turns each interface entry
 * into a lookup. The second checks each method's binding. The third emits the method bodies. The
 * macros are undefined after each pass so the next one can redefine them.
 */
#include "server/tessaly/tessaly_imp.h"

#include "server/frame/blo_sm_datadic_desc.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/blo_sm_sql.h"
#include "server/frame/blo_sm_system.h"
#include "server/numbering/blo_sm_events.h"
#include "server/numbering/blo_sm_events_notify.h"
#include "server/numbering/blo_sm_events_publish.h"
#include "server/numbering/blo_sm_segment.h"
#include "server/numbering/blo_sm_seqno_getvno.h"
#include "server/numbering/blo_sm_segment_desc.h"
#include "server/numbering/blo_sm_voucher_def.h"
#include "server/numbering/blo_sm_voucher_ref.h"
#include "server/numbering/blo_sm_vpd_list.h"
#include "server/operators/blo_sm_opr.h"
#include "server/operators/blo_sm_opr_desktop.h"
#include "server/operators/blo_sm_opr_subsystem.h"
#include "server/operators/blo_sm_opr_tools.h"
#include "server/operators/blo_sm_pgm.h"
#include "server/operators/blo_sm_pgm_canberun.h"
#include "server/operators/blo_sm_subsystem.h"
#include "server/operators/blo_sm_subsystem_pgm.h"
#include "server/reference/blo_sm_datadic.h"
#include "server/reference/blo_sm_document.h"
#include "server/reference/blo_sm_file.h"
#include "server/reference/blo_sm_glossary.h"
#include "server/reference/blo_sm_glossary_desc.h"
#include "server/reference/blo_sm_parameter.h"
#include "server/reference/blo_sm_partaker.h"
#include "server/reference/blo_sm_sysctrl.h"
#include "server/reference/blo_sm_sysctrl_desc.h"

// Each call makes a new object bound to the module's lifetime.
orvex::com::IUnknown* TCoTessaly::Create(orvex::com::ModuleLifetime& lifetime) { return new TCoTessaly(lifetime); }

void* TCoTessaly::findInterface(const orvex::com::IID& riid) {
    // The dispatch interface of the object is its default interface's.
    if (riid == orvex::com::IDispatch::iid) return static_cast<Ism_datadic*>(&Ism_datadic_);
// In this pass only interface entries expand; method and end entries produce nothing.
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_FACADE_FIND(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    // Reached when no interface of tessaly.def has the requested IID.
    return nullptr;
}

// Each built binding names a transaction function that exists and takes the method's parameters;
// a mistyped name fails here, on its own line, before any method is generated.
#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_CHECK_BINDING(I, M, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

#define ORVEX_INTERFACE(I, IIDTEXT, T)
// This pass expands only method entries, each becoming a member of TCoTessaly for its interface,
// parameters and binding.
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_METHOD(TCoTessaly, I, M, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
