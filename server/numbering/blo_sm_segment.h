/*
 * Names the code segments' standard operations blo_sm_segment_*, each one a constexpr reference
 * into StandardFormA instantiated with sm_segment_settings. The references are resolved at compile
 * time and hold no state, so they need no set-up before use.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_segment.h"

// The transaction functions of the code segments' interface: the standard family of form A,
// generated from the table's settings.
using sm_segment_operations = orvex::server::StandardFormA<orvex::server::sm_segment_settings>;
inline constexpr auto& blo_sm_segment_insert = sm_segment_operations::Insert;
inline constexpr auto& blo_sm_segment_update = sm_segment_operations::Update;
// Delete, like every alias here, keeps the exact signature of the StandardFormA member it names,
// so callers see no conversion.
inline constexpr auto& blo_sm_segment_delete = sm_segment_operations::Delete;
inline constexpr auto& blo_sm_segment_isequal = sm_segment_operations::IsEqual;
inline constexpr auto& blo_sm_segment_query = sm_segment_operations::Query;
inline constexpr auto& blo_sm_segment_queryblurby = sm_segment_operations::QueryBlurBy;
inline constexpr auto& blo_sm_segment_querymatchby = sm_segment_operations::QueryMatchBy;
inline constexpr auto& blo_sm_segment_search = sm_segment_operations::Search;
inline constexpr auto& blo_sm_segment_locate = sm_segment_operations::Locate;
inline constexpr auto& blo_sm_segment_locatebyak = sm_segment_operations::LocateByAK;
inline constexpr auto& blo_sm_segment_exchgordno = sm_segment_operations::ExchgOrdno;
inline constexpr auto& blo_sm_segment_getselected = sm_segment_operations::GetSelected;
inline constexpr auto& blo_sm_segment_getdefault = sm_segment_operations::GetDefault;
