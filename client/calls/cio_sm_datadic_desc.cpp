/*
 * Adds two operations to the inherited dictionary-value maintenance: an unshown form of the
 * server's Insert and the lookup of the highest display order.
 */
#include "client/calls/cio_sm_datadic_desc.h"

Tcio_sm_datadic_desc::Tcio_sm_datadic_desc(const std::string& host) : ClientObject(host) {}

// Names the server's own Insert, and callUnshown leaves a refusal in rststr so the caller can look
// for a value stored meanwhile.
int Tcio_sm_datadic_desc::InsertUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr,
                                       std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ism_datadic_desc::Insert, GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
}

int Tcio_sm_datadic_desc::GetMaxOrdno(const orvex::Variant& GlobalParamstr, const orvex::Variant& GetmaxordnoParamstr,
                                      std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_datadic_desc::GetMaxOrdno, GlobalParamstr, GetmaxordnoParamstr, rstno, rststr, rstrs);
}
