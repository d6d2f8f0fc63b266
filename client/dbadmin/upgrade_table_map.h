#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/variant.h"

// Where each table and column of the single-user database lands in the PostgreSQL database of the
// upgrade, read from the target's own catalogue: PostgreSQL keeps a name written without quotes in
// lower case (canNew is cannew there), and a database made otherwise may keep it as written. Not
// safe to share between threads; each copy reads its own.
namespace orvex::client {

// The name as an SQL identifier of either database: in double quotes, a quote in it doubled.
std::string quotedName(std::string_view name);

// One column of the source and the target's column that takes its values.
struct UpgradeColumn {
    std::string source;  // as the SQLite file names it
    std::string target;  // as the target's catalogue names it
    std::string type;    // the target's data type, as information_schema gives it ("character varying")
    long long maxCharacters = 0;  // the target's width in characters; 0 for no width
};

class UpgradeTableMap {
public:
    // The tables of the target's schema, as its catalogue names them.
    static std::vector<std::string> TargetTables(ado::Connection& target);

    // The target's table (one of targetTables) for the source's table, and its columns. Throws
    // DatabaseAdminError, in Chinese naming the table (and the column), when the target has no
    // table or no column of that name in either letter case, or two differing only in letter case;
    // database failures throw ado::AdoError.
    UpgradeTableMap(ado::Connection& target, const std::vector<std::string>& targetTables, const std::string& sourceTable,
                    const std::vector<std::string>& sourceColumns);

    const std::string& sourceTable() const { return sourceTable_; }
    const std::string& targetTable() const { return targetTable_; }
    const std::vector<UpgradeColumn>& columns() const { return columns_; }

    // The value the target is given for the source's value of the column: a blob in a column of
    // text becomes its text when its bytes are one (UTF-8, no NUL), as the file's readers took it;
    // other values are given as they are. Throws DatabaseAdminError naming the table, the row and
    // the column when the target's column cannot hold the value (other bytes in a text column).
    Variant targetValue(std::size_t column, const Variant& value, const Variant& rid) const;

    // The text for the user when the target refused a row: the table, the row's rid, the column
    // whose value the target cannot hold where one can be told (a NUL character in a text, a text
    // wider than the column, a text in a number column), and the database's own words.
    std::string refusedRowText(const std::vector<Variant>& values, const Variant& rid,
                               const std::string& databaseText) const;

    // After the source's reader refused the table's rows (a value its record set cannot hold,
    // such as a text that is no UTF-8): throws DatabaseAdminError naming the table and the first
    // column whose values cannot be read on their own, with the reader's words.
    [[noreturn]] void refuseUnreadable(ado::Connection& source, const std::string& readerText) const;

private:
    std::string sourceTable_;
    std::string targetTable_;
    std::vector<UpgradeColumn> columns_;
};

}  // namespace orvex::client
