#pragma once

#include "server/frame/owned_rows.h"
#include "server/reference/dpo_sm_partaker.h"

// An operation bag of sm_partaker whose creator is the call's operator: always on an insert or an
// import, and on an update that names a creator unless the caller is the super user (who may
// hand an entry to another keeper). See TableSettings::prepareBag.
orvex::Variant withCreatorOfSession(const orvex::Variant& operationBag, orvex::server::BagWrite write);

// The business object of sm_partaker: the standard family of form C, with every row an operator
// reads or writes restricted to the entries he keeps (creator), unless he is the super user.
// Another keeper's entry is answered as if it did not exist. One call, one thread.
class Tbfo_sm_partaker : public orvex::server::TOwnedRowsBusinessObject {
public:
    explicit Tbfo_sm_partaker(orvex::ado::Connection& connection)
        : TOwnedRowsBusinessObject(orvex::server::sm_partaker_settings(), connection) {}
};
