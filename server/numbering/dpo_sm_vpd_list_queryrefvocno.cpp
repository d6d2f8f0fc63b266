/*
 * Builds the reference query from one template and its filter slots. The template joins
 * sm_voucher_ref to sm_vpd_list on refname equal to vocname, so a voucher appears once per
 * reference naming its type, and not at all when none does. Each slot ties a bag key to a
 * placeholder and the clause written there.
 */
#include "server/numbering/dpo_sm_vpd_list_queryrefvocno.h"

namespace {

// The statement keeps no slot for vocflag or refmode: no caller filters by them.
const char* const kTemplate =
    "select "
    "sm_vpd_list.rid,"
    "sm_vpd_list.vocno,"
    "sm_vpd_list.vocname,"
    "sm_vpd_list.trxdate,"
    "sm_vpd_list.brief,"
    "sm_vpd_list.org,"
    "sm_vpd_list.dept,"
    "sm_vpd_list.person,"
    "sm_voucher_ref.refmode "
    "from (sm_voucher_ref "
    "INNER JOIN sm_vpd_list ON sm_voucher_ref.refname = sm_vpd_list.vocname) "
    "@where "
    "@and @vocno "
    "@and @name "
    "@and @refname "
    "@and @begdate "
    "@and @enddate "
    "@and @org "
    "@and @dept "
    "@and @person "
    "order by sm_vpd_list.vocno";

}  // namespace

// vocno is the only slot with the fourth field set and the only like clause. The others are exact
// matches or text-ordered date bounds, and name and refname filter the reference row, not the
// voucher.
Tdpo_sm_vpd_list_queryrefvocno::Tdpo_sm_vpd_list_queryrefvocno(orvex::ado::Connection& connection)
    : TTemplateQuery(connection, kTemplate,
                     {{"vocno", "@vocno", "sm_vpd_list.vocno like :H_vocno", true},
                      {"name", "@name", "sm_voucher_ref.name=:H_name"},
                      {"refname", "@refname", "sm_voucher_ref.refname=:H_refname"},
                      {"begdate", "@begdate", "sm_vpd_list.trxdate>=:H_begdate"},
                      {"enddate", "@enddate", "sm_vpd_list.trxdate<=:H_enddate"},
                      {"org", "@org", "sm_vpd_list.org=:H_org"},
                      {"dept", "@dept", "sm_vpd_list.dept=:H_dept"},
                      {"person", "@person", "sm_vpd_list.person=:H_person"}}) {}
