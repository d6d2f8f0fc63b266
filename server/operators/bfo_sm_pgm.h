#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_pgm.h"

// The business object of sm_pgm: the standard family of form A. Its Delete takes the program's
// desktop icons and subsystem bindings with it; other tables' writes Locate a program through it.
class Tbfo_sm_pgm : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_pgm(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_pgm_settings(), connection) {}
};
