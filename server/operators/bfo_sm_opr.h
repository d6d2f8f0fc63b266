#pragma once

#include "server/frame/entity_business_object.h"
#include "server/operators/dpo_sm_opr.h"

// An operation bag of sm_opr whose password is its hash, for the write frame to store (see
// TableSettings::prepareBag). An insert without a password stores the hash of the empty one.
orvex::Variant withPasswordHashed(const orvex::Variant& operationBag, orvex::server::BagWrite write);

// The business object of sm_opr: the standard family of form B with its departures, named by the
// table's settings. A password in an operation bag arrives hashed (withPasswordHashed); an update
// that sets one ends the operator's other sessions; the super user cannot be deleted. Its Locate
// is the operator-exists check of the tables that name an operator. One call, one thread.
class Tbfo_sm_opr : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_opr(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_opr_settings(), connection) {}

    int Update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& UpdateParamstr,
               std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;
    // Refuses "系统超级用户不能被删除" for an operator of type "超户", before the standard delete.
    int Delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               orvex::Variant& rstrs) override;
};
