/*
 * Answers the selected glossary entries inside the framework's read frame. ReadFrame opens the
 * call from GlobalParamstr, builds the entity business object with make on its connection and runs
 * the body against it. The frame's return value is this function's result.
 */
#include "server/reference/blo_sm_glossary_desc.h"

#include "server/frame/call_frame.h"
#include "server/frame/parameter_bags.h"

using orvex::Variant;
using orvex::server::TEntityBusinessObject;

int blo_sm_glossary_desc_getselected(const Variant& GlobalParamstr, const Variant& selectedParamstr, std::int32_t&,
                                     std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    const auto make = [](orvex::ado::Connection& connection) {
        return orvex::server::makeBusinessObject(orvex::server::sm_glossary_desc_settings(), connection);
    };
    return orvex::server::ReadFrame<TEntityBusinessObject>(GlobalParamstr, make, [&](TEntityBusinessObject& bfo) {
        TOvParameters bag = orvex::server::loadBag(selectedParamstr);
        orvex::server::TEntityDataObject& entries = bfo.DataObject();
        // Clear drops conditions left from any earlier use of the data object, so only the two set
        // below filter the query.
        entries.Clear();
        entries.Set("glossarytype", bag.GetParam("glossarytype"));  // absent: every category
        entries.Set("selected", Variant("选中"));
        entries.QueryMatchBy();
        rstrs = Variant(entries.GetRecordset());
    });
}
