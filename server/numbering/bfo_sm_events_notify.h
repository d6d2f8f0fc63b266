#pragma once

#include "server/frame/entity_business_object.h"
#include "server/numbering/dpo_sm_events_notify.h"

// The business object of sm_events_notify: the standard family of form A whose Insert numbers the
// notice from the rule "事件提醒序号", never from the caller, drawing again while a notice carries
// the drawn number (at most 1,000 draws). A drawn number stays used even when the insert fails
// later. One call, one thread.
class Tbfo_sm_events_notify : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_events_notify(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_events_notify_settings(), connection) {}

    int Insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs) override;
};
