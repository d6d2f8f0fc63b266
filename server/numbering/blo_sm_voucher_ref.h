/*
 * Binds each of the voucher-reference table's thirteen transaction entry points to a member of one
 * StandardFormA instantiation over sm_voucher_ref_settings. No entry has a body of its own, so
 * every behaviour follows from that settings object, and a change there reaches all of them at
 * once.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_voucher_ref.h"

// The transaction functions of the voucher references' interface: the standard family of form A,
// generated from the table's settings; GetDefault answers the references of the bag's name.
using sm_voucher_ref_operations = orvex::server::StandardFormA<orvex::server::sm_voucher_ref_settings>;
inline constexpr auto& blo_sm_voucher_ref_insert = sm_voucher_ref_operations::Insert;
inline constexpr auto& blo_sm_voucher_ref_update = sm_voucher_ref_operations::Update;
inline constexpr auto& blo_sm_voucher_ref_delete = sm_voucher_ref_operations::Delete;
inline constexpr auto& blo_sm_voucher_ref_isequal = sm_voucher_ref_operations::IsEqual;
inline constexpr auto& blo_sm_voucher_ref_query = sm_voucher_ref_operations::Query;
inline constexpr auto& blo_sm_voucher_ref_queryblurby = sm_voucher_ref_operations::QueryBlurBy;
inline constexpr auto& blo_sm_voucher_ref_querymatchby = sm_voucher_ref_operations::QueryMatchBy;
inline constexpr auto& blo_sm_voucher_ref_search = sm_voucher_ref_operations::Search;
inline constexpr auto& blo_sm_voucher_ref_locate = sm_voucher_ref_operations::Locate;
inline constexpr auto& blo_sm_voucher_ref_locatebyak = sm_voucher_ref_operations::LocateByAK;
inline constexpr auto& blo_sm_voucher_ref_exchgordno = sm_voucher_ref_operations::ExchgOrdno;
inline constexpr auto& blo_sm_voucher_ref_getselected = sm_voucher_ref_operations::GetSelected;
// GetDefault's filter column is the defaultFilter of sm_voucher_ref_settings, which is name, so a
// different defaultFilter there changes which rows this entry answers.
inline constexpr auto& blo_sm_voucher_ref_getdefault = sm_voucher_ref_operations::GetDefault;
