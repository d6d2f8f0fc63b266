#include "server/frame/blo_sm_sql.h"

#include <optional>

#include "server/frame/call_frame.h"
#include "server/frame/dpo_execsql.h"
#include "server/frame/utl_sql.h"

using orvex::Variant;

int blo_sm_sql_query(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                     Variant& rstrs) {
    orvex::server::CallScope call(GlobalParamstr);
    // The query runs as the database's reader, who cannot read the secrets; where that is the
    // same connection (SQLite), the session's own guard keeps them.
    const orvex::server::ServerDatabase& database = call.database();
    std::optional<Tdpo_connect> reader;
    if (database.readerConnectionString != database.connectionString) {
        // The call's own session has checked the session token; it goes back to the pool, so
        // that a query holds one session of the database at a time.
        call.connection().close();
        reader.emplace(database.readerConnectionString);
    }
    Tdpo_connect& connect = reader ? *reader : call.connect();
    Tdpo_execsql runner(connect.GetConnection());
    runner.SetBounds(database.clientQueryBounds);
    return orvex::server::runInTransaction(
        connect, rststr,
        [&] {
            runner.SetSql(utl_sql::PrepareSql(Sqlstr));
            runner.Open();
            rstrs = Variant(runner.GetRecordset());
        },
        /*readOnly=*/true);
}

int blo_sm_sql_dbaccess(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                        Variant&) {
    orvex::server::CallScope call(GlobalParamstr);
    // A command of the client's own can change anything: only the super user may send one.
    orvex::server::requireSuperUser();
    Tdpo_execsql runner(call.connection());
    return orvex::server::runInTransaction(call.connect(), rststr, [&] {
        runner.SetSql(Sqlstr);
        runner.ExecSql();
    });
}
