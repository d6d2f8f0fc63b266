/*
 * Forwards login and password change to Ism_opr through call, and logout through callUnshown so
 * that ending a session shows nothing.
 */
#include "client/calls/cio_sm_opr.h"

Tcio_sm_opr::Tcio_sm_opr(const std::string& host) : ClientObject(host) {}

// A result of 1 does not mean the login was accepted; the caller must also check rstno, which is 0
// only on acceptance.
int Tcio_sm_opr::Login(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoginParamstr, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_opr::Login, GlobalParamstr, LoginParamstr, rstno, rststr, rstrs);
}

int Tcio_sm_opr::Logout(const orvex::Variant& GlobalParamstr, std::int32_t& rstno, std::string& rststr,
                        orvex::Variant& rstrs) {
    return callUnshown(&Ism_opr::Logout, GlobalParamstr, rstno, rststr, rstrs);
}

int Tcio_sm_opr::ChgPasswd(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParameters,
                           std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_opr::ChgPasswd, GlobalParamstr, QueryParameters, rstno, rststr, rstrs);
}
