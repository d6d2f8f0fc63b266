/*
 * Builds the blue-voucher query: a single-table template with seven filter slots and a vocflag
 * condition that is fixed in the text.
 */
#include "server/numbering/dpo_sm_vpd_list_queryvocno.h"

namespace {

// The vocflag condition is literal text, not a slot, so no bag key can widen the result to other
// flags.
const char* const kTemplate =
    "select "
    "sm_vpd_list.rid,"
    "sm_vpd_list.vocno,"
    "sm_vpd_list.vocname,"
    "sm_vpd_list.trxdate,"
    "sm_vpd_list.brief,"
    "sm_vpd_list.org,"
    "sm_vpd_list.dept,"
    "sm_vpd_list.person "
    "from sm_vpd_list "
    "where "
    "@and @vocno "
    "@and @vocname "
    "@and @begdate "
    "@and @enddate "
    "@and @org "
    "@and @dept "
    "@and @person "
    "@and sm_vpd_list.vocflag='蓝字' "
    "order by sm_vpd_list.vocno ";

}  // namespace

// The dates compare as text, so the range holds only for one fixed-width format: as text, a day
// written 9 sorts after one written 10.
Tdpo_sm_vpd_list_queryvocno::Tdpo_sm_vpd_list_queryvocno(orvex::ado::Connection& connection)
    : TTemplateQuery(connection, kTemplate,
                     {{"vocno", "@vocno", "sm_vpd_list.vocno like :H_vocno", true},
                      {"vocname", "@vocname", "sm_vpd_list.vocname=:H_vocname"},
                      {"begdate", "@begdate", "sm_vpd_list.trxdate>=:H_begdate"},
                      {"enddate", "@enddate", "sm_vpd_list.trxdate<=:H_enddate"},
                      {"org", "@org", "sm_vpd_list.org=:H_org"},
                      {"dept", "@dept", "sm_vpd_list.dept=:H_dept"},
                      {"person", "@person", "sm_vpd_list.person=:H_person"}}) {}
