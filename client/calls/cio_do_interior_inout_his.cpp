/*
 * Sends one section request to do_interior_inout_his through the base's call helper;
 * ReportParamstr alone selects the section, so one object serves every section in turn.
 */
#include "client/calls/cio_do_interior_inout_his.h"

Tcio_do_interior_inout_his::Tcio_do_interior_inout_his(const std::string& host) : ClientObject(host) {}

int Tcio_do_interior_inout_his::do_interior_inout_his(const orvex::Variant& GlobalParamstr,
                                                      const orvex::Variant& ReportParamstr, std::int32_t& rstno,
                                                      std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_interior_inout_his::do_interior_inout_his, GlobalParamstr, ReportParamstr, rstno, rststr, rstrs);
}
