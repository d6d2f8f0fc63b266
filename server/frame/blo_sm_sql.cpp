#include "server/frame/blo_sm_sql.h"

#include "server/frame/call_frame.h"
#include "server/frame/dpo_execsql.h"
#include "server/frame/utl_sql.h"

using orvex::Variant;

int blo_sm_sql_query(const Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t&, std::string& rststr,
                     Variant& rstrs) {
    orvex::server::CallScope call(GlobalParamstr);
    Tdpo_execsql runner(call.connection());
    return orvex::server::runInTransaction(
        call.connect(), rststr,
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
