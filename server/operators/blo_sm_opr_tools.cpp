/*
 * Defines the operators' tools transaction functions as plain forwarders. Each one passes its
 * arguments unchanged to the same-named entity-family function together with the table's settings,
 * and returns that function's result. The family does all the work; these functions hold no state
 * and add no checks.
 */
#include "server/operators/blo_sm_opr_tools.h"

#include "server/frame/entity_family.h"
#include "server/operators/dpo_sm_opr_tools.h"

namespace family = orvex::server::family;
using orvex::Variant;

int blo_sm_opr_tools_insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    // The settings come from sm_opr_tools_settings() on each call, and every forwarder here uses
    // that same function except Search.
    return family::Insert(orvex::server::sm_opr_tools_settings(), GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Update(orvex::server::sm_opr_tools_settings(), GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Delete(orvex::server::sm_opr_tools_settings(), GlobalParamstr, rid, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_isequal(const Variant& GlobalParamstr, const Variant& isequalParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::IsEqual(orvex::server::sm_opr_tools_settings(), GlobalParamstr, isequalParamstr, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_query(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Query(orvex::server::sm_opr_tools_settings(), GlobalParamstr, rid, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_queryblurby(const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::QueryBlurBy(orvex::server::sm_opr_tools_settings(), GlobalParamstr, QueryBlurByParamstr, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_querymatchby(const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::QueryMatchBy(orvex::server::sm_opr_tools_settings(), GlobalParamstr, QueryMatchByParamstr, rstno, rststr, rstrs);
}

// Search alone builds its settings from the search value, through sm_opr_tools_search_settings,
// and it still passes the value itself on to the family.
int blo_sm_opr_tools_search(const Variant& GlobalParamstr, const std::string& SearchValue, const Variant& searchParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Search(orvex::server::sm_opr_tools_search_settings(SearchValue), GlobalParamstr, SearchValue, searchParamstr, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_locate(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::Locate(orvex::server::sm_opr_tools_settings(), GlobalParamstr, rid, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_locatebyak(const Variant& GlobalParamstr, const Variant& LocateByAKParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::LocateByAK(orvex::server::sm_opr_tools_settings(), GlobalParamstr, LocateByAKParamstr, rstno, rststr, rstrs);
}

// rid0 and rid1 name the two rows whose order numbers are exchanged. ord0 and ord1 are non-const
// references, so the family can write values back through them.
int blo_sm_opr_tools_exchgordno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0, std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::ExchgOrdno(orvex::server::sm_opr_tools_settings(), GlobalParamstr, rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_getselected(const Variant& GlobalParamstr, const Variant& selectedParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::GetSelected(orvex::server::sm_opr_tools_settings(), GlobalParamstr, selectedParamstr, rstno, rststr, rstrs);
}

int blo_sm_opr_tools_getdefault(const Variant& GlobalParamstr, const Variant& defaultParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return family::GetDefault(orvex::server::sm_opr_tools_settings(), GlobalParamstr, defaultParamstr, rstno, rststr, rstrs);
}
