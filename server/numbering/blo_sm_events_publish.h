/*
 * Publishes the event subscriptions' standard operations under the blo_sm_events_publish_ names,
 * one alias for each member of StandardFormA instantiated with sm_events_publish_settings. The
 * aliases are constexpr references, so they hold no state and need no initialisation order.
 * Nothing here adds behaviour of its own; any difference from the other tables' families comes
 * through the settings type argument.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_events_publish.h"

// The transaction functions of the event subscriptions' interface: the standard family of form A,
// generated from the table's settings; insert and update locate the subscriber before they begin.
using sm_events_publish_operations = orvex::server::StandardFormA<orvex::server::sm_events_publish_settings>;
inline constexpr auto& blo_sm_events_publish_insert = sm_events_publish_operations::Insert;
// Update is bound the same way as Insert; both resolve to the one instantiation that every alias
// below shares.
inline constexpr auto& blo_sm_events_publish_update = sm_events_publish_operations::Update;
inline constexpr auto& blo_sm_events_publish_delete = sm_events_publish_operations::Delete;
inline constexpr auto& blo_sm_events_publish_isequal = sm_events_publish_operations::IsEqual;
inline constexpr auto& blo_sm_events_publish_query = sm_events_publish_operations::Query;
inline constexpr auto& blo_sm_events_publish_queryblurby = sm_events_publish_operations::QueryBlurBy;
inline constexpr auto& blo_sm_events_publish_querymatchby = sm_events_publish_operations::QueryMatchBy;
inline constexpr auto& blo_sm_events_publish_search = sm_events_publish_operations::Search;
inline constexpr auto& blo_sm_events_publish_locate = sm_events_publish_operations::Locate;
inline constexpr auto& blo_sm_events_publish_locatebyak = sm_events_publish_operations::LocateByAK;
inline constexpr auto& blo_sm_events_publish_exchgordno = sm_events_publish_operations::ExchgOrdno;
inline constexpr auto& blo_sm_events_publish_getselected = sm_events_publish_operations::GetSelected;
inline constexpr auto& blo_sm_events_publish_getdefault = sm_events_publish_operations::GetDefault;
