#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// The transaction functions of the interface of the operators' tools: the standard family of form A.
int blo_sm_opr_tools_insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& UpdateParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_isequal(const orvex::Variant& GlobalParamstr, const orvex::Variant& isequalParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_query(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_queryblurby(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryBlurByParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_querymatchby(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryMatchByParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_search(const orvex::Variant& GlobalParamstr, const std::string& SearchValue, const orvex::Variant& searchParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_locate(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_locatebyak(const orvex::Variant& GlobalParamstr, const orvex::Variant& LocateByAKParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_exchgordno(const orvex::Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0, std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_getselected(const orvex::Variant& GlobalParamstr, const orvex::Variant& selectedParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_tools_getdefault(const orvex::Variant& GlobalParamstr, const orvex::Variant& defaultParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
