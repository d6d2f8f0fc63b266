#include "platform/ado/statement_stop.h"
#include "platform/ado/connection.h"

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/statement_trace.h"

#include <string>
#include <string_view>

namespace orvex::ado {

Connection::Connection(std::string connectionString) : connectionString_(std::move(connectionString)) {}

Connection::~Connection() {
    try {
        close();
    } catch (...) {
        // a destructor cannot report; the session was discarded
    }
}

void Connection::setConnectionString(std::string connectionString) {
    if (connected()) throw AdoError("Operation is not allowed when the object is open.");
    connectionString_ = std::move(connectionString);
}

void Connection::open() {
    if (connected()) return;
    session_ = ConnectionPool::instance().acquire(connectionString_);
    inTransaction_ = false;
    untouched_ = true;
}

std::string Connection::passwordVerifier(const std::string& role, const std::string& password) {
    open();
    return session().passwordVerifier(role, password);
}

void Connection::close() {
    if (!connected()) return;
    if (holdingReads_) {
        holdingReads_ = false;
        try {
            session_->releaseReads();
        } catch (const AdoError&) {
            session_.reset();  // a session whose snapshot cannot be ended is not reused
            giveBack();
            return;
        }
    }
    if (inTransaction_) {
        inTransaction_ = false;
        StatementTrace::record("rollback", {});
        try {
            session_->rollback();
        } catch (const AdoError&) {
            session_.reset();  // a session whose transaction cannot be ended is not reused
        }
    }
    giveBack();
}

void Connection::giveBack() {
    ConnectionPool::instance().release(connectionString_, std::move(session_));
    session_.reset();
}

Dialect Connection::dialect() const {
    if (!connected()) throw AdoError("Operation is not allowed when the object is closed.");
    return session_->dialect();
}

PhysicalConnection& Connection::session() {
    if (!connected()) throw AdoError("Operation is not allowed when the object is closed.");
    if (allStatementsStopped()) throw AdoError::told(kServerStopping);
    return *session_;
}

template <typename Run>
auto Connection::guarded(Run run, bool sends) -> decltype(run()) {
    for (bool retried = false;; retried = true) {
        try {
            auto result = run();
            if (sends) untouched_ = false;
            return result;
        } catch (const AdoError& e) {
            if (!session_ || session_->usable()) throw;
            // The session is gone (server stopped or restarted, network lost): close so nothing
            // reuses it.
            const bool lost = session_->lost();
            const bool retry = untouched_ && !retried && lost;
            const bool replayBegin = inTransaction_;
            inTransaction_ = false;
            giveBack();
            // The operator reads why in Chinese first, the driver's words after.
            if (!retry && lost && !std::string_view(e.what()).starts_with(kDatabaseUnreachable) &&
                !std::string_view(e.what()).starts_with(kCommitOutcomeUnknown))
                throw AdoError(std::string(kDatabaseConnectionLost) + "\n详细信息: " + e.what(), e.kind(), e.state(),
                               AdoError::Origin::System);
            if (!retry) throw;
            // Nothing of the caller's reached the lost session, so running the step on a fresh one
            // changes nothing; the idle sessions of the same server were lost with it.
            ConnectionPool::instance().discardIdle(connectionString_);
            open();
            if (replayBegin) {
                session_->begin(readOnlyTransaction_);
                inTransaction_ = true;
            }
        }
    }
}

template <typename Run>
auto Connection::led(Run run) -> decltype(run()) {
    if (!lead_) return run();
    session_->lead(lead_.get());
    const auto takeBack = [&] {
        if (session_) session_->lead(nullptr);
        if (lead_ && lead_->confirmed) lead_.reset();
    };
    try {
        auto result = run();
        takeBack();
        return result;
    } catch (...) {
        takeBack();
        throw;
    }
}

void Connection::traceLead() {
    if (!lead_) return;
    if (lead_->refused || !session_->leadsInPipeline()) return confirmLead();
    StatementTrace::record(lead_->sql, lead_->parameters);
}

void Connection::leadWith(LeadingCheck check) { lead_ = std::make_unique<LeadingCheck>(std::move(check)); }

void Connection::confirmLead() {
    if (!lead_) return;
    if (lead_->refused) {
        lead_->confirm(nullptr);
        throw AdoError("The leading check was refused by the database.");
    }
    open();
    session();
    StatementTrace::record(lead_->sql, lead_->parameters);
    guarded([&] {
        session_->confirmLead(*lead_);
        return 0;
    });
    lead_.reset();
}

int Connection::beginTrans(bool readOnly) {
    session();
    // A transaction that writes never begins before the pending check holds; a read-only one
    // begins with the first statement on PostgreSQL, the check's round trip.
    if (!readOnly || !session_->leadsInPipeline()) confirmLead();
    if (inTransaction_) throw AdoError("The connection is already in a transaction; transactions do not nest.");
    StatementTrace::record(readOnly ? "begin read only" : "begin", {});
    guarded(
        [&] {
            session_->begin(readOnly);
            return 0;
        },
        /*sends=*/!readOnly && !session_->defersBegin());
    inTransaction_ = true;
    readOnlyTransaction_ = readOnly;
    holdingReads_ = false;  // the session ended the snapshot or made it this transaction
    return 1;
}

void Connection::holdReads() {
    session();
    if (inTransaction_) return;
    session_->holdReads();  // anew when a write of ours ended the last one
    holdingReads_ = true;
}

void Connection::releaseReads() {
    if (!connected() || !holdingReads_) return;
    holdingReads_ = false;
    guarded([&] {
        session_->releaseReads();
        return 0;
    });
}

void Connection::commitTrans() {
    confirmLead();
    PhysicalConnection& s = session();
    if (!inTransaction_) throw AdoError("No transaction is active.");
    // The answer of a write is what its commit did: so a write is committed only while that answer
    // can still reach its caller, and not once the server stops. Otherwise it is undone now and
    // the caller told why, rather than kept behind an answer of failure, or behind none.
    const char* refusal = allStatementsStopped() ? kServerStopping : CallWatch::currentCommitRefusal();
    if (refusal != nullptr) {
        rollbackTrans();
        throw AdoError::told(refusal);
    }
    StatementTrace::record("commit", {});
    inTransaction_ = false;
    untouched_ = false;  // a commit ends what the caller did: never run again elsewhere
    guarded([&] {
        try {
            s.commit();
        } catch (const AdoError& failure) {
            // A server database lost during the commit may have committed before it went: that is
            // not known, and is told so, never as a failure.
            if (s.dialect() == Dialect::PostgreSQL && s.lost())
                throw AdoError::told(std::string(kCommitOutcomeUnknown) + "\n详细信息: " + failure.what());
            try {
                s.rollback();
            } catch (const AdoError&) {
            }
            throw;
        }
        return 0;
    });
}

void Connection::rollbackTrans() {
    if (!connected() || !inTransaction_) return;
    StatementTrace::record("rollback", {});
    inTransaction_ = false;
    guarded([&] {
        session_->rollback();
        return 0;
    });
}

std::shared_ptr<Recordset> Connection::query(const std::string& sql, const Parameters& parameters) {
    session();
    traceLead();
    StatementTrace::record(sql, parameters);
    return guarded([&] { return led([&] { return session_->query(sql, parameters, false); }); });
}

std::shared_ptr<Recordset> Connection::queryRemembered(const std::string& sql, const Parameters& parameters) {
    session();
    confirmLead();
    StatementTrace::record(sql, parameters);
    return guarded([&] { return session_->queryRemembered(sql, parameters); });
}

long long Connection::execute(const std::string& sql, const Parameters& parameters) {
    session();
    traceLead();
    StatementTrace::record(sql, parameters);
    return guarded([&] { return led([&] { return session_->execute(sql, parameters, false); }); });
}

std::vector<GroupedOutcome> Connection::runTogether(const std::vector<GroupedStatement>& statements) {
    session();
    confirmLead();
    for (const GroupedStatement& statement : statements) StatementTrace::record(statement.sql, statement.parameters);
    // Outside a transaction the group's first statements may have taken effect before the session
    // was lost: the group is then never run again on a fresh one.
    if (!inTransaction_) untouched_ = false;
    return guarded([&] { return session_->runTogether(statements); });
}

namespace {

// A command text of blanks only is refused before it reaches the database, as a command without
// text was.
bool isBlank(const std::string& sql) { return sql.find_first_not_of(" \t\r\n;") == std::string::npos; }

void requireText(const std::string& sql) {
    if (isBlank(sql)) throw AdoError("Command text was not set for the command object.");
}

// A client's text longer than any is read (kClientTextBytes), refused before the database reads it.
void refuseLongText(const std::string& sql) {
    if (sql.size() > kClientTextBytes)
        throw AdoError::told(std::string(kClientTextTooLong) + std::to_string(sql.size()) + " 字节，请缩短语句");
}

}  // namespace

std::shared_ptr<Recordset> Connection::queryRaw(const std::string& sql) {
    session();
    confirmLead();
    requireText(sql);
    StatementTrace::record(sql, {});
    return guarded([&] { return session_->query(sql, {}, true); });
}

long long Connection::executeRaw(const std::string& sql) {
    session();
    confirmLead();
    requireText(sql);
    StatementTrace::record(sql, {});
    return guarded([&] { return session_->execute(sql, {}, true); });
}

long long Connection::copyIn(const std::string& sql, const std::function<bool(std::string& chunk)>& next) {
    session();
    confirmLead();
    requireText(sql);
    StatementTrace::record(sql, {});
    // The chunks `next` gave cannot be given again: a lost session is never retried here.
    untouched_ = false;
    return guarded([&] { return session_->copyIn(sql, next); });
}

std::shared_ptr<Recordset> Connection::clientQuery(const std::string& sql, const ClientQueryBounds& bounds) {
    session();
    if (isBlank(sql) || sql.size() > kClientTextBytes) {
        confirmLead();  // nothing answers the call before its check has held
        requireText(sql);
        refuseLongText(sql);
    }
    traceLead();
    StatementTrace::record(sql, {});
    return guarded([&] { return led([&] { return session_->clientQuery(sql, bounds); }); });
}

long long Connection::clientCommand(const std::string& sql, const ClientQueryBounds& bounds) {
    session();
    confirmLead();
    requireText(sql);
    refuseLongText(sql);
    StatementTrace::record(sql, {});
    return guarded([&] { return session_->clientCommand(sql, bounds); });
}

}  // namespace orvex::ado
