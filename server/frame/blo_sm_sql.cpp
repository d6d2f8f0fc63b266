#include "server/frame/blo_sm_sql.h"

#include "server/frame/call_frame.h"
#include "server/frame/dpo_execsql.h"
#include "server/frame/utl_sql.h"

using orvex::Variant;

int blo_sm_sql_query(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                     Variant& rstrs) {
    TOvParameters global = orvex::server::loadBag(GlobalParamstr);
    Tdpo_connect connect(orvex::server::serverConnectionString(global));
    Tdpo_execsql runner(connect.GetConnection());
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
    TOvParameters global = orvex::server::loadBag(GlobalParamstr);
    Tdpo_connect connect(orvex::server::serverConnectionString(global));
    Tdpo_execsql runner(connect.GetConnection());
    return orvex::server::runInTransaction(connect, rststr, [&] {
        runner.SetSql(Sqlstr);
        runner.ExecSql();
    });
}
