#include "server/frame/blo_sm_sql.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_string.h"
#include "server/frame/call_frame.h"
#include "server/frame/client_logins.h"
#include "server/frame/dpo_execsql.h"
#include "server/frame/statement_failure.h"
#include "server/frame/utl_sql.h"

using orvex::Variant;

namespace {

constexpr const char* kPermissionDenied = "42501";

std::string commandFailureText(const std::exception& failure) {
    return orvex::server::statementFailureText(failure, true);
}

}  // namespace

int blo_sm_sql_query(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                     Variant& rstrs) {
    orvex::server::CallScope call(GlobalParamstr, orvex::server::CallScope::ReadsOnly{});
    const orvex::server::ServerDatabase& database = call.database();
    orvex::server::ClientQueryShare& share = orvex::server::ClientQueryShare::instance();
    // The statement is checked to be one that only reads, and runs in a read-only transaction of
    // its own, begun and ended in the query's one round trip on PostgreSQL, or in the call's
    // snapshot on SQLite.
    const auto query = [&](Tdpo_connect& connect) {
        Tdpo_execsql runner(connect.GetConnection());
        runner.SetBounds(database.clientQueryBounds);
        return orvex::server::guardStatement(rststr, false, [&] {
            runner.SetSql(utl_sql::PrepareSql(Sqlstr));
            runner.Open();
            rstrs = Variant(runner.GetRecordset());
            return 1;
        });
    };
    int result = 0;
    call.runReads([&] {
        orvex::ado::Connection& own = call.connection();
        const bool ownReader = database.readerConnectionString != database.connectionString;
        // Where the session's operator is known from an earlier call, its check goes ahead of the
        // query on the reader's connection, in the query's one round trip (PostgreSQL); otherwise
        // it is confirmed on the call's own connection first.
        std::optional<std::int32_t> opr = orvex::server::knownSessionOperator(own, database.readerConnectionString);
        if (!opr) {
            const orvex::server::CallSession& session = call.session();
            opr = session.opr;
            if (ownReader) orvex::server::rememberSessionOperator(session);
            // Where the query reads as the call's own session (SQLite) and its place is free now,
            // it reads in the snapshot the session check read in; the session's own guard keeps
            // the secrets.
            if (!ownReader) {
                if (auto place = share.tryEnter(database.readerConnectionString, *opr, database.clientQueryShare)) {
                    result = query(call.connect());
                    return;
                }
            }
        }
        // The call's own session goes back to the pool before the query waits for its place, so
        // that a crowd of one operator's queries holds no session the other calls need.
        own.close();
        const orvex::server::ClientQueryShare::Place place =
            share.enter(database.readerConnectionString, *opr, database.clientQueryShare);
        // The query runs as the database's reader, who cannot read the secrets.
        std::optional<Tdpo_connect> opened;
        orvex::server::openClientLogin(opened, database.connectionString, database.readerConnectionString, "查询用户",
                                       "查询没有进行。");
        Tdpo_connect& reader = *opened;
        if (!own.leading()) {
            result = query(reader);
            return;
        }
        orvex::server::leadReaderWithSessionCheck(own, reader.GetConnection());
        result = query(reader);
        const orvex::server::ReaderCheck check =
            orvex::server::takeBackReaderCheck(reader.GetConnection(), own, database.readerConnectionString);
        if (check == orvex::server::ReaderCheck::Held) return;
        // The check went back to the call's own connection: a refusal there is the answer.
        rstrs = Variant();
        call.session();
        own.close();
        if (check == orvex::server::ReaderCheck::Unavailable) {
            rststr.clear();
            result = query(reader);
        }
    });
    return result;
}

int blo_sm_sql_dbaccess(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                        Variant&) {
    orvex::server::CallScope call(GlobalParamstr);
    // A command of the client's own can change anything: only the super user may send one.
    orvex::server::requireSuperUser();
    const orvex::server::ServerDatabase& database = call.database();
    if (database.adminConnectionString == database.connectionString) {
        Tdpo_execsql runner(call.connection());
        runner.SetBounds(database.clientQueryBounds);
        return orvex::server::runInTransaction(
            call.connect(), rststr,
            [&] {
                runner.SetSql(Sqlstr);
                runner.ExecSql();
            },
            false, commandFailureText);
    }
    // On its own login, which owns nothing of the system and may only change the data: whatever
    // the text makes (a function, a trigger, a grant) runs with no more than those rights, and
    // no switch of role inside the session can reach the owner's.
    call.connection().close();
    std::optional<Tdpo_connect> opened;
    orvex::server::openClientLogin(opened, database.connectionString, database.adminConnectionString, "管理用户",
                                   "命令没有执行。");
    Tdpo_execsql runner(opened->GetConnection());
    runner.SetBounds(database.clientQueryBounds);
    std::string deniedBy;  // the database's words refusing the role a right, if it did
    const int result = orvex::server::runInTransaction(
        *opened, rststr,
        [&] {
            runner.SetSql(Sqlstr);
            try {
                runner.ExecSql();
            } catch (const orvex::ado::AdoError& e) {
                if (e.state() == kPermissionDenied) deniedBy = e.what();
                throw;
            }
        },
        false, commandFailureText);
    if (!deniedBy.empty())
        rststr = orvex::server::adminRightRefusal(database.connectionString, database.adminConnectionString, deniedBy);
    return result;
}
