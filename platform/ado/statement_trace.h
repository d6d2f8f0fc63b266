#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/variant.h"

namespace orvex::ado {

// A process-wide record of what the database layer runs, off unless switched on (tests and
// diagnostics). Each entry is a statement text as the program wrote it, with its parameter
// names and values as text; values of password parameters are recorded as "***", and
// connection strings never appear. Thread-safe.
struct TraceEntry {
    std::string text;  // the statement, or "begin", "begin read only", "commit", "rollback"
    std::vector<std::pair<std::string, std::string>> parameters;  // name without ":", value as text
};

class ORVEX_EXPORT StatementTrace {
public:
    static void setEnabled(bool enabled);
    static bool enabled();
    static std::vector<TraceEntry> entries();
    static void clear();

    // Called by the connection; cheap when the trace is off.
    static void record(const std::string& text, const std::vector<std::pair<std::string, Variant>>& parameters);
};

// True for parameter names whose values are secrets (H_passwd and the like).
ORVEX_EXPORT bool isSecretParameter(std::string_view name);

}  // namespace orvex::ado
