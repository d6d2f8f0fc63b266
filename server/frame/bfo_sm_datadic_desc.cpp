#include "server/frame/bfo_sm_datadic_desc.h"

#include "server/frame/engine_messages.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "shared/closed_list.h"

using orvex::Variant;

int Tbfo_sm_datadic_desc::Insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno,
                                 std::string& rststr, Variant& rstrs) {
    refuseSecondSpelling(orvex::server::loadBag(InsertParamstr), 0, "新增");
    return TEntityBusinessObject::Insert(GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
}

int Tbfo_sm_datadic_desc::Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                                 std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    refuseSecondSpelling(orvex::server::loadBag(UpdateParamstr), rid, "修改");
    return TEntityBusinessObject::Update(GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
}

void Tbfo_sm_datadic_desc::refuseSecondSpelling(const TOvParameters& bag, std::int32_t rid, const std::string& label) {
    const Variant name = bag.GetParam("name");
    if (!name.isText() || name.text().empty()) return;
    // An update that names no dictionary stays in the row's own.
    Variant type = bag.GetParam("datadictype");
    if (type.isEmpty() && rid != 0) {
        const auto stored = connection_.query("select datadictype from sm_datadic_desc where rid=:H_rid",
                                              {{"H_rid", Variant(rid)}});
        if (stored->recordCount() == 1) type = stored->cell(0, 0);
    }
    if (type.isEmpty() || type.isNull()) return;
    // A list is closed by the test every write of a dictionary column makes.
    const auto others = connection_.query(
        "select name from sm_datadic_desc where datadictype=:H_datadictype and rid<>:H_rid "
        "and exists (select 1 from sm_datadic where name=:H_datadictype and canNew<>'是')",
        {{"H_datadictype", type}, {"H_rid", Variant(rid)}});
    for (std::size_t row = 0; row < others->recordCount(); ++row) {
        const Variant& other = others->cell(row, 0);
        if (other.isText() && closed_list::SameValue(other.text(), name.text()))
            throw orvex::server::BusinessError(
                orvex::server::engineMessage(orvex::server::EngineMessage::DuplicateKey, settings_.messageName(), label));
    }
}
