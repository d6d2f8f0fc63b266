/*
 * Passes each system-option operation to the base's call, which clears rststr and rstrs, sends the
 * global bag as its own copy, and shows a refusal once.
 */
#include "client/calls/cio_sm_sysctrl.h"

Tcio_sm_sysctrl::Tcio_sm_sysctrl(const std::string& host) : ClientObject(host) {}

int Tcio_sm_sysctrl::Locate(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
                            std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_sysctrl::Locate, GlobalParamstr, rid, rstno, rststr, rstrs);
}

int Tcio_sm_sysctrl::SetDefaultItem(const orvex::Variant& GlobalParamstr, const orvex::Variant& BloParamstr,
                                    std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_sysctrl::SetDefaultItem, GlobalParamstr, BloParamstr, rstno, rststr, rstrs);
}
