#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_subsystem_pgm.h"

// The business object of sm_subsystem_pgm: the standard family of form A; GetDefault gives the
// bindings of the bag's "subsystemid".
class Tbfo_sm_subsystem_pgm : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_subsystem_pgm(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_subsystem_pgm_settings(), connection) {}
};
