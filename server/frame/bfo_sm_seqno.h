#pragma once

#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/entity_business_object.h"

// The business object of sm_seqno: the standard family of form B whose Update judges a changed
// prefix on the rules as stored: at most the rule's stored prefixlen bytes (counted in GBK; 0
// allows any length), and carried by no other rule ("已存在相同的编号字符"). A prefix sent
// unchanged is not judged. Prefix changes are judged one at a time (PostgreSQL: a transaction
// lock; SQLite writes one transaction at a time), so two rules cannot take one prefix together.
// One call, one thread.
class Tbfo_sm_seqno : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_seqno(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_seqno_settings(), connection) {}

    int Update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& UpdateParamstr,
               std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;

private:
    // Throws BusinessError unless the rule may take the prefix.
    void checkPrefix(std::int32_t rid, const std::string& prefix);
};
