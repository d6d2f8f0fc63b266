#pragma once

#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/statement_trace.h"

// SQLite's plan (EXPLAIN QUERY PLAN, its lines joined by "; ") of each statement in the statement
// trace whose text holds the fragment, bound to the values it ran with.
inline std::vector<std::string> sqlitePlansOf(const std::string& connectionString, const std::string& fragment) {
    orvex::ado::Connection connection(connectionString);
    connection.open();
    std::vector<std::string> plans;
    for (const orvex::ado::TraceEntry& entry : orvex::ado::StatementTrace::entries()) {
        if (entry.text.find(fragment) == std::string::npos) continue;
        orvex::ado::Parameters parameters;
        for (const auto& [name, value] : entry.parameters) parameters.emplace_back(name, orvex::Variant(value));
        auto lines = connection.query("explain query plan " + entry.text, parameters);
        std::string plan;
        for (lines->first(); !lines->eof(); lines->next()) plan += (plan.empty() ? "" : "; ") + lines->value("detail").toText();
        plans.push_back(plan);
    }
    return plans;
}
