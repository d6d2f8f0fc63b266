#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_vpd_list.h"

// The transaction functions of the confirmed-voucher register's interface: the standard family of
// form A, generated from the table's settings (insert and update locate the confirming operator
// before they begin and record the counterparty), then the voucher number queries.
using sm_vpd_list_operations = orvex::server::StandardFormA<orvex::server::sm_vpd_list_settings>;
inline constexpr auto& blo_sm_vpd_list_insert = sm_vpd_list_operations::Insert;
inline constexpr auto& blo_sm_vpd_list_update = sm_vpd_list_operations::Update;
inline constexpr auto& blo_sm_vpd_list_delete = sm_vpd_list_operations::Delete;
inline constexpr auto& blo_sm_vpd_list_isequal = sm_vpd_list_operations::IsEqual;
inline constexpr auto& blo_sm_vpd_list_query = sm_vpd_list_operations::Query;
inline constexpr auto& blo_sm_vpd_list_queryblurby = sm_vpd_list_operations::QueryBlurBy;
inline constexpr auto& blo_sm_vpd_list_querymatchby = sm_vpd_list_operations::QueryMatchBy;
inline constexpr auto& blo_sm_vpd_list_search = sm_vpd_list_operations::Search;
inline constexpr auto& blo_sm_vpd_list_locate = sm_vpd_list_operations::Locate;
inline constexpr auto& blo_sm_vpd_list_locatebyak = sm_vpd_list_operations::LocateByAK;
inline constexpr auto& blo_sm_vpd_list_exchgordno = sm_vpd_list_operations::ExchgOrdno;
inline constexpr auto& blo_sm_vpd_list_getselected = sm_vpd_list_operations::GetSelected;
inline constexpr auto& blo_sm_vpd_list_getdefault = sm_vpd_list_operations::GetDefault;

// The confirmed vouchers of kind "蓝字" that match the filters of QueryParamstr ("vocno",
// "vocname", "begdate", "enddate", "org", "dept", "person"; a key given with '' filters for ''),
// read without a transaction. Returns 1; failures are thrown to the server object.
int blo_sm_vpd_list_queryvocno(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParamstr,
                               std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// The confirmed vouchers that voucher types may refer to, each with the reference's refmode, by
// the filters of QueryParamstr ("vocno", "name", "refname", "begdate", "enddate", "org", "dept",
// "person"). Returns 1; failures are thrown to the server object.
int blo_sm_vpd_list_queryrefvocno(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParamstr,
                                  std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
