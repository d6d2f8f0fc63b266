#include "server/frame/blo_sm_sql.h"

#include "server/frame/call_frame.h"
#include "server/frame/dpo_execsql.h"
#include "server/frame/utl_sql.h"

using orvex::Variant;

int blo_sm_sql_query(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                     Variant& rstrs) {
    orvex::server::CallScope call(GlobalParamstr);
    const orvex::server::ServerDatabase& database = call.database();
    // The call's own session has checked the session token; it goes back to the pool before the
    // query waits for its place, so that a crowd of one operator's queries holds no session the
    // other calls need.
    call.connection().close();
    const orvex::server::ClientQueryShare::Place place = orvex::server::ClientQueryShare::instance().enter(
        database.readerConnectionString, call.session().opr, database.clientQueryShare);
    // The query runs as the database's reader, who cannot read the secrets; where that is the
    // same connection (SQLite), the session's own guard keeps them.
    Tdpo_connect reader(database.readerConnectionString);
    Tdpo_execsql runner(reader.GetConnection());
    runner.SetBounds(database.clientQueryBounds);
    return orvex::server::runInTransaction(
        reader, rststr,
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
