#pragma once

#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/entity_business_object.h"

// The business object of sm_datadic_desc: the standard family of form A; GetDefault filters
// by "datadictype". Its orderno counts uses, so there is no order to exchange: ExchgOrdno is an
// empty write (the frame's transaction, result 1) unless the call's global bag names the values
// a window shows (shown_order). Then the move is judged on the counts as stored now: refused with
// the changed-since-read message when they no longer run the way the window lists the values,
// else stored by raising counts (PlanCountMove), never lowering one, in the one transaction. A
// closed list holds each value once by the closed lists' own rule (closed_list::SameValue): an
// insert or update whose name is another value of its closed list in another letter case is
// refused as the duplicate it is.
class Tbfo_sm_datadic_desc : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_datadic_desc(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_datadic_desc_settings(), connection) {}

    int ExchgOrdno(const orvex::Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;
    int Insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs) override;
    int Update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& UpdateParamstr,
               std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) override;

private:
    // Throws the duplicate-key message under `label` when the bag's name is, by the closed lists'
    // rule, a value of its closed list other than the row rid (0: a new row).
    void refuseSecondSpelling(const TOvParameters& bag, std::int32_t rid, const std::string& label);
};
