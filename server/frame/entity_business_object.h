#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/variant.h"
#include "server/frame/entity_data_object.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/shown_order_move.h"
#include "server/frame/table_settings.h"

namespace orvex::server {

// The business object of one table: the standard operations of its interface. Each reads its
// operation bag, fills the data object, runs it and hands the resulting rows back in rstrs as a
// detached record set. Each empties rststr and rstrs first, leaves rstno alone and returns 1;
// every failure is an exception for the call frame. The operations are virtual: a table that
// departs from one names its own business object in its settings and overrides it there.
// One call, one thread.
class TEntityBusinessObject {
public:
    TEntityBusinessObject(const TableSettings& settings, ado::Connection& connection);
    virtual ~TEntityBusinessObject();
    TEntityBusinessObject(const TEntityBusinessObject&) = delete;
    TEntityBusinessObject& operator=(const TEntityBusinessObject&) = delete;

    TEntityDataObject& DataObject() { return *dpo_; }
    const TableSettings& Settings() const { return settings_; }

    virtual int Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               Variant& rstrs);
    virtual int IsEqual(const Variant& GlobalParamstr, const Variant& isequalParamstr, std::int32_t& rstno,
                std::string& rststr, Variant& rstrs);
    virtual int ExchgOrdno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs);
    virtual int Insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs);
    virtual int Locate(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               Variant& rstrs);
    virtual int LocateByAK(const Variant& GlobalParamstr, const Variant& LocateByAKParamstr, std::int32_t& rstno,
                   std::string& rststr, Variant& rstrs);
    virtual int Query(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
              Variant& rstrs);
    virtual int Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs);
    virtual int QueryBlurBy(const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                    std::string& rststr, Variant& rstrs);
    virtual int QueryMatchBy(const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr, std::int32_t& rstno,
                     std::string& rststr, Variant& rstrs);
    virtual int Search(const Variant& GlobalParamstr, const std::string& SearchValue, const Variant& searchParamstr,
               std::int32_t& rstno, std::string& rststr, Variant& rstrs);
    virtual int GetPropertyStr(const Variant& GlobalParamstr, std::int32_t rid, std::string& propstr, std::int32_t& rstno,
                       std::string& rststr, Variant& rstrs);
    virtual int GetDefault(const Variant& GlobalParamstr, const Variant& defaultParamstr, std::int32_t& rstno,
                   std::string& rststr, Variant& rstrs);
    virtual int LoadExcel(const Variant& GlobalParamstr, const Variant& LoadParamstr, std::int32_t& rstno,
                  std::string& rststr, Variant& rstrs);

protected:
    // The steps of the queries by bag: the bag's non-empty columns as conditions, the data
    // object's select, its rows answered.
    int selectByBag(const Variant& bagParamstr, std::string& rststr, Variant& rstrs,
                    void (TEntityDataObject::*select)());
    // Copies the bag's values of the table's columns (from rid on, or from orderno on).
    void copyColumns(const TOvParameters& bag, BagColumns how, bool withRid);
    Variant rows() const { return Variant(dpo_->GetRecordset()); }
    // The data object of another table, created on this call's connection when first needed.
    TEntityDataObject& other(const TableSettings& table);

    const TableSettings& settings_;
    ado::Connection& connection_;

    // Leaves out of the rows (a record set of whole rows of the table) those the call's operator may
    // not see; every row by default.
    virtual void keepCallersRows(Variant& rows) const { (void)rows; }

    // Stores the row's display order (its orderno).
    void writeOrder(std::int32_t rid, const Variant& order);
    // The rows the call's global bag says the window showed around a move of rid0 and rid1, as
    // stored now (locked until the call commits on PostgreSQL), in the window's sequence; empty
    // when the bag names none, names not both rows, or an order is no integer.
    std::vector<ShownRow> shownGroup(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1);
    // The rows of the moved rows' group from the order low on, the shown ones among them.
    std::vector<ShownRow> hiddenRowsOfGroup(std::int32_t rid0, std::int32_t rid1, std::int64_t low);

private:
    void exchangeOrders(std::int32_t rid0, std::int32_t rid1, const Variant& order0, const Variant& order1);

    std::vector<std::unique_ptr<TEntityDataObject>> others_;
    std::unique_ptr<TEntityDataObject> dpo_;
};

// The table's business object on the call's connection: the one its settings name, else the
// engine's.
std::unique_ptr<TEntityBusinessObject> makeBusinessObject(const TableSettings& settings, ado::Connection& connection);

// For TableSettings::businessObject: a business object class constructed from the connection.
template <class BusinessObject>
std::unique_ptr<TEntityBusinessObject> businessObjectOf(const TableSettings&, ado::Connection& connection) {
    return std::make_unique<BusinessObject>(connection);
}

}  // namespace orvex::server
