// The test server library libPricing.so: the facade TCoPricing over the price list, on the
// server frame as libTessaly.so, and the library's four entry points. Tests register it beside
// the product's servers; the product never ships it.
#include "platform/com/com_object.h"
#include "server/facade/server_entry_points.h"
#include "server/facade/server_object_methods.h"
#include "tests/client/windows/price_list/blo_tst_price.h"
#include "tests/client/windows/price_list/pricing_tlb.h"

namespace {

// A facade without state, as TCoTessaly: every method calls its transaction function and turns
// any exception into result 0 with the message in rststr.
class TCoPricing final : public orvex::com::ComObject {
public:
    static orvex::com::IUnknown* Create(orvex::com::ModuleLifetime& lifetime) { return new TCoPricing(lifetime); }

private:
    explicit TCoPricing(orvex::com::ModuleLifetime& lifetime) : ComObject(lifetime) {}
    void* findInterface(const orvex::com::IID& riid) override;

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_FACADE_PART(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_METHOD_DECLARATION(params, M)
#define ORVEX_END_INTERFACE(I) ORVEX_FACADE_PART_END(I)
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
};

void* TCoPricing::findInterface(const orvex::com::IID& riid) {
    if (riid == orvex::com::IDispatch::iid) return static_cast<Itst_price*>(&Itst_price_);
#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_FACADE_FIND(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    return nullptr;
}

#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_CHECK_BINDING(I, M, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_METHOD(TCoPricing, I, M, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tests/client/windows/price_list/pricing.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

}  // namespace

ORVEX_SERVER_ENTRY_POINTS(PricingTypeLibrary(), CLASS_CoPricing, &TCoPricing::Create)
