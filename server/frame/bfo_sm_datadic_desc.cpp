/*
 * Implements the dictionary values' business object. Insert and Update first pass their parameter
 * bag to refuseSecondSpelling, which throws when the name matches another value of the same closed
 * list by closed_list::SameValue, and only then run the standard TEntityBusinessObject write.
 * ExchgOrdno answers 1 without writing unless the global bag's shown order lists both rids. It
 * then locates both rows, reads the stored counts of the shown group and asks PlanCountMove for
 * new counts. It throws when the plan is refused, and otherwise writes only the counts that
 * change.
 */
#include "server/frame/bfo_sm_datadic_desc.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "server/frame/engine_messages.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "shared/closed_list.h"
#include "shared/shown_order.h"

using orvex::Variant;

int Tbfo_sm_datadic_desc::Insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno,
                                 std::string& rststr, Variant& rstrs) {
    // A rid of 0 stands for the row being inserted, so the duplicate search compares the name with
    // every other value of the list.
    refuseSecondSpelling(orvex::server::loadBag(InsertParamstr), 0, "新增");
    return TEntityBusinessObject::Insert(GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
}

int Tbfo_sm_datadic_desc::Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                                 std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    refuseSecondSpelling(orvex::server::loadBag(UpdateParamstr), rid, "修改");
    return TEntityBusinessObject::Update(GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
}

int Tbfo_sm_datadic_desc::ExchgOrdno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1,
                                     std::int32_t& ord0, std::int32_t& ord1, std::int32_t&, std::string& rststr,
                                     Variant& rstrs) {
    using namespace orvex::server;
    // The outputs are cleared first, so each early return of 1 hands back no row and no message.
    rststr.clear();
    rstrs = Variant();
    const std::vector<std::int32_t> named = shown_order::ShownOrder(loadBag(GlobalParamstr));
    const auto names = [&](std::int32_t rid) { return std::find(named.begin(), named.end(), rid) != named.end(); };
    // Equal rids, or a rid the window does not list, make the call an empty write that still
    // answers 1.
    if (rid0 == rid1 || !names(rid0) || !names(rid1)) return 1;
    // A value deleted since the window listed it is told as the engine tells a missing row.
    for (const std::int32_t rid : {rid0, rid1}) {
        // Each lookup starts from a cleared data object, so the second locate carries nothing of
        // the first.
        DataObject().Clear();
        DataObject().SetRid(Variant(rid));
        DataObject().LocateByPK();
    }
    // shownGroup reads the counts as stored now, inside this transaction, so the move is judged on
    // current values and not on what the window read.
    const std::vector<ShownRow> shown = shownGroup(GlobalParamstr, rid0, rid1);
    if (shown.empty()) return 1;  // a count that is no integer: nothing to judge it on
    // A count is written in a 32-bit column.
    const MovePlan plan = PlanCountMove(shown, rid0, rid1, INT32_MAX);
    // OutOfOrder means the stored counts no longer run in the order the window shows; the message
    // names the caption of the orderno column.
    if (plan.outcome == MoveOutcome::OutOfOrder)
        throw BusinessError(engineMessage(EngineMessage::ChangedSinceRead, settings_.messageName(), "移动",
                                          settings_.columns[static_cast<std::size_t>(settings_.columnIndex("orderno"))].caption));
    // NoRoom names the value whose count would pass the ceiling; if that row can no longer be
    // read, the name in the message is left empty.
    if (plan.outcome == MoveOutcome::NoRoom) {
        const auto name = connection_.query("select name from sm_datadic_desc where rid=:H_rid",
                                            {{"H_rid", Variant(plan.pastLargestRid)}});
        throw BusinessError("移动后“" + (name->recordCount() == 1 ? name->cell(0, 0).toText() : std::string()) +
                            "”的使用次数将是" + std::to_string(plan.pastLargestOrder) +
                            "，超出了可以保存的范围(2147483647)，没有移动。");
    }
    for (const ShownRow& row : plan.rows) {
        const auto stored = std::find_if(shown.begin(), shown.end(), [&](const ShownRow& r) { return r.rid == row.rid; });
        // Only a count that differs from its stored value is written, so unchanged rows get no
        // update.
        if (stored->order != row.order) writeOrder(row.rid, Variant(static_cast<std::int32_t>(row.order)));
        // A planned count outside the 32-bit range is reported to the caller as 0 rather than
        // truncated; for example, 2147483648 reports 0.
        const std::int32_t reported = row.order < INT32_MIN || row.order > INT32_MAX ? 0 : static_cast<std::int32_t>(row.order);
        if (row.rid == rid0) ord0 = reported;
        if (row.rid == rid1) ord1 = reported;
    }
    return 1;
}

void Tbfo_sm_datadic_desc::refuseSecondSpelling(const TOvParameters& bag, std::int32_t rid, const std::string& label) {
    const Variant name = bag.GetParam("name");
    // A name that is absent, not text, or empty is not checked at all.
    if (!name.isText() || name.text().empty()) return;
    // An update that names no dictionary stays in the row's own.
    Variant type = bag.GetParam("datadictype");
    if (type.isEmpty() && rid != 0) {
        const auto stored = connection_.query("select datadictype from sm_datadic_desc where rid=:H_rid",
                                              {{"H_rid", Variant(rid)}});
        if (stored->recordCount() == 1) type = stored->cell(0, 0);
    }
    // Without a type there is no list to compare against, so nothing is refused.
    if (type.isEmpty() || type.isNull()) return;
    // A list is closed by the test every write of a dictionary column makes.
    const auto others = connection_.query(
        "select name from sm_datadic_desc where datadictype=:H_datadictype and rid<>:H_rid "
        "and exists (select 1 from sm_datadic where name=:H_datadictype and canNew<>'是')",
        {{"H_datadictype", type}, {"H_rid", Variant(rid)}});
    // The query returns rows only when the type's dictionary has canNew other than '是'. Each
    // returned name is then compared by SameValue, so a spelling that differs only in letter case
    // counts as the same value.
    for (std::size_t row = 0; row < others->recordCount(); ++row) {
        const Variant& other = others->cell(row, 0);
        if (other.isText() && closed_list::SameValue(other.text(), name.text()))
            throw orvex::server::BusinessError(
                orvex::server::engineMessage(orvex::server::EngineMessage::DuplicateKey, settings_.messageName(), label));
    }
}
