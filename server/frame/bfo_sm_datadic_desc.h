#pragma once

#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/entity_business_object.h"

// The business object of sm_datadic_desc: the standard family of form A; GetDefault filters
// by "datadictype".
class Tbfo_sm_datadic_desc : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_datadic_desc(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_datadic_desc_settings(), connection) {}
};
