#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_opr.h"

// The business object of sm_opr: the standard family of form B. Its delete runs the reference
// checks and cascades that the table's settings name; its Locate is the operator-exists check of
// the tables that name an operator.
class Tbfo_sm_opr : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_opr(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_opr_settings(), connection) {}
};
