/*
 * Sets the sender fields of event notices from the call's session. withSenderOfSession rewrites an
 * operation bag before it is written. Insert looks up the operator's name and draws an unused
 * notice number, then overrides seqno, sendoprid and sendoprname in the bag before the standard
 * insert runs.
 */
#include "server/numbering/bfo_sm_events_notify.h"

#include "platform/codepage.h"
#include "platform/recordset.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/sessions.h"
#include "server/frame/unused_number.h"

using orvex::Variant;

Variant withSenderOfSession(const Variant& operationBag, orvex::server::BagWrite write) {
    const orvex::server::CallSession& caller = orvex::server::currentSession();
    const TOvParameters given(orvex::server::loadBag(operationBag));
    if (write != orvex::server::BagWrite::Update) {
        TOvParameters copy(given);
        copy.SetParam("sendoprid", Variant(caller.opr));
        return copy.GetData();
    }
    // An update by the super user, or one whose bag has no sendoprid, passes through untouched.
    if (caller.superUser() || given.GetParam("sendoprid").isEmpty()) return operationBag;
    TOvParameters kept;
    // Copies every other parameter; the name test ignores case, so a key such as "SendOprId" is
    // dropped too.
    for (int i = 0; i < given.ParamCount(); ++i)
        if (!orvex::codepage::equalsIgnoreCase(given.GetParamName(i), "sendoprid"))
            kept.SetParam(given.GetParamName(i), given.GetParamByIndex(i));
    return kept.GetData();
}

int Tbfo_sm_events_notify::Insert(const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
                                  std::string& rststr, Variant& rstrs) {
    const std::int32_t sender = orvex::server::currentSession().opr;
    auto named = connection_.query("select name from sm_opr where rid=:H_rid", {{"H_rid", Variant(sender)}});
    const std::string number = orvex::server::drawUnusedNumber(G, "事件提醒序号", DataObject(), "seqno");
    TOvParameters bag(orvex::server::loadBag(InsertParamstr));
    bag.SetParam("seqno", Variant(number));
    bag.SetParam("sendoprid", Variant(sender));
    // Any row count other than one, including none for an unknown rid, stores an empty name.
    bag.SetParam("sendoprname", named->recordCount() == 1 ? named->value("name") : Variant(std::string()));
    return TEntityBusinessObject::Insert(G, bag.GetData(), rstno, rststr, rstrs);
}
