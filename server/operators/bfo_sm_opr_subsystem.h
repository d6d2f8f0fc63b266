#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_opr_subsystem.h"

// The business object of sm_opr_subsystem: the standard family of form A; GetDefault filters by
// "opr". The operator and the subsystem are located by the transaction functions before they write.
class Tbfo_sm_opr_subsystem : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_opr_subsystem(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_opr_subsystem_settings(), connection) {}
};
