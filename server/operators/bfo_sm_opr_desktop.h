#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_opr_desktop.h"

// The business object of sm_opr_desktop: the standard family of form A, no departure; the
// operator and the program are located by the transaction functions before they write.
class Tbfo_sm_opr_desktop : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_opr_desktop(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_opr_desktop_settings(), connection) {}
};
