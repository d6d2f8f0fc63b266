#include "server/numbering/bfo_sm_events_notify.h"

#include "server/frame/parameter_bags.h"
#include "server/frame/unused_number.h"

using orvex::Variant;

int Tbfo_sm_events_notify::Insert(const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
                                  std::string& rststr, Variant& rstrs) {
    const std::string number = orvex::server::drawUnusedNumber(G, "事件提醒序号", DataObject(), "seqno");
    TOvParameters bag(orvex::server::loadBag(InsertParamstr));
    bag.SetParam("seqno", Variant(number));
    return TEntityBusinessObject::Insert(G, bag.GetData(), rstno, rststr, rstrs);
}
