/*
 * Links the price-list window's client object to a CoPricing object on a host. CreateOnServer
 * makes the remote object and asks it for Itst_price. Tcio_tst_price forwards each call through
 * ClientObject's call.
 */
#include "tests/client/windows/price_list/cio_tst_price.h"

#include "platform/com/activation.h"

orvex::com::ComPtr<Itst_price> CoCoPricing::CreateOnServer(const std::string& host) {
    // A remote object can only be asked for interfaces whose proxies are known.
    registerPricingProxies();
    const orvex::com::ComPtr<orvex::com::IUnknown> object = orvex::com::CreateRemote(CLASS_CoPricing, host);
    return orvex::client::queryOrThrow<Itst_price>(object);
}

Tcio_tst_price::Tcio_tst_price(const std::string& host) : ClientObject(host) {}

int Tcio_tst_price::LoadExcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr, std::int32_t& rstno,
                              std::string& rststr, orvex::Variant& rstrs) {
    // The three rst arguments are filled through their references.
    return call(&Itst_price::LoadExcel, GlobalParamstr, LoadParamstr, rstno, rststr, rstrs);
}
