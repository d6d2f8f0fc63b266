/*
 * Keeps the process-wide trace behind StatementTrace: an atomic flag gates record, and a mutex
 * guards the entry list that entries copies out and clear empties. record turns parameter values
 * into text before it locks, masking those isSecretParameter matches.
 */
#include "platform/ado/statement_trace.h"

#include <atomic>
#include <mutex>

#include "platform/codepage.h"

namespace orvex::ado {

using codepage::equalsIgnoreCase;
using codepage::asciiLower;
using codepage::gbkLength;
namespace {

// Atomic, so record tests it without the mutex; switching it off keeps the entries already
// recorded.
std::atomic<bool> traceOn{false};
std::mutex traceMutex;
std::vector<TraceEntry> traceEntries;

// Unassigned and null are told apart; a byte array shows only its size, as "<16 bytes>"; a value
// whose toText throws shows its type name.
std::string shown(const Variant& value) {
    if (value.isEmpty()) return "<unassigned>";
    if (value.isNull()) return "<null>";
    if (value.isByteArray()) return "<" + std::to_string(value.bytes().size()) + " bytes>";
    try {
        return value.toText();
    } catch (const std::exception&) {
        return "<" + std::string(varTypeName(value.type())) + ">";
    }
}

}  // namespace

// Substring match after lower-casing, so "H_Passwd" and "pwdHint" both count as secret.
bool isSecretParameter(std::string_view name) {
    std::string lower = asciiLower(name);
    return lower.find("passwd") != std::string::npos || lower.find("password") != std::string::npos ||
           lower.find("pwd") != std::string::npos;
}

void StatementTrace::setEnabled(bool enabled) { traceOn = enabled; }
bool StatementTrace::enabled() { return traceOn; }

std::vector<TraceEntry> StatementTrace::entries() {
    std::lock_guard lock(traceMutex);
    return traceEntries;
}

void StatementTrace::clear() {
    std::lock_guard lock(traceMutex);
    traceEntries.clear();
}

void StatementTrace::record(const std::string& text, const std::vector<std::pair<std::string, Variant>>& parameters) {
    if (!traceOn) return;
    TraceEntry entry{text, {}};
    for (const auto& [name, value] : parameters)
        entry.parameters.emplace_back(name, isSecretParameter(name) ? "***" : shown(value));
    // The lock covers only the push, since the texts were built before it.
    std::lock_guard lock(traceMutex);
    traceEntries.push_back(std::move(entry));
}

}  // namespace orvex::ado
