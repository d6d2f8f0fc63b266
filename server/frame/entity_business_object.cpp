#include "server/frame/entity_business_object.h"

#include <algorithm>
#include <unordered_map>

#include "server/frame/engine_messages.h"
#include "server/frame/server_error.h"
#include "server/frame/table_registry.h"
#include "shared/row_as_read.h"
#include "shared/shown_order.h"

namespace orvex::server {
namespace {

// A display order as ExchgOrdno reports it: the number when it is a 32-bit one, else 0.
std::int32_t reportedOrder(const Variant& order) {
    if (!order.isInteger() || order.type() == VarType::UInt64) return 0;
    const std::int64_t number = order.integer();
    return number < INT32_MIN || number > INT32_MAX ? 0 : static_cast<std::int32_t>(number);
}

}  // namespace

TEntityBusinessObject::TEntityBusinessObject(const TableSettings& settings, ado::Connection& connection)
    : settings_(settings), connection_(connection),
      dpo_(std::make_unique<TEntityDataObject>(settings, connection)) {}

TEntityBusinessObject::~TEntityBusinessObject() = default;

std::unique_ptr<TEntityBusinessObject> makeBusinessObject(const TableSettings& settings, ado::Connection& connection) {
    if (settings.businessObject) return settings.businessObject(settings, connection);
    return std::make_unique<TEntityBusinessObject>(settings, connection);
}

void TEntityBusinessObject::copyColumns(const TOvParameters& bag, BagColumns how, bool withRid) {
    for (std::size_t i = withRid ? 0 : 1; i < settings_.columns.size(); ++i) {
        const std::string& column = settings_.columns[i].name;
        Variant value = bag.GetParam(column);
        if (how == BagColumns::Present && value.isEmpty()) continue;
        if (how == BagColumns::NonEmpty && (value.isEmpty() || (value.isText() && value.text().empty()))) continue;
        if (i == 0) dpo_->SetRid(value);
        else dpo_->Set(column, value);
    }
}

TEntityDataObject& TEntityBusinessObject::other(const TableSettings& table) {
    for (auto& dpo : others_)
        if (&dpo->Settings() == &table) return *dpo;
    others_.push_back(std::make_unique<TEntityDataObject>(table, connection_));
    return *others_.back();
}

int TEntityBusinessObject::Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t&, std::string& rststr,
                                  Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    // The delete has no bag of its own: a caller that read the row sends it in the call's global
    // bag, and the row is deleted only while it still holds what the caller decided on.
    std::shared_ptr<Recordset> asRead = row_as_read::RowAsRead(loadBag(GlobalParamstr));
    for (const TableReference& check : referencesTo(settings_.name, DeleteRule::Refuse)) {
        TEntityDataObject& dpo = other(*check.table);
        dpo.Clear();
        dpo.Set(check.column, Variant(rid));
        dpo.CheckRef(check.column);
    }
    dpo_->Clear();
    dpo_->SetRid(Variant(rid));
    dpo_->SetRowAsRead(std::move(asRead));
    dpo_->DeleteByPK();
    for (const TableReference& cascade : referencesTo(settings_.name, DeleteRule::Cascade)) {
        TEntityDataObject& dpo = other(*cascade.table);
        dpo.Clear();
        dpo.Set(cascade.column, Variant(rid));
        dpo.DeleteByRef();
    }
    return 1;
}

int TEntityBusinessObject::IsEqual(const Variant&, const Variant& isequalParamstr, std::int32_t&,
                                   std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(isequalParamstr);
    dpo_->Clear();
    copyColumns(bag, BagColumns::Present, true);
    dpo_->IsEqual();  // the outcome is not reported; the caller compares the returned row
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::ExchgOrdno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1,
                                      std::int32_t& ord0, std::int32_t& ord1, std::int32_t&, std::string& rststr,
                                      Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    dpo_->Clear();
    dpo_->SetRid(Variant(rid0));
    dpo_->LocateByPK();
    const Variant order0 = dpo_->GetRecordset()->value("orderno");
    dpo_->SetRid(Variant(rid1));
    dpo_->LocateByPK();
    const Variant order1 = dpo_->GetRecordset()->value("orderno");
    const std::vector<ShownRow> group = rid0 == rid1 ? std::vector<ShownRow>() : shownGroup(GlobalParamstr, rid0, rid1);
    if (group.empty()) {
        exchangeOrders(rid0, rid1, order0, order1);
        ord0 = reportedOrder(order1);
        ord1 = reportedOrder(order0);
        return 1;
    }
    // The rows of the group the window shows that a query hides keep their places: the move
    // renumbers past them only as far as it must. The order column holds 32 bits.
    std::int64_t low = INT64_MAX;
    for (const ShownRow& row : group)
        if (row.rid == rid0 || row.rid == rid1) low = std::min(low, row.order);
    const std::vector<ShownRow> hidden = hiddenRowsOfGroup(rid0, rid1, low);
    const MovePlan plan = PlanMove(group, rid0, rid1, hidden, INT32_MAX);
    const ColumnSetting& order = settings_.columns[static_cast<std::size_t>(settings_.columnIndex("orderno"))];
    const std::string orderCaption = order.caption.empty() ? order.name : order.caption;
    if (plan.outcome == MoveOutcome::OutOfOrder)
        throw BusinessError(engineMessage(EngineMessage::ChangedSinceRead, settings_.messageName(), "移动", orderCaption));
    if (plan.outcome == MoveOutcome::NoRoom)
        throw BusinessError(engineMessage(EngineMessage::OrderPastRange, settings_.messageName(), "2147483647", orderCaption));
    std::unordered_map<std::int32_t, std::int64_t> stored;
    for (const ShownRow& row : group) stored.emplace(row.rid, row.order);
    for (const ShownRow& row : hidden) stored.emplace(row.rid, row.order);
    for (const ShownRow& row : plan.rows) {
        if (stored.at(row.rid) != row.order) writeOrder(row.rid, Variant(row.order));
        if (row.rid == rid0) ord0 = reportedOrder(Variant(row.order));
        if (row.rid == rid1) ord1 = reportedOrder(Variant(row.order));
    }
    return 1;
}

// Without the rows the window shows, the two rows are all there is to judge: they exchange their
// orders as stored, whatever they are (SQLite keeps a 64-bit number or a blob in an integer
// column). Two rows of one order cannot be told apart by an exchange: that is refused before
// anything is written, rather than shown and lost.
void TEntityBusinessObject::exchangeOrders(std::int32_t rid0, std::int32_t rid1, const Variant& order0,
                                           const Variant& order1) {
    if (rid0 == rid1) return;
    const bool tied = (order0.isNull() && order1.isNull()) ||
                      (order0.isInteger() && order1.isInteger() && order0.type() != VarType::UInt64 &&
                       order1.type() != VarType::UInt64 && order0.integer() == order1.integer());
    if (tied) throw BusinessError(engineMessage(EngineMessage::OrderTied, settings_.messageName()));
    writeOrder(rid0, order1);
    writeOrder(rid1, order0);
}

void TEntityBusinessObject::writeOrder(std::int32_t rid, const Variant& order) {
    dpo_->Clear();
    dpo_->SetRid(Variant(rid));
    dpo_->Set("orderno", order);
    dpo_->UpdateByPK();
}

// The rows the window showed (the call's global bag names them), as stored now and as far as the
// caller may see them, in the window's sequence; empty when the bag names none, names not both
// moved rows, or a row holds an order that is no integer (then the two rows are judged alone).
// On PostgreSQL the rows stay locked until the move commits, so a move at another desk waits and
// is judged on what this one stored; SQLite writes one transaction at a time.
// The rows of the moved rows' group (those sharing their values in the table's orderGroup
// columns, as far as the caller may see them) whose order is low or more and an integer, by order
// and rid, locked until the move commits on PostgreSQL. None when the two rows are of different
// groups: then the move is judged among the rows shown alone.
std::vector<ShownRow> TEntityBusinessObject::hiddenRowsOfGroup(std::int32_t rid0, std::int32_t rid1, std::int64_t low) {
    std::string where = " where orderno>=:H_orderno";
    ado::Parameters parameters = {{"H_orderno", Variant(low)}};
    if (!settings_.orderGroup.empty()) {
        std::string columns;
        for (const std::string& column : settings_.orderGroup) columns += "," + column;
        const auto moved = connection_.query("select rid" + columns + " from " + settings_.name +
                                                 " where rid=:H_rid0 or rid=:H_rid1",
                                             {{"H_rid0", Variant(rid0)}, {"H_rid1", Variant(rid1)}});
        if (moved->recordCount() != 2) return {};
        for (std::size_t i = 0; i < settings_.orderGroup.size(); ++i) {
            const Variant& value = moved->cell(0, i + 1);
            if (!(value == moved->cell(1, i + 1)) || value.isNull()) return {};
            where += " and " + settings_.orderGroup[i] + "=:H_group" + std::to_string(i);
            parameters.push_back({"H_group" + std::to_string(i), value});
        }
    }
    std::string select = "select * from " + settings_.name + where + " order by orderno, rid";
    if (connection_.dialect() == ado::Dialect::PostgreSQL) select += " for update";
    Variant rows(connection_.query(select, parameters));
    keepCallersRows(rows);
    const Recordset& found = *rows.recordset();
    const std::size_t ridField = found.fieldIndex("rid"), orderField = found.fieldIndex("orderno");
    std::vector<ShownRow> hidden;
    for (std::size_t row = 0; row < found.recordCount(); ++row) {
        const Variant order = found.cell(row, orderField);
        if (!order.isInteger() || order.type() == VarType::UInt64) continue;
        hidden.push_back({found.cell(row, ridField).toInt32(), order.integer()});
    }
    return hidden;
}

std::vector<ShownRow> TEntityBusinessObject::shownGroup(const Variant& GlobalParamstr, std::int32_t rid0,
                                                        std::int32_t rid1) {
    std::vector<std::int32_t> shown = shown_order::ShownOrder(loadBag(GlobalParamstr));
    if (std::find(shown.begin(), shown.end(), rid0) == shown.end() ||
        std::find(shown.begin(), shown.end(), rid1) == shown.end())
        return {};
    std::string ids;
    for (std::int32_t rid : shown) ids += (ids.empty() ? "" : ",") + std::to_string(rid);
    std::string select = "select * from " + settings_.name + " where rid in (" + ids + ") order by rid";
    if (connection_.dialect() == ado::Dialect::PostgreSQL) select += " for update";
    Variant stored(connection_.query(select, {}));
    keepCallersRows(stored);
    const Recordset& rows = *stored.recordset();
    const std::size_t ridField = rows.fieldIndex("rid"), orderField = rows.fieldIndex("orderno");
    std::unordered_map<std::int64_t, std::int64_t> orders;
    for (std::size_t row = 0; row < rows.recordCount(); ++row) {
        const Variant order = rows.cell(row, orderField);
        if (!order.isInteger() || order.type() == VarType::UInt64) return {};
        orders.emplace(rows.cell(row, ridField).toInt64(), order.integer());
    }
    if (!orders.contains(rid0) || !orders.contains(rid1)) return {};
    std::vector<ShownRow> group;
    for (std::int32_t rid : shown) {
        const auto found = orders.find(rid);
        if (found == orders.end()) continue;  // gone since, or another operator's
        group.push_back({rid, found->second});
        orders.erase(found);  // a rid named twice is shown once
    }
    return group;
}

int TEntityBusinessObject::Insert(const Variant&, const Variant& InsertParamstr, std::int32_t&, std::string& rststr,
                                  Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(InsertParamstr);
    dpo_->Clear();
    copyColumns(bag, BagColumns::Every, true);
    dpo_->SetDefaults();
    dpo_->Insert();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::Locate(const Variant&, std::int32_t rid, std::int32_t&, std::string& rststr,
                                  Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    dpo_->Clear();
    dpo_->SetRid(Variant(rid));
    dpo_->LocateByPK();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::LocateByAK(const Variant&, const Variant& LocateByAKParamstr, std::int32_t&,
                                      std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(LocateByAKParamstr);
    dpo_->Clear();
    for (const std::string& column : settings_.uniqueKey) dpo_->Set(column, bag.GetParam(column));
    dpo_->LocateByAK();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::Query(const Variant&, std::int32_t rid, std::int32_t&, std::string& rststr,
                                 Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    dpo_->Clear();
    dpo_->SetRid(Variant(rid));
    dpo_->QueryByPK();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::Update(const Variant&, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t&,
                                  std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(UpdateParamstr);
    dpo_->Clear();
    dpo_->SetRid(Variant(rid));
    copyColumns(bag, BagColumns::Every, false);
    dpo_->SetRowAsRead(row_as_read::RowAsRead(bag));
    dpo_->UpdateByPK();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::QueryBlurBy(const Variant&, const Variant& QueryBlurByParamstr, std::int32_t&,
                                       std::string& rststr, Variant& rstrs) {
    return selectByBag(QueryBlurByParamstr, rststr, rstrs, &TEntityDataObject::QueryBlurBy);
}

int TEntityBusinessObject::QueryMatchBy(const Variant&, const Variant& QueryMatchByParamstr, std::int32_t&,
                                        std::string& rststr, Variant& rstrs) {
    return selectByBag(QueryMatchByParamstr, rststr, rstrs, &TEntityDataObject::QueryMatchBy);
}

int TEntityBusinessObject::Search(const Variant&, const std::string& SearchValue, const Variant& searchParamstr,
                                  std::int32_t&, std::string& rststr, Variant& rstrs) {
    dpo_->SetSearchValue(SearchValue);  // Clear leaves the search text alone
    return selectByBag(searchParamstr, rststr, rstrs, &TEntityDataObject::Search);
}

int TEntityBusinessObject::selectByBag(const Variant& bagParamstr, std::string& rststr, Variant& rstrs,
                                       void (TEntityDataObject::*select)()) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(bagParamstr);
    dpo_->Clear();
    copyColumns(bag, BagColumns::NonEmpty, true);
    ((*dpo_).*select)();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::GetPropertyStr(const Variant&, std::int32_t rid, std::string& propstr, std::int32_t&,
                                          std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    propstr.clear();
    dpo_->Clear();
    dpo_->SetRid(Variant(rid));
    dpo_->QueryByPK();
    auto found = dpo_->GetRecordset();
    if (found->recordCount() != 1) propstr = "请选择";
    else if (!settings_.propertyColumn.empty()) propstr = found->value(settings_.propertyColumn).toText();
    return 1;
}

int TEntityBusinessObject::GetDefault(const Variant&, const Variant& defaultParamstr, std::int32_t&,
                                      std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(defaultParamstr);
    dpo_->Clear();
    for (const std::string& column : settings_.defaultFilter) dpo_->Set(column, bag.GetParam(column));
    dpo_->QueryMatchBy();
    rstrs = rows();
    return 1;
}

int TEntityBusinessObject::LoadExcel(const Variant&, const Variant& LoadParamstr, std::int32_t&, std::string& rststr,
                                     Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = loadBag(LoadParamstr);
    dpo_->Clear();
    copyColumns(bag, BagColumns::Every, true);
    dpo_->SetDefaults();
    dpo_->QueryByAK();
    std::shared_ptr<Recordset> held = dpo_->GetRecordset();
    if (held->recordCount() == 0) {
        dpo_->Insert();
        rstrs = rows();
        return 1;
    }
    if (held->recordCount() > 1)
        throw BusinessError(engineMessage(EngineMessage::LocateByKeyMany, settings_.caption + "(" + settings_.name + ")"));
    // The row exists: write only what the spreadsheet row carries, so an import never blanks
    // the columns it leaves out.
    Variant rid = Variant(held->value("rid").toInt32());
    dpo_->Clear();
    copyColumns(bag, BagColumns::Present, false);
    dpo_->SetRid(rid);
    dpo_->UpdateByPK();
    auto written = dpo_->GetRecordset();
    rstrs = written && written->fieldCount() == settings_.columns.size() ? rows() : Variant(held);
    return 1;
}

}  // namespace orvex::server
