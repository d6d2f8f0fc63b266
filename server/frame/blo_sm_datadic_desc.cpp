#include "server/frame/blo_sm_datadic_desc.h"

#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/bfo_sm_datadic_desc.h"
#include "server/frame/call_frame.h"
#include "server/frame/entity_family.h"

namespace family = orvex::server::family;
using orvex::Variant;

int blo_sm_datadic_desc_insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Insert(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Update(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Delete(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, rid, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_isequal(const Variant& GlobalParamstr, const Variant& isequalParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::IsEqual(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, isequalParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_query(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Query(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, rid, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_queryblurby(const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::QueryBlurBy(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, QueryBlurByParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_querymatchby(const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::QueryMatchBy(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, QueryMatchByParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_search(const Variant& GlobalParamstr, const std::string& SearchValue, const Variant& searchParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Search(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, SearchValue, searchParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_locate(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Locate(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, rid, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_locatebyak(const Variant& GlobalParamstr, const Variant& LocateByAKParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::LocateByAK(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, LocateByAKParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_getselected(const Variant& GlobalParamstr, const Variant& selectedParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::GetSelected(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, selectedParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_getdefault(const Variant& GlobalParamstr, const Variant& defaultParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::GetDefault(orvex::server::sm_datadic_desc_settings(), GlobalParamstr, defaultParamstr, rstno, rststr, rstrs);
}

int blo_sm_datadic_desc_exchgordno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0, std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    // orderno counts uses here, so there is nothing to exchange: an empty transaction, result 1.
    (void)rid0, (void)rid1, (void)ord0, (void)ord1, (void)rstno, (void)rstrs;
    return orvex::server::WriteFrame<Tbfo_sm_datadic_desc>(
        GlobalParamstr, rststr,
        [](orvex::ado::Connection& connection) { return std::make_unique<Tbfo_sm_datadic_desc>(connection); },
        [](Tbfo_sm_datadic_desc&) {});
}
