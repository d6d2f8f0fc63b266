/*
 * Runs one SQL text on the server through Ism_sql::Query, either shown or unshown.
 */
#include "client/calls/cio_sm_sql.h"

Tcio_sm_sql::Tcio_sm_sql(const std::string& host) : ClientObject(host) {}

int Tcio_sm_sql::Query(const orvex::Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_sql::Query, GlobalParamstr, Sqlstr, rstno, rststr, rstrs);
}

// Uses the same server method as Query, and callUnshown leaves a failure in rststr for the caller
// to report.
int Tcio_sm_sql::QueryUnshown(const orvex::Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t& rstno,
                              std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ism_sql::Query, GlobalParamstr, Sqlstr, rstno, rststr, rstrs);
}
