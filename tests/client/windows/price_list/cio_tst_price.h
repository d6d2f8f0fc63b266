#pragma once

#include <string>

#include "client/calls/client_object.h"
#include "platform/com/com_ptr.h"
#include "tests/client/windows/price_list/pricing_tlb.h"

// Creates objects of the test server's class CoPricing, as CoCoTessaly does Tessaly's.
class CoCoPricing {
public:
    // A new CoPricing object on the host, as its interface Itst_price; throws orvex::com::ComError
    // with the failure code when it cannot be made.
    static orvex::com::ComPtr<Itst_price> CreateOnServer(const std::string& host);
};

// The price list (table tst_price), kept by the price-list window.
// One CoPricing object of its own on the host; main thread only.
class Tcio_tst_price final : public orvex::client::ClientObject<Itst_price, CoCoPricing> {
public:
    explicit Tcio_tst_price(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::Delete;
    using ClientObject::ExchgOrdno;

    // One spreadsheet row: inserted, or written over the price of the same code.
    int LoadExcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr, std::int32_t& rstno,
                  std::string& rststr, orvex::Variant& rstrs);
};
