#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_voucher_def.h"

// The transaction functions of the voucher types' interface: the standard family of form A,
// generated from the table's settings; the insert names the type from the rule "S".
using sm_voucher_def_operations = orvex::server::StandardFormA<orvex::server::sm_voucher_def_settings>;
inline constexpr auto& blo_sm_voucher_def_insert = sm_voucher_def_operations::Insert;
inline constexpr auto& blo_sm_voucher_def_update = sm_voucher_def_operations::Update;
inline constexpr auto& blo_sm_voucher_def_delete = sm_voucher_def_operations::Delete;
inline constexpr auto& blo_sm_voucher_def_isequal = sm_voucher_def_operations::IsEqual;
inline constexpr auto& blo_sm_voucher_def_query = sm_voucher_def_operations::Query;
inline constexpr auto& blo_sm_voucher_def_queryblurby = sm_voucher_def_operations::QueryBlurBy;
inline constexpr auto& blo_sm_voucher_def_querymatchby = sm_voucher_def_operations::QueryMatchBy;
inline constexpr auto& blo_sm_voucher_def_search = sm_voucher_def_operations::Search;
inline constexpr auto& blo_sm_voucher_def_locate = sm_voucher_def_operations::Locate;
inline constexpr auto& blo_sm_voucher_def_locatebyak = sm_voucher_def_operations::LocateByAK;
inline constexpr auto& blo_sm_voucher_def_exchgordno = sm_voucher_def_operations::ExchgOrdno;
inline constexpr auto& blo_sm_voucher_def_getselected = sm_voucher_def_operations::GetSelected;
inline constexpr auto& blo_sm_voucher_def_getdefault = sm_voucher_def_operations::GetDefault;
