#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ado/physical_connection.h"
#include "platform/export.h"
#include "platform/recordset.h"

namespace orvex::ado {

// A database connection as the program sees it: opened from an ADO-style connection string
// ("Provider=SQLite;Data Source=<file>" or "Provider=PostgreSQL;Data Source=<host[:port]>;
// Initial Catalog=<db>;User ID=<u>;Password=<p>"), with one transaction at a time, statements
// with ":name" parameters bound by name, and selects fetched whole into detached record sets.
// Opening takes an idle session from the process's pool when there is one and closing gives it
// back, so open-per-call costs little. One thread uses a connection at a time; not copyable.
// Every failure throws AdoError with the database's own message; a failure that breaks the
// session closes the connection. A session found lost at the first statement of its use (the
// server restarted since it went idle), before anything of the caller reached it, is replaced by
// a fresh one and the statement run again, once; the other idle sessions of the connection string
// are dropped with it.
class ORVEX_EXPORT Connection {
public:
    Connection() = default;
    explicit Connection(std::string connectionString);
    ~Connection();  // closes, rolling back an unfinished transaction
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& connectionString() const { return connectionString_; }
    // Throws AdoError while the connection is open.
    void setConnectionString(std::string connectionString);

    void open();  // does nothing when open
    void close();  // does nothing when closed
    bool connected() const { return session_ != nullptr; }
    Dialect dialect() const;  // throws when closed

    // Begins a transaction and returns its nesting level (always 1: transactions do not nest).
    // A read-only transaction refuses every write.
    int beginTrans(bool readOnly = false);
    void commitTrans();
    void rollbackTrans();  // does nothing outside a transaction
    bool inTransaction() const { return inTransaction_; }

    // The reads that follow share one snapshot until releaseReads() (see
    // PhysicalConnection::holdReads): a begin, a write, and closing end it first. Not traced as a
    // statement: it changes no outcome of the caller's.
    void holdReads();
    void releaseReads();  // does nothing when no snapshot is held

    // A select's rows; throws when the statement gives no result set.
    std::shared_ptr<Recordset> query(const std::string& sql, const Parameters& parameters = {});
    // A select whose answer the session may give again, unread, while the database provably has
    // not changed since (see PhysicalConnection::queryRemembered): for a small answer wanted on
    // every call, in the snapshot of holdReads().
    std::shared_ptr<Recordset> queryRemembered(const std::string& sql, const Parameters& parameters);
    // A command's count of changed rows.
    long long execute(const std::string& sql, const Parameters& parameters = {});
    // Runs the statements in order, on a server database in one round trip, and gives each one's
    // outcome, which throws that statement's failure when it is looked at; a statement after one
    // that failed is not run (see PhysicalConnection::runTogether). A pending check runs alone
    // first. For the steps of a write whose later statements the transaction undoes should an
    // earlier answer make the write fail, or which only read.
    std::vector<GroupedOutcome> runTogether(const std::vector<GroupedStatement>& statements);
    // The text exactly as given, without parameter markers: one statement for a query, any
    // number for a command.
    std::shared_ptr<Recordset> queryRaw(const std::string& sql);
    long long executeRaw(const std::string& sql);
    // See PhysicalConnection::copyIn: the program's own bulk load of rows (PostgreSQL).
    long long copyIn(const std::string& sql, const std::function<bool(std::string& chunk)>& next);
    // A client's own text: see PhysicalConnection::clientQuery and clientCommand. A pending check
    // goes ahead of a client's query as it does ahead of query().
    std::shared_ptr<Recordset> clientQuery(const std::string& sql, const ClientQueryBounds& bounds);
    long long clientCommand(const std::string& sql, const ClientQueryBounds& bounds);
    // See PhysicalConnection::passwordVerifier; opens the connection first.
    std::string passwordVerifier(const std::string& role, const std::string& password);

    // Makes the check one that the connection's next statement waits for: on PostgreSQL it goes
    // ahead of the next query() or execute() in the same round trip and is confirmed before that
    // statement's answer or failure is looked at (the database skips the statement when the
    // check fails there); before any other step, and on the other backends, it runs alone first.
    // Kept across close() and open() until it is confirmed. A check that was refused stays
    // refused: every later confirmLead() throws as the first did.
    void leadWith(LeadingCheck check);
    bool leading() const { return lead_ != nullptr; }
    // The check still pending (refused ones included), or nullptr.
    const LeadingCheck* pendingLead() const { return lead_.get(); }
    // Takes the pending check off the connection, for another one to send (nullptr: none).
    std::unique_ptr<LeadingCheck> takeLead() { return std::move(lead_); }
    // Runs a pending check alone now, opening the connection when it is closed.
    void confirmLead();

private:
    PhysicalConnection& session();
    // Runs one step on the session; `sends`: the step reaches the database (a pending read-only
    // begin does not).
    template <typename Run>
    auto guarded(Run run, bool sends = true) -> decltype(run());
    void giveBack();
    // Runs a query() or execute() step with the pending check ahead of it where the session can.
    template <typename Run>
    auto led(Run run) -> decltype(run());
    // Before a query() or execute(): traces the pending check, or runs it alone where the session
    // cannot send it ahead.
    void traceLead();

    std::string connectionString_;
    std::unique_ptr<PhysicalConnection> session_;
    bool inTransaction_ = false;
    bool readOnlyTransaction_ = false;
    bool untouched_ = false;  // nothing has reached the session since it was handed to us
    bool holdingReads_ = false;
    std::unique_ptr<LeadingCheck> lead_;
};

}  // namespace orvex::ado
