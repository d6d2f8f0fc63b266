#pragma once

#include "server/frame/engine_messages.h"
#include "server/frame/entity_business_object.h"
#include "server/reference/dpo_sm_partaker.h"

// An operation bag of sm_partaker whose creator is the call's operator: always on an insert or an
// import, and on an update that names a creator unless the caller is the super user (who may
// hand an entry to another keeper). See TableSettings::prepareBag.
orvex::Variant withCreatorOfSession(const orvex::Variant& operationBag, orvex::server::BagWrite write);

// The business object of sm_partaker: the standard family of form C, with every row an operator
// reads or writes restricted to the entries he keeps (creator), unless he is the super user.
// Another keeper's entry is answered as if it did not exist: reads leave it out, writes fail
// with the operation's not-found message. One call, one thread.
class Tbfo_sm_partaker : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_partaker(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_partaker_settings(), connection) {}

    int Delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               orvex::Variant& rstrs) override;
    int IsEqual(const orvex::Variant& GlobalParamstr, const orvex::Variant& isequalParamstr, std::int32_t& rstno,
                std::string& rststr, orvex::Variant& rstrs) override;
    int ExchgOrdno(const orvex::Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;
    int Locate(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               orvex::Variant& rstrs) override;
    int LocateByAK(const orvex::Variant& GlobalParamstr, const orvex::Variant& LocateByAKParamstr, std::int32_t& rstno,
                   std::string& rststr, orvex::Variant& rstrs) override;
    int Query(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
              orvex::Variant& rstrs) override;
    int Update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& UpdateParamstr,
               std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;
    int QueryBlurBy(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryBlurByParamstr, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs) override;
    int QueryMatchBy(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryMatchByParamstr,
                     std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;
    int Search(const orvex::Variant& GlobalParamstr, const std::string& SearchValue, const orvex::Variant& searchParamstr,
               std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;

private:
    // Throws the engine's message `notFound` when the row rid is another keeper's.
    void requireOwnRow(std::int32_t rid, orvex::server::EngineMessage notFound);
};
