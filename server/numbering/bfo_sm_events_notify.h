#pragma once

#include "server/frame/owned_rows.h"
#include "server/numbering/dpo_sm_events_notify.h"

// An operation bag of sm_events_notify whose sender is the call's operator on an insert; on an
// update of an operator other than the super user, the bag's sendoprid is left out (the sender of
// a notice stays who sent it). See TableSettings::prepareBag.
orvex::Variant withSenderOfSession(const orvex::Variant& operationBag, orvex::server::BagWrite write);

// The business object of sm_events_notify: the standard family of form A over the notices of the
// call's operator (those he sent or received; the super user's calls reach all), whose Insert
// numbers the notice from the rule "事件提醒序号", never from the caller, drawing again while a
// notice carries the drawn number (at most 1,000 draws), and stores the session's operator and his
// name as the sender, whatever the bag says. A drawn number stays used even when the insert fails
// later. One call, one thread.
class Tbfo_sm_events_notify : public orvex::server::TOwnedRowsBusinessObject {
public:
    explicit Tbfo_sm_events_notify(orvex::ado::Connection& connection)
        : TOwnedRowsBusinessObject(orvex::server::sm_events_notify_settings(), connection) {}

    int Insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs) override;
};
