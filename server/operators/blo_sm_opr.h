#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_opr.h"

// The transaction functions of the operators' interface: the standard family of form B, login,
// password change, logout and the two operator queries. Writes are the super user's, except a
// password change and a logout, which are the signed-in operator's own. A row that leaves the server never carries the
// stored password.
using sm_opr_operations = orvex::server::StandardFormB<orvex::server::sm_opr_settings>;
inline constexpr auto& blo_sm_opr_insert = sm_opr_operations::Insert;
inline constexpr auto& blo_sm_opr_update = sm_opr_operations::Update;
inline constexpr auto& blo_sm_opr_delete = sm_opr_operations::Delete;
inline constexpr auto& blo_sm_opr_isequal = sm_opr_operations::IsEqual;
inline constexpr auto& blo_sm_opr_query = sm_opr_operations::Query;
inline constexpr auto& blo_sm_opr_queryblurby = sm_opr_operations::QueryBlurBy;
inline constexpr auto& blo_sm_opr_querymatchby = sm_opr_operations::QueryMatchBy;
inline constexpr auto& blo_sm_opr_search = sm_opr_operations::Search;
inline constexpr auto& blo_sm_opr_locate = sm_opr_operations::Locate;
inline constexpr auto& blo_sm_opr_locatebyak = sm_opr_operations::LocateByAK;
inline constexpr auto& blo_sm_opr_exchgordno = sm_opr_operations::ExchgOrdno;
inline constexpr auto& blo_sm_opr_getpropertystr = sm_opr_operations::GetPropertyStr;
inline constexpr auto& blo_sm_opr_getselected = sm_opr_operations::GetSelected;
inline constexpr auto& blo_sm_opr_getdefault = sm_opr_operations::GetDefault;
inline constexpr auto& blo_sm_opr_loadexcel = sm_opr_operations::LoadExcel;

// Checks a login name and scrambled password. Result 1 whenever the check ran: rstno 0 accepts
// (rstrs holds the operator's row, with the new session's token in its column "session"),
// 600002 and 600003 refuse with the text in rststr. Needs no session; only GetInfo and this do.
int blo_sm_opr_login(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoginParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Changes the session operator's password from "oldpasswd" to "newpasswd" (both scrambled).
int blo_sm_opr_chgpasswd(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParameters, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// The subsystems granted to the operator, one row per program of each.
int blo_sm_opr_getsubsystem(const orvex::Variant& GlobalParamstr, std::int32_t opr, const orvex::Variant& pgmtypeparamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Ends the session the global bag names, as the desktop does when it closes: its token is
// refused from then on.
int blo_sm_opr_logout(const orvex::Variant& GlobalParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Operators whose login name and name contain the bag's "code" and "name".
int blo_sm_opr_queryopr(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParameters, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
