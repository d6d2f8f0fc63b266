#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_opr_tools.h"

// The business object of sm_opr_tools: the standard family of form A, no departure; the
// operator is located by the transaction functions before they write.
class Tbfo_sm_opr_tools : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_opr_tools(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_opr_tools_settings(), connection) {}
};
