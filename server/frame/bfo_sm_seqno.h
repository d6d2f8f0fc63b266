#pragma once

#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/entity_business_object.h"

// The business object of sm_seqno: the standard family of form B, no departure.
class Tbfo_sm_seqno : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_seqno(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_seqno_settings(), connection) {}
};
