/*
 * Adds spreadsheet import of one address-book row per call to the inherited maintenance, forwarded
 * to Ism_partaker::LoadExcel by the base's call helper.
 */
#include "client/calls/cio_sm_partaker.h"

Tcio_sm_partaker::Tcio_sm_partaker(const std::string& host) : ClientObject(host) {}

int Tcio_sm_partaker::LoadExcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr,
                                std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_partaker::LoadExcel, GlobalParamstr, LoadParamstr, rstno, rststr, rstrs);
}
