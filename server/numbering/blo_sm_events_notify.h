#pragma once

#include "server/frame/standard_operations.h"
#include "server/numbering/dpo_sm_events_notify.h"

// The transaction functions of the notices' interface: the standard family of form A, generated
// from the table's settings (insert and update locate recipient and sender before they begin, record
// the category and status, and the insert draws the notice number), then SendMsg and GetNewMsg.
using sm_events_notify_operations = orvex::server::StandardFormA<orvex::server::sm_events_notify_settings>;
inline constexpr auto& blo_sm_events_notify_insert = sm_events_notify_operations::Insert;
inline constexpr auto& blo_sm_events_notify_update = sm_events_notify_operations::Update;
inline constexpr auto& blo_sm_events_notify_delete = sm_events_notify_operations::Delete;
inline constexpr auto& blo_sm_events_notify_isequal = sm_events_notify_operations::IsEqual;
inline constexpr auto& blo_sm_events_notify_query = sm_events_notify_operations::Query;
inline constexpr auto& blo_sm_events_notify_queryblurby = sm_events_notify_operations::QueryBlurBy;
inline constexpr auto& blo_sm_events_notify_querymatchby = sm_events_notify_operations::QueryMatchBy;
inline constexpr auto& blo_sm_events_notify_search = sm_events_notify_operations::Search;
inline constexpr auto& blo_sm_events_notify_locate = sm_events_notify_operations::Locate;
inline constexpr auto& blo_sm_events_notify_locatebyak = sm_events_notify_operations::LocateByAK;
inline constexpr auto& blo_sm_events_notify_exchgordno = sm_events_notify_operations::ExchgOrdno;
inline constexpr auto& blo_sm_events_notify_getselected = sm_events_notify_operations::GetSelected;
inline constexpr auto& blo_sm_events_notify_getdefault = sm_events_notify_operations::GetDefault;

// Sends one notice to each recipient of the bag ("oprcount"; "oprid0" .. "oprid<oprcount-1>";
// "subject", "content", "sorttype"), from the session's operator, dated by the server's clock,
// "手工执行" and "未处理", each with a number of its own, all in one transaction. Every recipient
// the bag names is located first: an unknown one fails the call before anything is written.
// rstrs: the last notice stored (Empty when none). Returns 1, or 0 with the message (nothing
// stored; numbers drawn stay drawn).
int blo_sm_events_notify_sendmsg(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr,
                                 std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// The session operator's notices whose rid is above the bag's "maxrid" (none without it), all
// columns, read in a transaction of their own. Returns 1, or 0 with the message.
int blo_sm_events_notify_GetNewMsg(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr,
                                   std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
