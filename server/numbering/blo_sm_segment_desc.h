/*
 * Names the segment ranges' standard operations blo_sm_segment_desc_*, each one a constexpr
 * reference into StandardFormA instantiated with sm_segment_desc_settings. The aliases add no
 * code, so any difference from the other tables' families, GetDefault's included, can come only
 * from that settings type.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_segment_desc.h"

// The transaction functions of the segment ranges' interface: the standard family of form A,
// generated from the table's settings; GetDefault answers the ranges of the bag's name.
using sm_segment_desc_operations = orvex::server::StandardFormA<orvex::server::sm_segment_desc_settings>;
inline constexpr auto& blo_sm_segment_desc_insert = sm_segment_desc_operations::Insert;
inline constexpr auto& blo_sm_segment_desc_update = sm_segment_desc_operations::Update;
inline constexpr auto& blo_sm_segment_desc_delete = sm_segment_desc_operations::Delete;
inline constexpr auto& blo_sm_segment_desc_isequal = sm_segment_desc_operations::IsEqual;
inline constexpr auto& blo_sm_segment_desc_query = sm_segment_desc_operations::Query;
inline constexpr auto& blo_sm_segment_desc_queryblurby = sm_segment_desc_operations::QueryBlurBy;
inline constexpr auto& blo_sm_segment_desc_querymatchby = sm_segment_desc_operations::QueryMatchBy;
inline constexpr auto& blo_sm_segment_desc_search = sm_segment_desc_operations::Search;
inline constexpr auto& blo_sm_segment_desc_locate = sm_segment_desc_operations::Locate;
inline constexpr auto& blo_sm_segment_desc_locatebyak = sm_segment_desc_operations::LocateByAK;
inline constexpr auto& blo_sm_segment_desc_exchgordno = sm_segment_desc_operations::ExchgOrdno;
inline constexpr auto& blo_sm_segment_desc_getselected = sm_segment_desc_operations::GetSelected;
// GetDefault's answer is decided inside StandardFormA with these settings; this alias only names
// it.
inline constexpr auto& blo_sm_segment_desc_getdefault = sm_segment_desc_operations::GetDefault;
