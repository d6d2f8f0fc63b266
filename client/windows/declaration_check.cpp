#include "client/windows/declaration_check.h"

#include <algorithm>

#include "client/calls/ufo_ovdbgrid.h"
#include "platform/codepage.h"

using orvex::Variant;

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return orvex::codepage::asciiLower(a) == orvex::codepage::asciiLower(b);
}

// Only a plain name goes into the question's SQL; anything else cannot name a column anyway.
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
    // Something is missing: each column on its own tells which.
    const std::string whole = failure;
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

std::string UnreadLayoutText(const std::string& form, const WindowDeclaration& declaration, const std::string& reason) {
    return "窗口 " + form + " 的布局文件 " + fileName(declaration.layoutFile()) + " 不能读取，不能打开：" + reason;
}

void CheckPartDeclaration(const std::string& form, const WindowDeclaration& declaration,
                          const std::vector<DeclaredEdit>& edits, const std::vector<orvex::FieldDef>& gridFields,
                          const Variant& GlobalParamstr) {
    std::vector<EditDeclaration> editDeclarations;
    for (const DeclaredEdit& edit : edits) editDeclarations.push_back(edit.declaration());
    const std::vector<EditDeclaration> columns = DeclaredColumns(editDeclarations, declaration.queryFields);
    if (columns.empty()) return;
    const std::vector<EditDeclaration> withoutField = ColumnsWithoutGridField(declaration.table, columns, gridFields);
    const std::vector<EditDeclaration> notStored = ColumnsMissingFromTable(GlobalParamstr, declaration.table, columns);
    const std::string text = DeclarationMismatchText(form, declaration, withoutField, notStored);
    if (!text.empty()) throw DeclarationMismatch(text);
}

void KeepReadColumns(TOvParameters& values, const std::vector<DeclaredEdit>& edits, const orvex::Recordset* rowAsRead,
                     const TOvParameters& callParams) {
    auto unread = [&](const std::string& name) {
        for (const DeclaredEdit& edit : edits) {
            const std::string& column = edit.declaration().column;
            if (!sameName(column, name)) continue;
            if (BagHasKey(callParams, column)) return false;
            return !rowAsRead || rowAsRead->findField(column) < 0;
        }
        return false;
    };
    TOvParameters kept;
    for (int i = 0; i < values.ParamCount(); ++i) {
        const std::string name = values.GetParamName(i);
        if (!unread(name)) kept.SetParam(name, values.GetParamByIndex(i));
    }
    if (kept.ParamCount() != values.ParamCount()) values = kept;
}

void KeepUntouchedColumns(TOvParameters& values, const std::vector<DeclaredEdit>& edits,
                          const orvex::Recordset* rowAsRead, const ShownWhenFilled& shown) {
    if (!rowAsRead || rowAsRead->recordCount() != 1) return;
    // The value as read, when the column's edit still gives what it gave when filled.
    auto untouched = [&](const std::string& name) -> const Variant* {
        const int field = rowAsRead->findField(name);
        if (field < 0) return nullptr;
        for (const DeclaredEdit& edit : edits) {
            if (!sameName(edit.declaration().column, name)) continue;
            for (const auto& [column, value] : shown)
                if (sameName(column, name)) return edit.value() == value ? &rowAsRead->cell(0, field) : nullptr;
            return nullptr;
        }
        return nullptr;
    };
    TOvParameters kept;
    for (int i = 0; i < values.ParamCount(); ++i) {
        const std::string name = values.GetParamName(i);
        const Variant* asRead = untouched(name);
        if (!asRead) kept.SetParam(name, values.GetParamByIndex(i));
        else if (!asRead->isNull() && !asRead->isEmpty()) kept.SetParam(name, *asRead);
    }
    values = kept;
}
