/*
 * Passes a dictionary name as a plain string to Ism_datadic::GetAllItems through the base's call
 * helper; the inherited Insert and QueryMatchBy cover the rest.
 */
#include "client/calls/cio_sm_datadic.h"

Tcio_sm_datadic::Tcio_sm_datadic(const std::string& host) : ClientObject(host) {}

int Tcio_sm_datadic::GetAllItems(const orvex::Variant& GlobalParamstr, const std::string& DataDicName,
                                 std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_datadic::GetAllItems, GlobalParamstr, DataDicName, rstno, rststr, rstrs);
}
