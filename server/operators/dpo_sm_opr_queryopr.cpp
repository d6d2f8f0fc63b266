/*
 * Lists operators filtered by optional code and name texts. Each given text becomes a contains
 * pattern, and fillTemplate applies only the conditions that were given. Execute stores the result
 * for GetRecordset.
 */
#include "server/operators/dpo_sm_opr_queryopr.h"

#include "server/frame/like_pattern.h"
#include "server/frame/utl_sql.h"
#include "server/operators/marker_template.h"

namespace {
const char* const kTemplate =
    "select "
    "sm_opr.rid,"
    "sm_opr.orderno,"
    "sm_opr.code,"
    "sm_opr.name, "
    "sm_opr.remark "
    "from sm_opr "
    "@where "
    "@and @code "
    "@and @name ";

// "%" + text + "%" for an assigned value.
orvex::Variant contains(const orvex::ado::Connection& connection, const orvex::Variant& value) {
    // An unassigned value stays unassigned so that fillTemplate drops its condition; a null
    // becomes "%%", which matches every non-null value.
    if (value.isEmpty()) return value;
    return orvex::Variant("%" + orvex::server::likeText(connection, value.isNull() ? std::string() : value.toText()) + "%");
}
}  // namespace

// Opens the connection here and closes it in the destructor, so the connection must outlive this
// object.
Tdpo_sm_opr_queryopr::Tdpo_sm_opr_queryopr(orvex::ado::Connection& connection) : connection_(connection) {
    connection_.open();
}

Tdpo_sm_opr_queryopr::~Tdpo_sm_opr_queryopr() {
    connection_.close();
}

void Tdpo_sm_opr_queryopr::Clear() {
    code_ = orvex::Variant();
    name_ = orvex::Variant();
}

void Tdpo_sm_opr_queryopr::Execute() {
    orvex::ado::Parameters parameters;
    // When neither text is given, both conditions drop and no where clause is written, so every
    // operator is listed.
    sql_ = utl_sql::PrepareSql(orvex::server::fillTemplate(
        kTemplate,
        {{"@code", "sm_opr.code like :h_code", "h_code", contains(connection_, code_)},
         {"@name", "sm_opr.name like :h_name", "h_name", contains(connection_, name_)}},
        parameters));
    recordset_ = connection_.query(sql_, parameters);
}
