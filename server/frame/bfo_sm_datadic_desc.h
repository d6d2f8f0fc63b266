#pragma once

#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/entity_business_object.h"

// The business object of sm_datadic_desc: the standard family of form A; GetDefault filters
// by "datadictype". Its orderno counts uses, so there is nothing to exchange: ExchgOrdno is an
// empty write (the frame's transaction, result 1).
class Tbfo_sm_datadic_desc : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_datadic_desc(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_datadic_desc_settings(), connection) {}

    int ExchgOrdno(const orvex::Variant&, std::int32_t, std::int32_t, std::int32_t&, std::int32_t&, std::int32_t&,
                   std::string&, orvex::Variant&) override {
        return 1;
    }
};
