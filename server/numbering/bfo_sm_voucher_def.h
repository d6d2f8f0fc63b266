#pragma once

#include "server/frame/entity_business_object.h"
#include "server/numbering/dpo_sm_voucher_def.h"

// The business object of sm_voucher_def: the standard family of form A whose Insert names and
// codes the new voucher type with the next number of the rule "S" that no type carries as its
// name (at most 1,000 draws), whatever name and code the caller sends. Skipped and drawn numbers
// stay used. One call, one thread.
class Tbfo_sm_voucher_def : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_voucher_def(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_voucher_def_settings(), connection) {}

    int Insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs) override;
};
