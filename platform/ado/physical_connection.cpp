/*
 * Chooses a backend from the Provider field and gives PhysicalConnection its defaults for backends
 * without roles, COPY or pipelining. The role and COPY defaults throw AdoError; runTogether runs
 * the statements one at a time through query() and execute(), leaving outcomesInTurn to mark every
 * statement after a failure.
 */
#include "platform/ado/physical_connection.h"

#include "platform/ado/ado_error.h"
#include "platform/codepage.h"

namespace orvex::ado {

using codepage::equalsIgnoreCase;
using codepage::asciiLower;
using codepage::gbkLength;

std::unique_ptr<PhysicalConnection> openPhysicalConnection(const ConnectionString& connectionString) {
    std::string provider = connectionString.value("Provider");
    // Provider names compare without regard to case, so "sqlite" opens SQLite too.
    if (equalsIgnoreCase(provider, "SQLite")) return openSqlite(connectionString);
    if (equalsIgnoreCase(provider, "PostgreSQL")) return openPostgres(connectionString);
    // Only a string with no fields at all gets this message; fields without a Provider fall
    // through to the generic one, which ends with "(Provider=)".
    if (provider.empty() && connectionString.fields().empty())
        throw AdoError("The connection string is empty: no database is named.");
    throw AdoError("Provider cannot be found. It may not be properly installed. (Provider=" + provider + ")");
}

std::string PhysicalConnection::passwordVerifier(const std::string&, const std::string&) {
    throw AdoError("This database has no roles.");
}

long long PhysicalConnection::copyIn(const std::string&, const std::function<bool(std::string&)>&) {
    throw AdoError("This database has no COPY.");
}

std::vector<GroupedOutcome> PhysicalConnection::runTogether(const std::vector<GroupedStatement>& statements) {
    return outcomesInTurn(statements.size(), [&](std::size_t i, GroupedOutcome& outcome) {
        const GroupedStatement& statement = statements[i];
        // raw is false, so each statement binds its :name markers from its own parameters.
        if (statement.rows) outcome.rows_ = query(statement.sql, statement.parameters, false);
        else outcome.changed_ = execute(statement.sql, statement.parameters, false);
    });
}

const Variant* findParameter(const Parameters& parameters, const std::string& name) {
    // Names compare without regard to case, and the first match wins when a name is given twice.
    for (const auto& [key, value] : parameters)
        if (equalsIgnoreCase(key, name)) return &value;
    return nullptr;
}

const Variant& requiredParameter(const Parameters& parameters, const std::string& name) {
    const Variant* value = findParameter(parameters, name);
    if (value == nullptr) throw AdoError("No value given for the parameter :" + name + ".");
    return *value;
}

}  // namespace orvex::ado
