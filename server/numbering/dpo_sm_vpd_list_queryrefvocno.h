#pragma once

#include "server/frame/template_query.h"

// The confirmed vouchers of every kind joined with the voucher references whose refname is their
// type, with the reference's refmode, by the filters vocno (number ends with), name, refname,
// begdate and enddate (trxdate range, as text), org, dept and person, ordered by number.
class Tdpo_sm_vpd_list_queryrefvocno : public orvex::server::TTemplateQuery {
public:
    explicit Tdpo_sm_vpd_list_queryrefvocno(orvex::ado::Connection& connection);
};
