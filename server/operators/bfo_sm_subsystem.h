#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_subsystem.h"

// The business object of sm_subsystem: the standard family of form A. Its Delete takes the
// subsystem's rights and program bindings with it; GetDefault gives the children of the bag's
// "pid"; other tables' writes Locate a subsystem through it.
class Tbfo_sm_subsystem : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_subsystem(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_subsystem_settings(), connection) {}
};
