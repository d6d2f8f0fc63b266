/*
 * Exposes the standard form A operations of the system option choices table as the
 * blo_sm_sysctrl_desc_ entry points. Each is a constexpr reference to the static function that
 * StandardFormA instantiates from sm_sysctrl_desc_settings. The file holds no logic: behaviour and
 * write rights come from those settings and the form's template.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_sysctrl_desc.h"

// The transaction functions of the system option choices' interface: the standard family of
// form A, generated from the table's settings. Writes are the super user's.
using sm_sysctrl_desc_operations = orvex::server::StandardFormA<orvex::server::sm_sysctrl_desc_settings>;
// A reference to the function, so the entry point and the template member share one address and
// one body.
inline constexpr auto& blo_sm_sysctrl_desc_insert = sm_sysctrl_desc_operations::Insert;
inline constexpr auto& blo_sm_sysctrl_desc_update = sm_sysctrl_desc_operations::Update;
inline constexpr auto& blo_sm_sysctrl_desc_delete = sm_sysctrl_desc_operations::Delete;
inline constexpr auto& blo_sm_sysctrl_desc_isequal = sm_sysctrl_desc_operations::IsEqual;
inline constexpr auto& blo_sm_sysctrl_desc_query = sm_sysctrl_desc_operations::Query;
inline constexpr auto& blo_sm_sysctrl_desc_queryblurby = sm_sysctrl_desc_operations::QueryBlurBy;
inline constexpr auto& blo_sm_sysctrl_desc_querymatchby = sm_sysctrl_desc_operations::QueryMatchBy;
inline constexpr auto& blo_sm_sysctrl_desc_search = sm_sysctrl_desc_operations::Search;
inline constexpr auto& blo_sm_sysctrl_desc_locate = sm_sysctrl_desc_operations::Locate;
inline constexpr auto& blo_sm_sysctrl_desc_locatebyak = sm_sysctrl_desc_operations::LocateByAK;
inline constexpr auto& blo_sm_sysctrl_desc_exchgordno = sm_sysctrl_desc_operations::ExchgOrdno;
// Unlike the glossary entries, GetSelected here is the form's own generated operation, not a
// hand-written function.
inline constexpr auto& blo_sm_sysctrl_desc_getselected = sm_sysctrl_desc_operations::GetSelected;
// Thirteen entry points in all; this form A table exports no LoadExcel or GetPropertyStr.
inline constexpr auto& blo_sm_sysctrl_desc_getdefault = sm_sysctrl_desc_operations::GetDefault;
