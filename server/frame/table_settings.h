#pragma once

#include <string>

#include "platform/variant.h"
#include <vector>

// The declaration of one table of the servers, from which its data object, business object and
// standard operations follow: the table's own file holds only this and its departures.
namespace orvex::server {

enum class ColumnKind { Integer, Float, Text };

struct ColumnSetting {
    std::string name;
    std::string caption;  // named by the not-null message
    ColumnKind kind = ColumnKind::Text;
    bool notNull = true;   // tested before an insert
    bool defaulted = true;  // given 0 or "" before an insert when unassigned
};

// How a query column of QueryBlurBy compares: "=" or "like" with the value in "%...%", "...%"
// or "%...".
enum class QueryOperator { Equal, Contains, Prefix, Suffix };

struct QueryColumn {
    std::string name;
    QueryOperator op = QueryOperator::Equal;
};

// A term of the search text group: "like" (the text in "%...%") or "=".
struct SearchColumn {
    std::string name;
    bool like = false;
};

// A column whose values are recorded in the dictionary of the given type on insert and update.
struct DictionaryColumn {
    std::string column;
    std::string dictionaryType;
};

struct TableSettings;

// Another table's settings. Tables name each other both ways (a column that references a row,
// and the delete of that row that checks or cascades), so a settings object can name the other
// by its accessor function, looked up when first used, and neither has to be built first.
class TableLink {
public:
    using Accessor = const TableSettings& (*)();
    TableLink() = default;
    TableLink(Accessor accessor) : accessor_(accessor) {}
    TableLink(const TableSettings* settings) : settings_(settings) {}
    const TableSettings& operator*() const { return accessor_ ? accessor_() : *settings_; }
    const TableSettings* operator->() const { return &**this; }

private:
    Accessor accessor_ = nullptr;
    const TableSettings* settings_ = nullptr;
};

// Another table's column that names a row of this table: a delete of the row is refused while
// any row of that table uses it (check), or deletes those rows too (cascade).
struct TableReference {
    TableLink table;
    std::string column;
};

// A column of this table that names a row of another table, located by its row identifier
// before an insert (always) or an update (when the bag carries the column).
struct ReferencedRow {
    std::string column;
    TableLink table;
};

struct TableSettings {
    std::string name;     // sm_seqno
    std::string caption;  // 流水号控制表
    std::vector<ColumnSetting> columns;  // rid first, then orderno, then the table's own
    std::vector<std::string> uniqueKey;
    std::vector<QueryColumn> queryColumns;
    std::vector<SearchColumn> searchColumns;
    bool displayOrder = true;  // orderno follows rid on insert and sorts the ordered queries
    std::vector<std::string> referenceColumns;  // DeleteByRef conditions
    std::vector<std::string> referenceChecks;   // CheckRef<Column>
    std::string propertyColumn = "name";        // GetPropertyStr
    std::vector<std::string> defaultFilter;     // GetDefault's columns from the bag

    std::vector<DictionaryColumn> dictionaryColumns;
    std::vector<ReferencedRow> referencedRows;
    std::vector<TableReference> deleteChecks;    // in order, before the delete
    std::vector<TableReference> deleteCascades;  // in order, after the delete

    bool superUserWrites = false;  // only a super user's session may write the table
    // Columns whose stored values never leave the server: every row answered has them empty.
    std::vector<std::string> secretColumns;

    // "rid,orderno,...": the select list of every select.
    std::string columnList() const;
    // The column's position, or -1.
    int columnIndex(const std::string& column) const;
};

// Empties the table's secret columns in every row of a record set about to be answered (a
// variant that holds no record set is left alone).
void hideSecretColumns(const TableSettings& table, Variant& rows);

}  // namespace orvex::server
