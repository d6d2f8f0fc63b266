#include "server/frame/hwo_sm_datadic_desc.h"

#include "server/frame/parameter_bags.h"

using orvex::Variant;

int Thwo_sm_datadic_desc::RecordValue(const Variant&, const Variant& RecordParamstr, std::int32_t&,
                                      std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = orvex::server::loadBag(RecordParamstr);
    Variant name = bag.GetParam("name");
    if (name.isEmpty() || name.toText().empty()) return 1;

    orvex::server::TEntityDataObject& dpo = DataObject();
    dpo.Clear();
    dpo.Set("datadictype", bag.GetParam("datadictype"));
    dpo.Set("name", name);
    dpo.QueryByAK();
    auto before = dpo.GetRecordset();

    // Insert-or-count in one statement: reading the count and writing count + 1 in two
    // statements would lose one of two concurrent recordings.
    connection_.execute(
        "insert into sm_datadic_desc(orderno,datadictype,name) values(0,:H_datadictype,:H_name) "
        "on conflict(datadictype,name) do update set orderno=sm_datadic_desc.orderno+1",
        {{"H_datadictype", dpo.Get("datadictype")}, {"H_name", name}});
    rstrs = Variant(before);
    return 1;
}
