#include "server/frame/entity_business_object.h"

#include "server/frame/engine_messages.h"
#include "server/frame/server_error.h"
#include "server/frame/table_registry.h"
#include "shared/row_as_read.h"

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

int TEntityBusinessObject::ExchgOrdno(const Variant&, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                                      std::int32_t& ord1, std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    // The two orders are exchanged as stored, whatever they are (SQLite keeps a 64-bit number or a
    // blob in an integer column); the outputs, 32-bit numbers, report one that is none as 0.
    dpo_->Clear();
    dpo_->SetRid(Variant(rid0));
    dpo_->LocateByPK();
    const Variant order0 = dpo_->GetRecordset()->value("orderno");
    dpo_->SetRid(Variant(rid1));
    dpo_->LocateByPK();
    const Variant order1 = dpo_->GetRecordset()->value("orderno");
    refuseTiedOrders(rid0, rid1, order0, order1);
    dpo_->Clear();
    dpo_->SetRid(Variant(rid0));
    dpo_->Set("orderno", order1);
    dpo_->UpdateByPK();
    dpo_->SetRid(Variant(rid1));
    dpo_->Set("orderno", order0);
    dpo_->UpdateByPK();
    ord0 = reportedOrder(order1);
    ord1 = reportedOrder(order0);
    return 1;
}

// A list shows rows of one order in whatever sequence the database gives them, so an exchange
// between rows of one order, or leaving either row in a tie with a third, is no order anyone
// could see again: it is refused before anything is written, rather than shown and lost.
void TEntityBusinessObject::refuseTiedOrders(std::int32_t rid0, std::int32_t rid1, const Variant& order0,
                                             const Variant& order1) {
    bool tied = order0.isNull() && order1.isNull();
    if (!tied) {
        const auto counts = connection_.query(
            "select count(*), count(distinct orderno) from " + settings_.name +
                " where orderno in (select orderno from " + settings_.name + " where rid in (:H_rid0, :H_rid1))",
            {{"H_rid0", Variant(rid0)}, {"H_rid1", Variant(rid1)}});
        const std::int64_t rows = counts->cell(0, 0).toInt64();
        const std::int64_t orders = counts->cell(0, 1).toInt64();
        tied = rows > 2 || (rows == 2 && orders == 1);
    }
    if (tied)
        throw BusinessError(engineMessage(EngineMessage::OrderTied, settings_.caption + "(" + settings_.name + ")"));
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
