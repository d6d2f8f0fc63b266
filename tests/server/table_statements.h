#pragma once

#include <string>
#include <vector>

#include "platform/ado/statement_trace.h"
#include "platform/variant.h"
#include "server/frame/call_frame.h"
#include "server/frame/table_registry.h"

// What the tests of the table families expect of the statements a table runs, built from the
// table's own column list and key.

// The statements of a table's insert, in the order they run: the key check, the insert, the
// display order (where the table has one) and the new row read back by its key.
inline std::vector<std::string> insertStatements(const std::string& table, const std::string& columns,
                                                 const std::vector<std::string>& key, bool displayOrder = true) {
    std::string clause = "where   ";
    for (std::size_t i = 0; i < key.size(); ++i) clause += (i ? "   and  " : "") + key[i] + "=:H_" + key[i];
    clause += " ";
    const std::string names = columns.substr(4);  // without "rid,"
    std::string markers;
    for (std::size_t at = 0; at <= names.size();) {
        std::size_t end = names.find(',', at);
        if (end == std::string::npos) end = names.size();
        markers += (markers.empty() ? ":H_" : ",:H_") + names.substr(at, end - at);
        at = end + 1;
    }
    std::vector<std::string> statements{"select rid from " + table + " " + clause,
                                        "insert into " + table + "(" + names + ") values(" + markers + ")"};
    if (displayOrder) statements.push_back("update " + table + " set orderno=rid " + clause);
    statements.push_back("select " + columns + " from " + table + " " + clause);
    return statements;
}

// The bag with every query column of the table: rid and the other numbers 1, the texts "x".
inline orvex::Variant everyQueryColumn(const char* table) {
    const orvex::server::TableSettings& settings = orvex::server::registeredTable(table);
    TOvParameters parameters;
    for (const auto& column : settings.queryColumns) {
        const bool number = settings.columns[settings.columnIndex(column.name)].kind != orvex::server::ColumnKind::Text;
        parameters.SetParam(column.name, orvex::Variant(number ? "1" : "x"));
    }
    return parameters.GetData();
}

// The last traced statement that is not the session check.
inline std::string lastStatement() {
    std::string last;
    for (const auto& entry : orvex::ado::StatementTrace::entries())
        if (entry.text.find("sm_session") == std::string::npos) last = entry.text;
    return last;
}
