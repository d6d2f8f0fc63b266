/*
 * Maps each table and column of the SQLite file onto the PostgreSQL target's catalogue and words
 * the Chinese messages for values or rows that cannot be copied. TargetTables reads the target's
 * table list once, and each UpgradeTableMap resolves one source table against it. It then reads
 * that table's columns in ordinal order, with type and width, into columns_. targetValue converts
 * one value, while refusedRowText and refuseUnreadable word a refusal, naming the column at fault
 * where they can find one.
 */
#include "client/dbadmin/upgrade_table_map.h"

#include <algorithm>
#include <string_view>

#include "client/dbadmin/database_admin.h"
#include "platform/codepage.h"

namespace orvex::client {
namespace {

// Appended to every message of this file, so each one tells the user that nothing was copied.
const char* const kNothingCopied = "。没有复制任何数据, 数据库仍是原来的SQLite数据库。";

// The one name of the list that is the name, else the one that differs from it only in the
// letter case of A to Z; "" when there is none, or more than one such.
std::string catalogueName(const std::vector<std::string>& names, const std::string& name) {
    // An exact match wins even when other names differ from it only in case.
    if (std::find(names.begin(), names.end(), name) != names.end()) return name;
    std::string found;
    for (const std::string& candidate : names) {
        if (!codepage::equalsIgnoreCase(candidate, name)) continue;
        // A second case-insensitive match makes the name ambiguous: with names {cannew, CANNEW}
        // and canNew, the answer is "".
        if (!found.empty()) return {};
        found = candidate;
    }
    return found;
}

// Walks the whole record set from its first row and takes one column of each row as text, in row
// order.
std::vector<std::string> column(const std::shared_ptr<Recordset>& rows, std::size_t index) {
    std::vector<std::string> values;
    for (rows->first(); !rows->eof(); rows->next()) values.push_back(rows->value(index).toText());
    return values;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "中文" is 6 bytes but 2
// characters.
std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool numberType(const std::string& type) {
    return type == "integer" || type == "bigint" || type == "smallint" || type == "numeric" || type == "real" ||
           type == "double precision";
}

bool textType(const std::string& type) { return type == "character varying" || type == "character" || type == "text"; }

std::string rowName(const std::string& table, const Variant& rid) {
    return "数据表" + table + (rid.isEmpty() || rid.isNull() ? std::string("中的一条记录") : "中rid为" + rid.toText() + "的记录");
}

}  // namespace

// Doubling is the SQL escape for a quote: a"b becomes "a""b".
std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::vector<std::string> UpgradeTableMap::TargetTables(ado::Connection& target) {
    return column(target.queryRaw("select table_name from information_schema.tables where table_schema = current_schema()"), 0);
}

UpgradeTableMap::UpgradeTableMap(ado::Connection& target, const std::vector<std::string>& targetTables,
                                 const std::string& sourceTable, const std::vector<std::string>& sourceColumns)
    : sourceTable_(sourceTable) {
    // An empty result covers both no match and an ambiguous one, so both give the same message.
    targetTable_ = catalogueName(targetTables, sourceTable);
    if (targetTable_.empty())
        throw DatabaseAdminError("数据表" + sourceTable + "不能复制到PostgreSQL: PostgreSQL数据库中没有与它对应的数据表" +
                                 kNothingCopied);
    const auto catalogue = target.query(
        "select column_name, data_type, coalesce(character_maximum_length, 0) from information_schema.columns "
        "where table_schema = current_schema() and table_name = :H_table order by ordinal_position",
        {{"H_table", Variant(targetTable_)}});
    // names keeps the catalogue's row order, so a name's position in it is also its row number in
    // catalogue.
    const std::vector<std::string> names = column(catalogue, 0);
    for (const std::string& source : sourceColumns) {
        const std::string name = catalogueName(names, source);
        if (name.empty())
            throw DatabaseAdminError("数据表" + sourceTable + "的字段" + source +
                                     "不能复制到PostgreSQL: PostgreSQL数据库的数据表" + targetTable_ +
                                     "中没有与它对应的字段" + kNothingCopied);
        // Moves to the row of the chosen name so that its type and width (coalesced to 0 when
        // there is none) are read from that same row.
        catalogue->moveTo(static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin()));
        columns_.push_back({source, name, catalogue->value(std::size_t{1}).toText(),
                            catalogue->value(std::size_t{2}).toInt64()});
    }
}

Variant UpgradeTableMap::targetValue(std::size_t column, const Variant& value, const Variant& rid) const {
    // Only a blob headed for a text column is converted; a blob for any other column, and every
    // non-blob value, passes unchanged.
    if (!value.isByteArray() || !textType(columns_[column].type)) return value;
    const std::string_view bytes(reinterpret_cast<const char*>(value.bytes().data()), value.bytes().size());
    if (bytes.find('\0') == std::string_view::npos && codepage::isValidUtf8(bytes)) return Variant(std::string(bytes));
    throw DatabaseAdminError(rowName(sourceTable_, rid) + "不能复制到PostgreSQL: 字段" + columns_[column].source +
                             "中是二进制数据, PostgreSQL的文本字段" + targetTable_ + "." + columns_[column].target +
                             "不能保存" + kNothingCopied);
}

std::string UpgradeTableMap::refusedRowText(const std::vector<Variant>& values, const Variant& rid,
                                            const std::string& databaseText) const {
    std::string why;
    // The loop stops at the first column that gives a reason, so only one column is named; values
    // that are not text are never blamed.
    for (std::size_t i = 0; i < columns_.size() && i < values.size() && why.empty(); ++i) {
        const UpgradeColumn& c = columns_[i];
        if (!values[i].isText()) continue;
        // The checks run in this order: NUL first, then width (only when the column has one), then
        // a text in a number column.
        if (values[i].text().find('\0') != std::string::npos)
            why = ": 字段" + c.source + "的值中有空字符(NUL), PostgreSQL的文本不能保存";
        else if (c.maxCharacters > 0 && characters(values[i].text()) > static_cast<std::size_t>(c.maxCharacters))
            why = ": 字段" + c.source + "的值有" + std::to_string(characters(values[i].text())) + "个字符, PostgreSQL的字段" +
                  targetTable_ + "." + c.target + "至多" + std::to_string(c.maxCharacters) + "个字符";
        else if (numberType(c.type))
            why = ": 字段" + c.source + "的值[" + std::string(codepage::utf8Prefix(values[i].text(), 60)) +
                  "]不是数字, PostgreSQL的字段" + targetTable_ + "." + c.target + "只能保存数字";
    }
    // When no column gives a reason, the message still names the row and carries the database's
    // own text.
    return rowName(sourceTable_, rid) + "不能复制到PostgreSQL" + why + kNothingCopied + "\n详细信息: " + databaseText;
}

void UpgradeTableMap::refuseUnreadable(ado::Connection& source, const std::string& readerText) const {
    std::string column;
    for (const UpgradeColumn& c : columns_) {
        try {
            // Reads each column on its own; the first whose read throws RecordsetError is the one
            // named.
            source.queryRaw("select " + quotedName(c.source) + " from " + quotedName(sourceTable_));
        } catch (const RecordsetError&) {
            column = c.source;
            break;
        }
    }
    // Always throws; when every column reads on its own, only the table is named.
    throw DatabaseAdminError("数据表" + sourceTable_ + (column.empty() ? std::string() : "的字段" + column) +
                             "中有SQLite数据库读不出的值(例如不是有效的UTF-8文本), 不能复制到PostgreSQL" + kNothingCopied +
                             "\n详细信息: " + readerText);
}

}  // namespace orvex::client
