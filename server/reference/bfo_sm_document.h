#pragma once

#include "server/frame/entity_business_object.h"
#include "server/reference/dpo_sm_document.h"

// The business object of sm_document: the standard family of form A with two departures. Insert
// takes the number from the rule "文档编号", never from the caller, and draws again while a
// document carries the drawn number (at most 1,000 draws); a drawn number stays used even when
// the insert fails later. Delete removes a document only while its use count is 0; a document in
// use is kept and answered in rstrs. One call, one thread.
class Tbfo_sm_document : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_sm_document(orvex::ado::Connection& connection)
        : TEntityBusinessObject(orvex::server::sm_document_settings(), connection) {}

    int Insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs) override;
    int Delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               orvex::Variant& rstrs) override;
};
