#pragma once

#include "server/frame/template_query.h"

// The confirmed vouchers of kind "蓝字" by the filters vocno (number ends with), vocname, begdate
// and enddate (trxdate range, compared as text), org, dept and person, ordered by number.
class Tdpo_sm_vpd_list_queryvocno : public orvex::server::TTemplateQuery {
public:
    explicit Tdpo_sm_vpd_list_queryvocno(orvex::ado::Connection& connection);
};
