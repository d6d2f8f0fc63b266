/*
 * Builds the Pricing type library from pricing.def. That one description is included twice, each
 * time with the three ORVEX_ macros expanding differently. The first expansion produces type
 * information and the second produces client proxies. PricingTypeLibrary bundles the type
 * information with the library's identifiers. registerPricingProxies makes the proxy known, so
 * objects on another host can be called through Itst_price.
 */
#include "tests/client/windows/price_list/pricing_tlb.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/dispatch_invoker.h"
#include "platform/com/remote_interface.h"
#include "tlb/proxy_answer.h"

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_INFO(I, #T " Dispatch interface for CoPricing Object")
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_INFO_METHOD(I, M, dispid, slot, params)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_INFO_END
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

const orvex::com::TypeLibrary& PricingTypeLibrary() {
    static const orvex::com::TypeLibrary library{
        "Pricing",
        "Pricing Library",
        LIBID_Pricing,
        1,
        0,
        0x0409,
        {{"CoPricing", CLASS_CoPricing, "CoClass of CoPricing", Itst_price::iid}},
        {&Itst_price::typeInfo()}};
    return library;
}

namespace {

// The proxy types stay in this file; only their create function is handed out, through
// registerProxy.
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_PROXY(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_PROXY_METHOD(I, M, dispid, params)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_PROXY_END
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

}  // namespace

void registerPricingProxies() {
    // call_once makes repeated or concurrent calls register the proxy a single time.
    static std::once_flag once;
    std::call_once(once, [] { orvex::com::registerProxy(Itst_price::typeInfo(), &Itst_priceProxy::create); });
}
