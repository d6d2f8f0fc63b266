/*
 * Exposes the standard operations of sm_events under the blo_sm_events_ names. Each alias is a
 * constexpr reference to a member of StandardFormA instantiated with sm_events_settings. The
 * aliases add no wrapper, and all thirteen change together when the settings change.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_events.h"

// The transaction functions of the event catalogue's interface: the standard family of form A,
// generated from the table's settings.
using sm_events_operations = orvex::server::StandardFormA<orvex::server::sm_events_settings>;
// A call through this name reaches StandardFormA's Insert directly; nothing here adds checks
// before or after it.
inline constexpr auto& blo_sm_events_insert = sm_events_operations::Insert;
inline constexpr auto& blo_sm_events_update = sm_events_operations::Update;
inline constexpr auto& blo_sm_events_delete = sm_events_operations::Delete;
inline constexpr auto& blo_sm_events_isequal = sm_events_operations::IsEqual;
inline constexpr auto& blo_sm_events_query = sm_events_operations::Query;
inline constexpr auto& blo_sm_events_queryblurby = sm_events_operations::QueryBlurBy;
inline constexpr auto& blo_sm_events_querymatchby = sm_events_operations::QueryMatchBy;
inline constexpr auto& blo_sm_events_search = sm_events_operations::Search;
inline constexpr auto& blo_sm_events_locate = sm_events_operations::Locate;
inline constexpr auto& blo_sm_events_locatebyak = sm_events_operations::LocateByAK;
inline constexpr auto& blo_sm_events_exchgordno = sm_events_operations::ExchgOrdno;
inline constexpr auto& blo_sm_events_getselected = sm_events_operations::GetSelected;
inline constexpr auto& blo_sm_events_getdefault = sm_events_operations::GetDefault;
