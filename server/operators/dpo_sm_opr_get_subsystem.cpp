/*
 * Runs the fixed subsystem query for one operator. SetOpr stores the operator, and Execute fills
 * the template's markers through fillTemplate. The result stays in the object until GetRecordset
 * hands it out.
 */
#include "server/operators/dpo_sm_opr_get_subsystem.h"

#include "server/frame/server_error.h"
#include "server/frame/utl_sql.h"
#include "server/operators/marker_template.h"

namespace {
const char* const kTemplate =
    "select sm_subsystem.rid,"
    "sm_opr_subsystem.rid as oprsubid,"
    "sm_pgm.jobname as jobname,"
    "sm_subsystem.pid,"
    "sm_opr_subsystem.orderno,"
    "sm_subsystem.Name, "
    "sm_subsystem.Descr, "
    "sm_subsystem.helpfile "
    "from (((sm_opr_subsystem "
    " inner join sm_subsystem on sm_opr_subsystem.subsystemid=sm_subsystem.rid) "
    " LEFT join sm_subsystem_pgm on sm_subsystem_pgm.subsystemid=sm_subsystem.rid) "
    " LEFT join sm_pgm on sm_pgm.rid=sm_subsystem_pgm.pgmid) "
    "@where "
    "@and @opr "
    "order by sm_subsystem.pid,"
    "         sm_opr_subsystem.orderno ";
}  // namespace

// The connection is opened here and closed in the destructor, so it must outlive this object.
Tdpo_sm_opr_get_subsystem::Tdpo_sm_opr_get_subsystem(orvex::ado::Connection& connection) : connection_(connection) {
    connection_.open();
}

Tdpo_sm_opr_get_subsystem::~Tdpo_sm_opr_get_subsystem() {
    connection_.close();
}

void Tdpo_sm_opr_get_subsystem::Execute() {
    if (opr_.isEmpty()) throw orvex::server::BusinessError("[操作员(opr)]字段未赋值，请与程序员联系！");
    orvex::ado::Parameters parameters;
    // With opr given, "@where @and @opr" becomes "where sm_opr_subsystem.opr=:h_opr", and h_opr is
    // bound to its value.
    sql_ = utl_sql::PrepareSql(
        orvex::server::fillTemplate(kTemplate, {{"@opr", "sm_opr_subsystem.opr=:h_opr", "h_opr", opr_}}, parameters));
    recordset_ = connection_.query(sql_, parameters);
}
