/*
 * Wraps each operation of the standard family with an ownership check. Writes and locates by rid
 * call ownRow first and throw the operation's not-found message. Reads run the base operation,
 * then keepOwnRows strips other operators' rows from the answered record set. A row is owned when
 * any of its owner columns holds the session's operator number, and the super user skips every
 * check.
 */
#include "server/frame/owned_rows.h"

#include "platform/recordset.h"
#include "server/frame/server_error.h"
#include "server/frame/sessions.h"

namespace orvex::server {
namespace {

bool seesEverything() { return currentSession().superUser(); }

}  // namespace

// Reads only the row's owner columns, joined with commas: owner columns creator and editor give
// "select creator,editor from <table> where rid=:H_rid".
bool TOwnedRowsBusinessObject::ownRow(std::int32_t rid) {
    if (seesEverything()) return true;
    std::string columns;
    for (const std::string& column : settings_.ownerColumns) columns += (columns.empty() ? "" : ",") + column;
    auto row = connection_.query("select " + columns + " from " + settings_.name + " where rid=:H_rid",
                                 {{"H_rid", Variant(rid)}});
    // When no row has the rid, the base operation answers with its own not-found message.
    if (row->recordCount() == 0) return true;
    for (std::size_t column = 0; column < row->fieldCount(); ++column) {
        const Variant owner = row->cell(0, column);
        // A null owner column owns nothing, and one match among the columns is enough.
        if (!owner.isNull() && owner.toInt64() == currentSession().opr) return true;
    }
    return false;
}

void TOwnedRowsBusinessObject::requireOwnRow(std::int32_t rid, EngineMessage notFound) {
    if (!ownRow(rid)) throw BusinessError(engineMessage(notFound, settings_.messageName()));
}

// Walks from the last row to the first, so deleting a row leaves the indexes still to visit
// unchanged. A row is kept when any of its owner columns holds the operator.
void TOwnedRowsBusinessObject::keepOwnRows(Variant& rows) const {
    // An answer that is not a record set is left untouched.
    if (seesEverything() || !rows.isRecordset()) return;
    Recordset& set = *rows.recordset();
    std::vector<std::size_t> owners;
    for (const std::string& column : settings_.ownerColumns) owners.push_back(set.fieldIndex(column));
    for (std::size_t row = set.recordCount(); row-- > 0;) {
        bool own = false;
        for (std::size_t owner : owners) {
            const Variant value = set.cell(row, owner);
            own = own || (!value.isNull() && value.toInt64() == currentSession().opr);
        }
        if (own) continue;
        set.moveTo(row);
        set.deleteRow();
    }
    // The cursor was moved onto the deleted rows, so a set with rows left is put back on its first
    // row.
    if (set.recordCount() > 0) set.first();
}

int TOwnedRowsBusinessObject::Delete(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                                     Variant& rstrs) {
    // The check comes first, so another operator's row is never deleted, and the caller sees the
    // same message as for a missing rid.
    requireOwnRow(rid, EngineMessage::DeleteSelectNone);
    return TEntityBusinessObject::Delete(G, rid, rstno, rststr, rstrs);
}

int TOwnedRowsBusinessObject::Update(const Variant& G, std::int32_t rid, const Variant& UpdateParamstr,
                                     std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    requireOwnRow(rid, EngineMessage::UpdateNone);
    return TEntityBusinessObject::Update(G, rid, UpdateParamstr, rstno, rststr, rstrs);
}

int TOwnedRowsBusinessObject::ExchgOrdno(const Variant& G, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                                         std::int32_t& ord1, std::int32_t& rstno, std::string& rststr,
                                         Variant& rstrs) {
    // Both rows are checked before any order number changes; if either belongs to another
    // operator, the swap fails.
    requireOwnRow(rid0, EngineMessage::LocateNone);
    requireOwnRow(rid1, EngineMessage::LocateNone);
    return TEntityBusinessObject::ExchgOrdno(G, rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
}

int TOwnedRowsBusinessObject::Locate(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                                     Variant& rstrs) {
    requireOwnRow(rid, EngineMessage::LocateNone);
    return TEntityBusinessObject::Locate(G, rid, rstno, rststr, rstrs);
}

int TOwnedRowsBusinessObject::LocateByAK(const Variant& G, const Variant& LocateByAKParamstr, std::int32_t& rstno,
                                         std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::LocateByAK(G, LocateByAKParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    // When every match belonged to other operators, the answer is the same as for no match at all.
    if (rstrs.recordset()->recordCount() == 0)
        throw BusinessError(engineMessage(EngineMessage::LocateByKeyNone, settings_.messageName()));
    return 1;
}

int TOwnedRowsBusinessObject::IsEqual(const Variant& G, const Variant& isequalParamstr, std::int32_t& rstno,
                                      std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::IsEqual(G, isequalParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int TOwnedRowsBusinessObject::Query(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                                    Variant& rstrs) {
    // The base query runs unrestricted and the rows are cut afterwards, so rstrs holds only the
    // operator's own rows when this returns.
    TEntityBusinessObject::Query(G, rid, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int TOwnedRowsBusinessObject::QueryBlurBy(const Variant& G, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                                          std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::QueryBlurBy(G, QueryBlurByParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int TOwnedRowsBusinessObject::QueryMatchBy(const Variant& G, const Variant& QueryMatchByParamstr, std::int32_t& rstno,
                                           std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::QueryMatchBy(G, QueryMatchByParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int TOwnedRowsBusinessObject::Search(const Variant& G, const std::string& SearchValue, const Variant& searchParamstr,
                                     std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::Search(G, SearchValue, searchParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int TOwnedRowsBusinessObject::GetPropertyStr(const Variant& G, std::int32_t rid, std::string& propstr,
                                             std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::GetPropertyStr(G, rid, propstr, rstno, rststr, rstrs);
    // The base call runs even for another operator's row; its text is replaced only afterwards.
    if (!ownRow(rid)) propstr = "请选择";  // as for a row that is not there
    return 1;
}

int TOwnedRowsBusinessObject::GetDefault(const Variant& G, const Variant& defaultParamstr, std::int32_t& rstno,
                                         std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::GetDefault(G, defaultParamstr, rstno, rststr, rstrs);
    // Default rows also come from the base call and are filtered the same way.
    keepOwnRows(rstrs);
    return 1;
}

}  // namespace orvex::server
