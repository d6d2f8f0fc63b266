#include "client/windows/declaration_check.h"

#include <algorithm>

#include "client/calls/ufo_ovdbgrid.h"
#include "platform/codepage.h"
#include "shared/ovparameters.h"

using orvex::Variant;

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return orvex::codepage::asciiLower(a) == orvex::codepage::asciiLower(b);
}

// Only a plain name goes into the question's SQL; anything else cannot name a column anyway.
// The databases' own words for a table they do not have (PostgreSQL's relation "x" does not
// exist, SQLite's no such table).
bool namesAMissingTable(const std::string& failure) {
    return failure.find("no such table") != std::string::npos ||
           (failure.find("relation \"") != std::string::npos && failure.find("does not exist") != std::string::npos);
}

bool plainName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Whether the server reads the columns of the table; the rows are none, the answer's fields
// are what is asked.
bool tableReads(const Variant& global, const std::string& table, const std::vector<std::string>& columns,
                std::string& failure) {
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + table + "." + column;
    Variant rows;
    return TryServerQuery(global, "select " + list + " from " + table + " where 1=0", rows, failure);
}

// The call's database is the single-user edition's file (its type "Access", kept by SQLite).
bool singleUserDatabase(const Variant& global) {
    TOvParameters bag;
    bag.SetData(global);
    return orvex::codepage::equalsIgnoreCase(bag.GetParam("DBType").toText(), "Access");
}

std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<EditDeclaration> DeclaredColumns(const std::vector<EditDeclaration>& edits,
                                             const std::vector<EditDeclaration>& queryFields) {
    std::vector<EditDeclaration> columns;
    for (const auto* list : {&edits, &queryFields})
        for (const EditDeclaration& edit : *list)
            if (std::none_of(columns.begin(), columns.end(),
                             [&](const EditDeclaration& seen) { return sameName(seen.column, edit.column); }))
                columns.push_back(edit);
    return columns;
}

std::vector<EditDeclaration> ColumnsWithoutGridField(const std::string& table,
                                                     const std::vector<EditDeclaration>& columns,
                                                     const std::vector<orvex::FieldDef>& gridFields) {
    std::vector<EditDeclaration> missing;
    for (const EditDeclaration& column : columns)
        if (std::none_of(gridFields.begin(), gridFields.end(),
                         [&](const orvex::FieldDef& field) { return sameName(field.name, table + "_" + column.column); }))
            missing.push_back(column);
    return missing;
}

std::vector<EditDeclaration> ColumnsMissingFromTable(const Variant& GlobalParamstr, const std::string& table,
                                                     const std::vector<EditDeclaration>& columns) {
    std::vector<EditDeclaration> missing;
    std::vector<std::string> asked;
    for (const EditDeclaration& column : columns) {
        if (plainName(table) && plainName(column.column)) asked.push_back(column.column);
        else missing.push_back(column);
    }
    std::string failure;
    if (asked.empty() || tableReads(GlobalParamstr, table, asked, failure)) return missing;
    // Something is missing: each column on its own tells which, unless the table itself is.
    const std::string whole = failure;
    // No column named: a reader kept from some columns (sm_opr.passwd) still reads the table.
    Variant none;
    if (plainName(table) && !TryServerQuery(GlobalParamstr, "select 1 from " + table + " where 1=0", none, failure)) {
        // Only a database without the table is told to be upgraded; any other refusal (a login or
        // a right the database refused) is told as what it is, in the database's words.
        if (namesAMissingTable(failure)) throw DeclarationMismatch(MissingTableText(table, failure, singleUserDatabase(GlobalParamstr)));
        throw DeclarationMismatch("数据库没有接受读取表 " + table + " 的查询，窗口不能打开。请把下面的详细信息告诉系统管理员。\n详细信息: " + failure);
    }
    bool found = false;
    for (const EditDeclaration& column : columns) {
        if (!plainName(table) || !plainName(column.column)) continue;
        if (!tableReads(GlobalParamstr, table, {column.column}, failure)) {
            missing.push_back(column);
            found = true;
        }
    }
    if (!found) throw DeclarationMismatch("读取表 " + table + " 的列失败: " + whole);
    return missing;
}

std::string DeclarationMismatchText(const std::string& form, const WindowDeclaration& declaration,
                                    const std::vector<EditDeclaration>& withoutGridField,
                                    const std::vector<EditDeclaration>& missingFromTable) {
    if (withoutGridField.empty() && missingFromTable.empty()) return {};
    std::string text = "窗口 " + form + " 的声明与布局或表不符，不能打开：";
    for (const EditDeclaration& column : withoutGridField)
        text += "\n布局文件 " + fileName(declaration.layoutFile()) + " 中没有列 " + declaration.field(column.column) +
                "（" + column.label + "）";
    for (const EditDeclaration& column : missingFromTable)
        text += "\n表 " + declaration.table + " 中没有列 " + column.column + "（" + column.label + "）";
    return text;
}

std::string MissingTableText(const std::string& table, const std::string& reason, bool singleUser) {
    // The single-user edition has no server: its setup, run again into its folder, upgrades the
    // database beside the programs.
    const std::string what = singleUser ? "请把本系统的安装程序 setup 再运行一次(安装到原来的文件夹)，它会把数据库升级到这个版本"
                                        : "请在服务器上运行 orvex-install --database \"<数据库连接字符串>\" 把数据库升级到这个版本";
    return "数据库中没有表 " + table + "：数据库由较早的版本建立。" + what + "，再打开窗口。\n详细信息: " + reason;
}

std::string UnreadLayoutText(const std::string& form, const WindowDeclaration& declaration, const std::string& reason) {
    return "窗口 " + form + " 的布局文件 " + fileName(declaration.layoutFile()) + " 不能读取，不能打开：" + reason;
}

std::vector<LayoutColumn> LayoutColumnsOfTable(const std::string& table, const std::vector<LayoutColumn>& layout) {
    std::vector<LayoutColumn> own;
    for (const LayoutColumn& column : layout) {
        const auto dot = column.field.find('.');
        // A bare name reads the grid's table as surely as the prefixed one ("color" for
        // "sm_vehicle.color", or the grid's field name "sm_vehicle_color" written in its place).
        if (dot == std::string::npos) {
            if (plainName(column.field)) own.push_back(column);
            continue;
        }
        if (!sameName(column.field.substr(0, dot), table)) continue;
        // Another expression over the table (a function, a sub-query) is the layout's own business.
        if (plainName(column.field.substr(dot + 1))) own.push_back(column);
    }
    return own;
}

void CheckPartDeclaration(const std::string& form, const WindowDeclaration& declaration,
                          const std::vector<DeclaredEdit>& edits, const std::vector<orvex::FieldDef>& gridFields,
                          const std::vector<LayoutColumn>& layoutColumns, const Variant& GlobalParamstr) {
    std::vector<EditDeclaration> editDeclarations;
    for (const DeclaredEdit& edit : edits) editDeclarations.push_back(edit.declaration());
    const std::vector<EditDeclaration> columns = DeclaredColumns(editDeclarations, declaration.queryFields);
    // The grid's own columns read the table too: one the table lacks would fail the grid's query
    // with the driver's text and leave the grid empty.
    std::vector<EditDeclaration> asked = columns;
    std::vector<std::pair<LayoutColumn, std::string>> shown;
    for (const LayoutColumn& column : LayoutColumnsOfTable(declaration.table, layoutColumns)) {
        const auto dot = column.field.find('.');
        const std::string name = dot == std::string::npos ? column.field : column.field.substr(dot + 1);
        shown.emplace_back(column, name);
        if (std::none_of(asked.begin(), asked.end(), [&](const EditDeclaration& e) { return sameName(e.column, name); }))
            asked.push_back(PlainEdit(name, column.label, 0));
    }
    if (asked.empty()) return;
    const std::vector<EditDeclaration> withoutField = ColumnsWithoutGridField(declaration.table, columns, gridFields);
    const std::vector<EditDeclaration> missing = ColumnsMissingFromTable(GlobalParamstr, declaration.table, asked);
    std::vector<EditDeclaration> notStored;
    std::vector<LayoutColumn> notInTable;
    for (const EditDeclaration& column : missing) {
        const bool declared = std::any_of(columns.begin(), columns.end(),
                                          [&](const EditDeclaration& e) { return sameName(e.column, column.column); });
        if (declared) notStored.push_back(column);
        for (const auto& [layoutColumn, name] : shown)
            if (!declared && sameName(name, column.column)) notInTable.push_back(layoutColumn);
    }
    std::string text = DeclarationMismatchText(form, declaration, withoutField, notStored);
    for (const LayoutColumn& column : notInTable) {
        if (text.empty()) text = "窗口 " + form + " 的声明与布局或表不符，不能打开：";
        text += "\n布局文件 " + fileName(declaration.layoutFile()) + " 中的列 " + column.name + "（" + column.label +
                "）读取的 " + column.field + " 不是表 " + declaration.table + " 的列";
    }
    if (!text.empty()) throw DeclarationMismatch(text);
}
