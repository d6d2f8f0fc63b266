/*
 * Binds the names of the operators' tools interface to the static members of StandardFormA
 * instantiated on sm_opr_tools_settings, so each operation runs the family's code with this
 * table's settings.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_opr_tools.h"

// The transaction functions of the interface of the operators' tools: the standard family of form A,
// generated from the table's settings.
using sm_opr_tools_operations = orvex::server::StandardFormA<orvex::server::sm_opr_tools_settings>;
// Each name is an inline constexpr reference to the family's function itself, not a wrapper, so
// one definition is shared by every file that includes this header.
inline constexpr auto& blo_sm_opr_tools_insert = sm_opr_tools_operations::Insert;
inline constexpr auto& blo_sm_opr_tools_update = sm_opr_tools_operations::Update;
inline constexpr auto& blo_sm_opr_tools_delete = sm_opr_tools_operations::Delete;
inline constexpr auto& blo_sm_opr_tools_isequal = sm_opr_tools_operations::IsEqual;
inline constexpr auto& blo_sm_opr_tools_query = sm_opr_tools_operations::Query;
inline constexpr auto& blo_sm_opr_tools_queryblurby = sm_opr_tools_operations::QueryBlurBy;
inline constexpr auto& blo_sm_opr_tools_querymatchby = sm_opr_tools_operations::QueryMatchBy;
inline constexpr auto& blo_sm_opr_tools_search = sm_opr_tools_operations::Search;
inline constexpr auto& blo_sm_opr_tools_locate = sm_opr_tools_operations::Locate;
inline constexpr auto& blo_sm_opr_tools_locatebyak = sm_opr_tools_operations::LocateByAK;
inline constexpr auto& blo_sm_opr_tools_exchgordno = sm_opr_tools_operations::ExchgOrdno;
inline constexpr auto& blo_sm_opr_tools_getselected = sm_opr_tools_operations::GetSelected;
inline constexpr auto& blo_sm_opr_tools_getdefault = sm_opr_tools_operations::GetDefault;
