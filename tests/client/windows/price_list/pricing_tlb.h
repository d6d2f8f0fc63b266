#pragma once

// The type library of the test server Pricing: the class CoPricing and the interface
// pricing.def declares, shared by the test server and the test window's client object.

#include "platform/com/type_library.h"
#include "platform/com/unknown.h"
#include "tlb/interface_macros.h"
#include "tlb/library_expansions.h"

inline constexpr orvex::com::GUID LIBID_Pricing = orvex::com::guid("{4FB10F80-3D23-4B7F-8D77-43F5FBF3759A}");
inline constexpr orvex::com::CLSID CLASS_CoPricing = orvex::com::guid("{5F0BF596-6AE3-48A0-B675-3505F55AA369}");

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INTERFACE(I, IIDTEXT)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_METHOD(params, M)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_END_INTERFACE(I)
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

// The library's table: LIBID, version 1.0, locale 0x0409, the class and the interface.
const orvex::com::TypeLibrary& PricingTypeLibrary();

// Makes the interface callable on objects that live on a remote host. Idempotent.
void registerPricingProxies();
