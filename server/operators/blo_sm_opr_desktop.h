/*
 * Binds the names the operators' desktop interface calls to the static members of StandardFormA
 * instantiated on sm_opr_desktop_settings. Each operation is therefore the family's own code, run
 * with this table's settings.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_opr_desktop.h"

// The transaction functions of the interface of the operators' desktop icons: the standard family of form A,
// generated from the table's settings.
using sm_opr_desktop_operations = orvex::server::StandardFormA<orvex::server::sm_opr_desktop_settings>;
// Each name is an inline constexpr reference, not a wrapper: it denotes the family's function
// itself, and inline lets every file that includes this header share one definition.
inline constexpr auto& blo_sm_opr_desktop_insert = sm_opr_desktop_operations::Insert;
inline constexpr auto& blo_sm_opr_desktop_update = sm_opr_desktop_operations::Update;
inline constexpr auto& blo_sm_opr_desktop_delete = sm_opr_desktop_operations::Delete;
inline constexpr auto& blo_sm_opr_desktop_isequal = sm_opr_desktop_operations::IsEqual;
inline constexpr auto& blo_sm_opr_desktop_query = sm_opr_desktop_operations::Query;
inline constexpr auto& blo_sm_opr_desktop_queryblurby = sm_opr_desktop_operations::QueryBlurBy;
inline constexpr auto& blo_sm_opr_desktop_querymatchby = sm_opr_desktop_operations::QueryMatchBy;
inline constexpr auto& blo_sm_opr_desktop_search = sm_opr_desktop_operations::Search;
inline constexpr auto& blo_sm_opr_desktop_locate = sm_opr_desktop_operations::Locate;
inline constexpr auto& blo_sm_opr_desktop_locatebyak = sm_opr_desktop_operations::LocateByAK;
inline constexpr auto& blo_sm_opr_desktop_exchgordno = sm_opr_desktop_operations::ExchgOrdno;
inline constexpr auto& blo_sm_opr_desktop_getselected = sm_opr_desktop_operations::GetSelected;
inline constexpr auto& blo_sm_opr_desktop_getdefault = sm_opr_desktop_operations::GetDefault;
