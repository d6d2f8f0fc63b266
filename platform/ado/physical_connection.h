#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <stdexcept>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/connection_string.h"
#include "platform/recordset.h"
#include "platform/variant.h"

namespace orvex::ado {

// Values bound by name to the ":name" markers of a statement (names without ":", any case).
using Parameters = std::vector<std::pair<std::string, Variant>>;

enum class Dialect { SQLite, PostgreSQL };

// A check that must hold before the statements that follow it may run: a select whose answer the
// caller judges, and which fails inside the database (with one of refusalStates as its SQLSTATE)
// when it does not hold, so that a statement sent after it in the same round trip is skipped there.
struct LeadingCheck {
    std::string sql;
    Parameters parameters;
    std::vector<std::string> refusalStates;
    // Judges the check's rows (nullptr: the database refused); throws to refuse. Called before
    // anything of the statement that followed the check is looked at.
    std::function<void(const Recordset* rows)> confirm;
    // SQLSTATEs that mean the database cannot run the check at all (what it calls is missing or
    // not granted to the session): failing so, it is marked unavailable, not refused, and nothing
    // sent after it ran.
    std::vector<std::string> unavailableStates;
    bool confirmed = false;    // confirm() accepted the answer
    bool refused = false;      // confirm() threw: the check never holds for this call
    bool unavailable = false;  // failed in the database with one of unavailableStates
};

// One statement of a group run together (PhysicalConnection::runTogether): a select whose rows
// are wanted, or a command whose count of changed rows is.
struct GroupedStatement {
    std::string sql;
    Parameters parameters;
    bool rows = false;
};

// What one statement of a group gave: its rows or its count, or the failure it met. A statement
// after one that failed was not run and holds that same failure.
class GroupedOutcome {
public:
    // The select's rows; throws the statement's failure.
    const std::shared_ptr<Recordset>& rows() const {
        if (failure) std::rethrow_exception(failure);
        return rows_;
    }
    // The command's count of changed rows; throws the statement's failure.
    long long changed() const {
        if (failure) std::rethrow_exception(failure);
        return changed_;
    }

    std::shared_ptr<Recordset> rows_;
    long long changed_ = 0;
    std::exception_ptr failure;
};

// One open session with a database server or file. Used by one thread at a time; the pool moves
// it between threads. Every failure throws AdoError with the database's own message.
class PhysicalConnection {
public:
    virtual ~PhysicalConnection() = default;
    virtual Dialect dialect() const = 0;

    // Runs one statement and returns all its rows as a detached record set. With raw set, the
    // text is run as it is (no markers) and must be one statement. A statement that yields no
    // result set throws.
    virtual std::shared_ptr<Recordset> query(const std::string& sql, const Parameters& parameters, bool raw) = 0;
    // A select whose answer the session may keep and give again while the database provably has
    // not changed since it was read: only in a snapshot held by holdReads(), and only where the
    // backend can tell (SQLite); otherwise the same as query().
    virtual std::shared_ptr<Recordset> queryRemembered(const std::string& sql, const Parameters& parameters) {
        return query(sql, parameters, false);
    }
    // Runs a command and returns the number of rows it changed. With raw set the text may hold
    // several statements; the count is the last one's.
    virtual long long execute(const std::string& sql, const Parameters& parameters, bool raw) = 0;

    // A query text of a client's own: one statement that only reads, which leaves nothing on the
    // session once its transaction ends (no setting, no attached database), reads no secret
    // (sm_session, sm_opr.passwd) and stays within the bounds; it is cancelled in the database
    // when the thread's CallWatch says the caller is gone.
    virtual std::shared_ptr<Recordset> clientQuery(const std::string& sql, const ClientQueryBounds& bounds) = 0;
    // A command text of the client's (any number of statements), which leaves no setting on the
    // session either. It and the end of its transaction stay within the bounds' time (the rows
    // its selects give are counted against the bounds and dropped), and are cancelled in the
    // database when the thread's CallWatch says the caller is gone.
    virtual long long clientCommand(const std::string& sql, const ClientQueryBounds& bounds) = 0;

    // Runs the statements in order and gives each one's outcome; a statement after one that
    // failed is not run. Where the database is reached over a network (PostgreSQL) they travel in
    // one round trip, so a later statement runs even when an earlier one's answer (not a failure)
    // makes the caller give up: meant for steps inside a transaction, which the caller then rolls
    // back, or for later statements that only read. Throws only when the session itself failed.
    virtual std::vector<GroupedOutcome> runTogether(const std::vector<GroupedStatement>& statements);

    // Runs a COPY ... FROM STDIN of the program's own (never a client's text) and sends it the
    // chunks `next` gives until it answers false; returns the count of rows copied. A failure of
    // `next` ends the COPY in the database as failed and passes on. Databases without COPY throw.
    virtual long long copyIn(const std::string& sql, const std::function<bool(std::string& chunk)>& next);

    virtual void begin(bool readOnly) = 0;
    // Whether begin() sends nothing itself: the begin travels with the transaction's first
    // statement, so a begun transaction that met no statement has not reached the database.
    virtual bool defersBegin() const { return false; }
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Lets the reads that follow share one snapshot of the database, so that they see it as it
    // was at the first of them and take its read lock once, until releaseReads(). Not a
    // transaction of the caller's: a statement that writes, a begin and the session's return to
    // the pool end it first, so what the caller does runs as it would without it. A begin of a
    // read-only transaction takes the snapshot over as that transaction. Where reads cost no lock
    // (a server database), nothing is held.
    virtual void holdReads() {}
    virtual void releaseReads() {}

    // Whether query() and execute() send a leading check given by lead() in the round trip of
    // their statement; where not, the caller runs the check alone first (confirmLead()).
    virtual bool leadsInPipeline() const { return false; }
    // The check to send ahead of the next query() or execute() (nullptr: none). The session
    // confirms it (LeadingCheck::confirm) before it answers; the caller takes it back after.
    void lead(LeadingCheck* check) { lead_ = check; }
    // Runs the check alone and confirms it; a refusal inside the database is given to confirm()
    // as nullptr.
    virtual void confirmLead(LeadingCheck& check) {
        std::shared_ptr<Recordset> rows = query(check.sql, check.parameters, false);
        judge(check, rows.get());
    }

    // The password as the server keeps it for the role, made on this side (PostgreSQL: in the
    // form its password_encryption names), so that a statement can give it to many roles without
    // the server hashing it for each. Throws AdoError where the database has no roles.
    virtual std::string passwordVerifier(const std::string& role, const std::string& password);

    // False once the session has failed in a way that makes it unfit for reuse.
    virtual bool usable() const = 0;
    // True when the session itself is gone or damaged (not merely retired after a client's
    // command): a statement that met it may run again on a fresh session.
    virtual bool lost() const { return !usable(); }
    // One round trip to the server; false when the session is gone.
    virtual bool ping() = 0;
    // Stops the statement the session runs now, if any, so that it fails in the database. The
    // one method that may be called from another thread while the session works.
    virtual void interrupt() = 0;

protected:
    // Hands the check's answer (nullptr: refused in the database) to its judge; a refusal always
    // throws, whatever the judge does.
    static void judge(LeadingCheck& check, const Recordset* rows) {
        try {
            check.confirm(rows);
        } catch (...) {
            check.refused = true;
            throw;
        }
        if (rows == nullptr) {
            check.refused = true;
            throw std::runtime_error("The leading check was refused by the database.");
        }
        check.confirmed = true;
    }

    // The outcomes of a group in order: fill(i, outcome) gives statement i's rows or count, or
    // throws AdoError; from the first failure on, every outcome holds that failure. A failure
    // that left the session unusable is the whole group's: it is thrown.
    template <typename Fill>
    std::vector<GroupedOutcome> outcomesInTurn(std::size_t count, Fill&& fill);

    // Marks the check unavailable when the database failed it with one of its unavailableStates.
    static void noteFailure(LeadingCheck& check, const std::string& state) {
        for (const std::string& unavailable : check.unavailableStates)
            if (!state.empty() && state == unavailable) check.unavailable = true;
    }

    LeadingCheck* lead_ = nullptr;
};

template <typename Fill>
std::vector<GroupedOutcome> PhysicalConnection::outcomesInTurn(std::size_t count, Fill&& fill) {
    std::vector<GroupedOutcome> outcomes(count);
    std::exception_ptr failed;
    for (std::size_t i = 0; i < count; ++i) {
        GroupedOutcome& outcome = outcomes[i];
        if (failed) {
            outcome.failure = failed;
            continue;
        }
        try {
            fill(i, outcome);
        } catch (const AdoError&) {
            if (!usable()) throw;
            failed = outcome.failure = std::current_exception();
        }
    }
    return outcomes;
}

// Opens a session for a parsed connection string; the provider picks the backend
// ("SQLite" or "PostgreSQL"). Throws AdoError when the provider is unknown or the open fails.
ORVEX_EXPORT std::unique_ptr<PhysicalConnection> openPhysicalConnection(const ConnectionString& connectionString);
std::unique_ptr<PhysicalConnection> openSqlite(const ConnectionString& connectionString);
std::unique_ptr<PhysicalConnection> openPostgres(const ConnectionString& connectionString);

// Finds a parameter by name without regard to case; nullptr when absent.
const Variant* findParameter(const Parameters& parameters, const std::string& name);
// The value of a statement's parameter; throws AdoError "No value given for the parameter :name."
// when the call gave none.
const Variant& requiredParameter(const Parameters& parameters, const std::string& name);

}  // namespace orvex::ado
