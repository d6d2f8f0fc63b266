#pragma once

// The type library of the dossier server Quillan: the class CoQuillan and the dual interfaces
// that tlb/quillan.def declares, shared by the server and its clients.

#include "platform/com/type_library.h"
#include "platform/com/unknown.h"
#include "tlb/interface_macros.h"
#include "tlb/library_expansions.h"

inline constexpr orvex::com::GUID LIBID_Quillan = orvex::com::guid("{94F73538-1520-46E5-8D48-B60E517D4049}");
inline constexpr orvex::com::CLSID CLASS_CoQuillan = orvex::com::guid("{90D88B2F-3059-47C6-BC0E-B7C26CC8155F}");

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INTERFACE(I, IIDTEXT)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_METHOD(params, M)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

// The library's table: LIBID, version 1.0, locale 0x0409, the class and the interfaces.
const orvex::com::TypeLibrary& QuillanTypeLibrary();

// Makes the interfaces callable on objects that live on a remote host. Idempotent.
void registerQuillanProxies();
