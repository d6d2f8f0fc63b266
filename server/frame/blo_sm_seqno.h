/*
 * Binds each transaction function name of the numbering rules' interface to a static member of
 * StandardFormB instantiated with sm_seqno_settings, so the facade's interface table can name them
 * as plain functions. Each name is an inline reference, one object across every translation unit.
 * Unlike the dictionary values' interface, this interface also exposes GetPropertyStr and
 * LoadExcel.
 */
#pragma once

#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/standard_operations.h"

// The transaction functions of the numbering rules' interface: the standard family of form B,
// generated from the table's settings.
using sm_seqno_operations = orvex::server::StandardFormB<orvex::server::sm_seqno_settings>;
inline constexpr auto& blo_sm_seqno_insert = sm_seqno_operations::Insert;
inline constexpr auto& blo_sm_seqno_update = sm_seqno_operations::Update;
inline constexpr auto& blo_sm_seqno_delete = sm_seqno_operations::Delete;
inline constexpr auto& blo_sm_seqno_isequal = sm_seqno_operations::IsEqual;
inline constexpr auto& blo_sm_seqno_query = sm_seqno_operations::Query;
inline constexpr auto& blo_sm_seqno_queryblurby = sm_seqno_operations::QueryBlurBy;
inline constexpr auto& blo_sm_seqno_querymatchby = sm_seqno_operations::QueryMatchBy;
inline constexpr auto& blo_sm_seqno_search = sm_seqno_operations::Search;
inline constexpr auto& blo_sm_seqno_locate = sm_seqno_operations::Locate;
inline constexpr auto& blo_sm_seqno_locatebyak = sm_seqno_operations::LocateByAK;
inline constexpr auto& blo_sm_seqno_exchgordno = sm_seqno_operations::ExchgOrdno;
inline constexpr auto& blo_sm_seqno_getpropertystr = sm_seqno_operations::GetPropertyStr;
inline constexpr auto& blo_sm_seqno_getselected = sm_seqno_operations::GetSelected;
inline constexpr auto& blo_sm_seqno_getdefault = sm_seqno_operations::GetDefault;
inline constexpr auto& blo_sm_seqno_loadexcel = sm_seqno_operations::LoadExcel;
