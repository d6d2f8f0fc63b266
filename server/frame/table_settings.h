#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/variant.h"

// The declaration of one table of the servers, from which its data object, business object and
// standard operations follow: the table's own file holds only this and its departures.
namespace orvex::server {

class TEntityBusinessObject;

// Money is a numeric(19,4) column: an amount, read and compared exactly, never through a real.
enum class ColumnKind { Integer, Float, Money, Text };

// What the delete of a row does to the rows of other tables that name it.
enum class DeleteRule {
    Refuse,   // the delete is refused while such a row exists, with the engine's reference message
    Cascade,  // those rows are deleted after the row
};

// A column that names a row of another table by its rid. The row must exist before an insert
// (always) or an update (when the bag carries the column); the referenced table's delete derives
// its checks and cascades from every registered table's references to it.
struct ColumnReference {
    std::string table{};  // the referenced table's name; empty: the column names no row
    DeleteRule onDelete = DeleteRule::Refuse;
    // Among the referenced table's checks (or cascades), the lower runs first: with several
    // refusing references, the first one's message is the one the caller sees.
    int position = 0;
    // 0 in the column names no row (a file that is not lent out), so a 0 is never located.
    bool zeroNamesNoRow = false;
    // Whether an insert locates the row before it writes; when not, only an update or a load
    // that carries the column does.
    bool locatedOnInsert = true;
};

// One column, declared with designated initializers: {.name = "opr", .caption = "操作员",
// .kind = ColumnKind::Integer, .defaulted = false, .references = {...}}.
struct ColumnSetting {
    std::string name{};
    std::string caption{};  // named by the not-null message
    ColumnKind kind = ColumnKind::Text;
    bool notNull = true;    // tested before an insert
    bool defaulted = true;  // given 0 or "" before an insert when unassigned
    ColumnReference references{};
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

// A column whose values are recorded in the dictionary of the given type on insert and update;
// while the type's list is closed, a new or changed value outside it is refused
// (Thwo_sm_datadic_desc::JudgedValue).
struct DictionaryColumn {
    std::string column;
    std::string dictionaryType;
};

// The writes that take an operation bag.
enum class BagWrite { Insert, Update, LoadExcel };

struct TableSettings;
using MakeTableBusinessObject = std::unique_ptr<TEntityBusinessObject> (*)(const TableSettings&,
                                                                          ado::Connection&);

struct TableSettings {
    std::string name;     // sm_seqno
    std::string caption;  // 流水号控制表
    std::vector<ColumnSetting> columns;  // rid first, then orderno, then the table's own
    std::vector<std::string> uniqueKey;
    std::vector<QueryColumn> queryColumns;
    std::vector<SearchColumn> searchColumns;
    // The "=" terms of the search group compare with the same "%<text>%" literal as the "like"
    // terms (so they find only a stored value that is that literal), instead of the bare text.
    bool searchEqualsWrapped = false;
    // The search text is bound as the parameter :H_searchvalue instead of being written into the
    // statement as a quoted literal.
    bool searchTextBound = false;
    bool displayOrder = true;  // orderno follows rid on insert and sorts the ordered queries
    std::string propertyColumn = "name";        // GetPropertyStr; empty: the table has none, found rows answer ""
    std::vector<std::string> defaultFilter;     // GetDefault's columns from the bag
    std::vector<DictionaryColumn> dictionaryColumns;
    // The columns the windows group the table's rows by when they show them in order (one
    // option's choices share sysctrltype, an operator's address book its creator): a move acts in
    // the whole sequence of the rows that share the moved rows' values in them, shown or hidden
    // by a query, and in no other row. Empty: the table's rows are one sequence.
    std::vector<std::string> orderGroup;

    bool superUserWrites = false;  // only a super user's session may write the table
    // Columns whose stored values never leave the server: every row answered has them empty.
    std::vector<std::string> secretColumns;
    // Columns naming the operators a row belongs to (an address-book entry's keeper, a notice's
    // sender and recipient). A table that has them names TOwnedRowsBusinessObject, or a class over
    // it, as its business object: an operator other than the super user then reads, changes and
    // deletes only the rows one of these columns names him in.
    std::vector<std::string> ownerColumns;

    // Departures from the standard operations, named here so that the settings show them all.
    // The table's own business object, whose overrides replace standard operations (unset: the
    // engine's).
    MakeTableBusinessObject businessObject = nullptr;
    // Turns an operation bag into the bag the write stores, once the caller's rights are checked
    // and before the write's transaction begins: work too slow to do while the database is held
    // for writing, such as hashing a password (unset: the bag as given).
    Variant (*prepareBag)(const Variant& bag, BagWrite write) = nullptr;
    // The settings a Search with this search text runs with (unset: these).
    const TableSettings& (*searchSettings)(const std::string& SearchValue) = nullptr;

    // "rid,orderno,...": the select list of every select.
    std::string columnList() const;
    // "<caption>(<name>)", as the engine's messages name the table.
    std::string messageName() const { return caption + "(" + name + ")"; }
    // The column's position, or -1.
    int columnIndex(const std::string& column) const;
    // The columns that name a row of another table, in column order.
    std::vector<const ColumnSetting*> referenceColumns() const;
};

// Empties the table's secret columns in every row of a record set about to be answered (a
// variant that holds no record set is left alone).
void hideSecretColumns(const TableSettings& table, Variant& rows);

}  // namespace orvex::server
