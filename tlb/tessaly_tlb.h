#pragma once

// The type library of the system-management server Tessaly: the class CoTessaly and the dual
// interfaces that tlb/tessaly.def declares, shared by the server and its clients.

#include "platform/com/type_library.h"
#include "platform/com/unknown.h"
#include "tlb/interface_macros.h"
#include "tlb/library_expansions.h"

inline constexpr orvex::com::GUID LIBID_Tessaly = orvex::com::guid("{ACDE037E-7C7D-405E-827F-158F675957F3}");
inline constexpr orvex::com::CLSID CLASS_CoTessaly = orvex::com::guid("{B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}");

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INTERFACE(I, IIDTEXT)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_METHOD(params, M)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

// The library's table: LIBID, version 1.0, locale 0x0409, the class and the interfaces.
const orvex::com::TypeLibrary& TessalyTypeLibrary();

// Makes the interfaces callable on objects that live on a remote host. Idempotent.
void registerTessalyProxies();
