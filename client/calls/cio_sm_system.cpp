/*
 * Forwards GetInfo to the server through the base's call: the outputs arrive as the server set
 * them, and a refusal is shown once.
 */
#include "client/calls/cio_sm_system.h"

Tcio_sm_system::Tcio_sm_system(const std::string& host) : ClientObject(host) {}

int Tcio_sm_system::GetInfo(const std::string& Product, const std::string& Version, orvex::Variant& SysParamstr,
                            std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_system::GetInfo, Product, Version, SysParamstr, rstno, rststr, rstrs);
}
