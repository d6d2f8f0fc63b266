#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/recordset.h"
#include "platform/variant.h"
#include "server/frame/table_settings.h"

namespace orvex::server {

// The data object of one table: the values of one row to write, or the conditions of one query,
// one variant per column (Unassigned = not given); the table's statements built as text with
// ":H_<column>" parameters; the checks and row-count rules with their fixed messages. Every
// failure throws (BusinessError for the rules, ado::AdoError from the database); it never begins
// or ends a transaction. Works on the call's connection, which it opens when it finds it closed
// and closes when it is freed. One call, one thread.
class TEntityDataObject {
public:
    TEntityDataObject(const TableSettings& settings, ado::Connection& connection);
    virtual ~TEntityDataObject();
    TEntityDataObject(const TEntityDataObject&) = delete;
    TEntityDataObject& operator=(const TEntityDataObject&) = delete;

    const TableSettings& Settings() const { return settings_; }

    // Empties the order-by text and unassigns every column; the search text stays.
    void Clear();
    // Gives each unassigned defaulted column 0 or the empty text.
    void SetDefaults();

    void CheckPK(const std::string& label) const;
    void CheckAK(const std::string& label) const;
    void CheckNotNull(const std::string& label) const;
    void CheckAKInsert(const std::string& label);
    void CheckAKUpdate(const std::string& label);

    std::string GetFieldList() const { return fieldList_; }
    std::string GetOrderBy() const { return orderBy_; }
    void SetOrderBy(const Variant& value) { orderBy_ = value.isEmpty() || value.isNull() ? "" : value.toText(); }
    // The record set of the last select (detached from the connection); null before any.
    std::shared_ptr<Recordset> GetRecordset() const { return recordset_; }
    void SetSearchValue(const std::string& value) { searchValue_ = value; }

    void SetRid(const Variant& value) { values_[0] = value; }
    // The row as the caller read it (its fields named by column, one row), for the next
    // UpdateByPK or DeleteByPK: each of the table's columns the row names must still hold the
    // value read, or the write is refused with the changed-since-read message; Clear() forgets it,
    // and without it nothing is compared.
    void SetRowAsRead(std::shared_ptr<const Recordset> row) { rowAsRead_ = std::move(row); }
    // The column's value in and out, by column name; throws std::out_of_range for no such column.
    void Set(const std::string& column, const Variant& value);
    const Variant& Get(const std::string& column) const;

    void Insert();
    void DeleteByPK();
    void DeleteByRef();
    void UpdateByPK();
    // Adds one to a number column of the row rid in a single statement, so concurrent callers
    // never read the same value; afterwards the query holds the row. The update's row-count
    // messages apply. On PostgreSQL the row is read back by that statement: run outside a
    // transaction it is a transaction of its own and holds the row's lock only while it runs.
    void IncrementByPK(const std::string& column);
    void LocateByPK();
    // As LocateByPK, and the row found is locked until the transaction ends (PostgreSQL) and
    // compared with the row as read (SetRowAsRead): refused with the changed-since-read message
    // under the label when a column of it changed since. For an action whose target is a row the
    // caller read, though it writes nothing to that row.
    void LocateByPKAsRead(const std::string& label);
    // The captions of the columns of the row as read (SetRowAsRead) whose value the stored row (one
    // row of every column) no longer holds, joined by "、": what LocateByPKAsRead refuses. "" when
    // none changed, or no row as read is set.
    std::string ChangedSinceRead(const Recordset& stored) const;
    void LocateByAK();
    bool IsEqual();
    void QueryByPK();
    void QueryByAK();
    void QueryBlurBy();
    void QueryMatchBy();
    void Search();
    // Refuses while a row of this table holds the column's value (a delete elsewhere checks it).
    void CheckRef(const std::string& column);

    // Statement texts, exactly as they run.
    std::string KeyClause() const;

protected:
    ado::Connection& connection() { return *connection_; }
    // Runs a select into the record set / a command, with the named columns' values bound.
    void open(std::string sql, const std::vector<std::string>& boundColumns);
    long long exec(std::string sql, const std::vector<std::string>& boundColumns);
    ado::Parameters keyParameters() const;  // SetAKParams
    ado::Parameters parametersFor(const std::vector<std::string>& columns) const;
    Variant boundValue(std::size_t column) const;

    std::string tableName() const;  // "<caption>(<table>)"
    std::string selectAll() const;  // "select <every column> from <table> "
    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void duplicateKey(const std::string& label) const;

private:
    std::size_t index(const std::string& column) const;
    bool assigned(std::size_t column) const { return !values_[column].isEmpty(); }
    void selectByRid();
    void selectByKey();
    void reselectUpdated();  // after an update: exactly one row or the update messages
    // The select of the row by rid that the write after it may rely on: on PostgreSQL it locks
    // the row until the transaction ends (SQLite's write transaction holds the whole file).
    ado::GroupedStatement lockByRid() const;
    // Refuses, with the changed-since-read message under the label, when the stored row (one row
    // of every column) no longer holds a value of the row as read; no stored row: nothing to say.
    void checkRowAsRead(const Recordset& stored, const std::string& label) const;
    // Statements for runTogether(): a command with its parameters; the select of the row by rid.
    ado::GroupedStatement command(std::string sql, ado::Parameters parameters) const;
    ado::GroupedStatement reselectByRid() const;
    // Runs the statements in one round trip where the database allows (the last is the one kept
    // as the object's statement text).
    std::vector<ado::GroupedOutcome> runTogether(const std::vector<ado::GroupedStatement>& statements);
    // An update of the row by rid read back with it: its unique-key violation is the key's
    // duplicate message under the label (none: the database's), then reselectUpdated(). With
    // compareRowAsRead, the row as read (when set) is compared first (checkRowAsRead).
    void updateAndReselect(std::string update, const std::vector<std::string>& boundColumns, const std::string& label,
                           bool compareRowAsRead = false);
    void runKeyTest(const ado::Parameters& parameters);
    std::string orderClause();

    const TableSettings& settings_;
    ado::Connection* connection_;
    std::shared_ptr<Recordset> recordset_;
    std::string sql_;
    std::string fieldList_;
    std::string orderBy_;
    std::string searchValue_;
    std::vector<Variant> values_;
    std::shared_ptr<const Recordset> rowAsRead_;
};

// A table's data object under its own name: the engine over the table's settings. A table's
// dpo_ header names it in one line, `using Tdpo_<table> = TTableDataObject<<table>_settings>;`,
// and derives from it only to add what the table departs in.
template <const TableSettings& (*TableSettingsOf)()>
class TTableDataObject : public TEntityDataObject {
public:
    explicit TTableDataObject(ado::Connection& connection)
        : TEntityDataObject(TableSettingsOf(), connection) {}
};

}  // namespace orvex::server
