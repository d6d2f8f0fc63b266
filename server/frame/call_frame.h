#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/call_waits.h"
#include "platform/variant.h"
#include "server/frame/dpo_connect.h"
#include "server/frame/entity_business_object.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_database.h"
#include "server/frame/sessions.h"
#include "server/frame/table_settings.h"
#include "shared/ovparameters.h"

// The four frames in which every transaction function of the servers runs. Each rebuilds the
// global bag, opens the call's own connection to the server's database, creates the business
// object on it, runs the operation and frees everything before it returns. The read and stub
// frames let failures travel to the caller (the server object turns them into result 0); the
// write frames catch every failure, roll back and return 0 with the message in rststr.
namespace orvex::server {

// What the server object does around each transaction function: result 0 and the message in
// rststr for any exception, rstno untouched.
template <typename Call>
int guardCall(std::string& rststr, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::exception& e) {
        rststr = e.what();
    } catch (...) {
        rststr = "服务器内部错误";
    }
    return 0;
}

// What a failure tells the caller.
using FailureText = std::string (*)(const std::exception& failure);

// Begins a transaction, runs the steps and commits; on a failure records the message (the
// exception's own text, or what failureText makes of it), rolls back what was begun and returns 0.
int runInTransaction(Tdpo_connect& connect, std::string& rststr, const std::function<void()>& steps,
                     bool readOnly = false, FailureText failureText = nullptr);

// What every transaction function does first: rebuilds the global bag, opens the call's own
// connection to the server's database and checks, on it, the session the bag names; the session
// is the current one of the thread until the scope ends. Throws (a connection failure or the
// session refusal) before anything is read or written.
class CallScope {
public:
    // Whether the call must name a live session: every call does but the login, which makes one.
    enum class Session { Required, NotNeeded };

    explicit CallScope(const Variant& GlobalParamstr, Session session = Session::Required);
    // A call that only reads: the session check and the reads of the call share one snapshot of
    // the database (one read lock on SQLite rather than one per statement); the session's last
    // use, when it is due to be written, is written after them by runReads(). On PostgreSQL the
    // check travels ahead of the call's first statement, in its round trip, and the database
    // skips that statement when the session is not live; the check is confirmed before anything
    // of the statement reaches the call, and run alone first where the session is read earlier
    // (session(), currentSession()) or the reads send no statement (runReads()).
    //
    // A client's query (Ism_sql.Query) on a PostgreSQL database that counts its session endings
    // (one made or upgraded by this version): the server process keeps each session a check on
    // the reader's connection confirmed, with the count read in the confirming snapshot; while
    // the query's own snapshot reads the same count and the session's last use is under a minute
    // (or half the idle limit) old, the check ahead of the query reads that one row and runs no
    // lookup of the session. Guarantee: a session ended through any server process on the
    // database (deleted: a password change, a login's clean-up; made older; its operator deleted
    // or given another type) is refused by every server process from the end's commit on. The
    // bound is 0 ms: the count moves in the same commit as the end, so every call whose
    // statements reach the database after that commit reads the new count and looks the session
    // up. A count the database lacks (its row or a trigger gone, a database made before it) makes
    // every check look the session up, as before; idle expiry is counted from the same last use
    // as the lookup counts it.
    struct ReadsOnly {};
    CallScope(const Variant& GlobalParamstr, ReadsOnly);
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    TOvParameters& global() { return global_; }
    Tdpo_connect& connect() { return connect_; }
    ado::Connection& connection() { return connect_.GetConnection(); }
    // The call's session, confirmed first where its check is still pending.
    const CallSession& session();
    const ServerDatabase& database() const { return *database_; }

    // Runs the reads of a ReadsOnly call, then ends their snapshot and writes the session's last
    // use when it is due; the last use is written after a failed read too (its own failure then
    // gives way to the read's).
    template <typename Reads>
    void runReads(Reads&& reads) {
        try {
            reads();
        } catch (...) {
            endReads(false);
            throw;
        }
        endReads(true);
    }

private:
    CallScope(TOvParameters global, Session session, bool readsOnly);
    void endReads(bool readsAnswered);
    TOvParameters global_;
    std::shared_ptr<const ServerDatabase> database_;
    // Every wait of the call for its turn (a session, a place, the file's lock) draws on these,
    // from the first, which may be for the connection below.
    ado::CallWaits waits_;
    Tdpo_connect connect_;
    bool touchDue_ = false;  // set by the session check below: declared before it
    CallSession session_;
    SessionScope current_;
};

// Who may run a write.
enum class WriteRight { AnyOperator, SuperUser };

template <typename BusinessObject>
using MakeBusinessObject = std::function<std::unique_ptr<BusinessObject>(ado::Connection&)>;

// Read frame: no transaction (the reads share one snapshot), nothing caught.
template <typename BusinessObject, typename Operation>
int ReadFrame(const Variant& GlobalParamstr, const MakeBusinessObject<BusinessObject>& make, Operation&& operation) {
    CallScope call(GlobalParamstr, CallScope::ReadsOnly{});
    std::unique_ptr<BusinessObject> bfo = make(call.connection());
    call.runReads([&] { operation(*bfo); });
    return 1;
}

// Stub frame: opens the connection and creates the business object, and does nothing more.
template <typename BusinessObject>
int StubFrame(const Variant& GlobalParamstr, const MakeBusinessObject<BusinessObject>& make) {
    CallScope call(GlobalParamstr);
    std::unique_ptr<BusinessObject> bfo = make(call.connection());
    return 1;
}

// Write frame: the operation in a transaction, when the call's operator has the right.
template <typename BusinessObject, typename Operation>
int WriteFrame(const Variant& GlobalParamstr, std::string& rststr, const MakeBusinessObject<BusinessObject>& make,
               Operation&& operation, WriteRight right = WriteRight::AnyOperator) {
    CallScope call(GlobalParamstr);
    if (right == WriteRight::SuperUser) requireSuperUser();
    std::unique_ptr<BusinessObject> bfo = make(call.connection());
    return runInTransaction(call.connect(), rststr, [&] { operation(*bfo); });
}

// Write frame with an operation bag (Insert, Update, LoadExcel): the table's bag preparation runs
// and the rows the bag's reference columns name are located before the transaction; inside it the
// bag's dictionary-coded values are recorded, then the operation runs on the table's business
// object with the prepared bag. An insert or load locates every referenced row, an update only
// those the bag names. A table whose writes are the super user's refuses other operators before
// anything else.
int WriteFrameWithBag(const TableSettings& settings, const Variant& GlobalParamstr, const Variant& OperationParamstr,
                      BagWrite write, std::int32_t& rstno, std::string& rststr, Variant& rstrs,
                      const std::function<void(TEntityBusinessObject&, const Variant& bag)>& operation);

}  // namespace orvex::server
