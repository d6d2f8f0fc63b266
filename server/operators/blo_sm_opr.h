#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// The transaction functions of the operators' interface: the standard family of form B, login,
// password change and the two operator queries. Writes are the super user's, except a password
// change, which is the signed-in operator's own. A row that leaves the server never carries the
// stored password.
int blo_sm_opr_insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& UpdateParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_isequal(const orvex::Variant& GlobalParamstr, const orvex::Variant& isequalParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_query(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_queryblurby(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryBlurByParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_querymatchby(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryMatchByParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_search(const orvex::Variant& GlobalParamstr, const std::string& SearchValue, const orvex::Variant& searchParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_locate(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_locatebyak(const orvex::Variant& GlobalParamstr, const orvex::Variant& LocateByAKParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_exchgordno(const orvex::Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0, std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_getpropertystr(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::string& propstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_getselected(const orvex::Variant& GlobalParamstr, const orvex::Variant& selectedParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_getdefault(const orvex::Variant& GlobalParamstr, const orvex::Variant& defaultParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
int blo_sm_opr_loadexcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// Checks a login name and scrambled password. Result 1 whenever the check ran: rstno 0 accepts
// (rstrs holds the operator's row, with the new session's token in its column "session"),
// 600002 and 600003 refuse with the text in rststr. Needs no session; only GetInfo and this do.
int blo_sm_opr_login(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoginParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Changes the session operator's password from "oldpasswd" to "newpasswd" (both scrambled).
int blo_sm_opr_chgpasswd(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParameters, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// The subsystems granted to the operator, one row per program of each.
int blo_sm_opr_getsubsystem(const orvex::Variant& GlobalParamstr, std::int32_t opr, const orvex::Variant& pgmtypeparamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Operators whose login name and name contain the bag's "code" and "name".
int blo_sm_opr_queryopr(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParameters, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
