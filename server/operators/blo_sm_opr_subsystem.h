/*
 * Binds the names of the operators' subsystem-rights interface to the static members of
 * StandardFormA instantiated on sm_opr_subsystem_settings. Any difference in behaviour from the
 * other tables therefore comes from those settings alone.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_opr_subsystem.h"

// The transaction functions of the interface of the operators' subsystem rights: the standard family of form A,
// generated from the table's settings.
using sm_opr_subsystem_operations = orvex::server::StandardFormA<orvex::server::sm_opr_subsystem_settings>;
// Each name is an inline constexpr reference to the family's function itself. Unlike the form B
// list of sm_opr, this list has no GetPropertyStr and no LoadExcel.
inline constexpr auto& blo_sm_opr_subsystem_insert = sm_opr_subsystem_operations::Insert;
inline constexpr auto& blo_sm_opr_subsystem_update = sm_opr_subsystem_operations::Update;
inline constexpr auto& blo_sm_opr_subsystem_delete = sm_opr_subsystem_operations::Delete;
inline constexpr auto& blo_sm_opr_subsystem_isequal = sm_opr_subsystem_operations::IsEqual;
inline constexpr auto& blo_sm_opr_subsystem_query = sm_opr_subsystem_operations::Query;
inline constexpr auto& blo_sm_opr_subsystem_queryblurby = sm_opr_subsystem_operations::QueryBlurBy;
inline constexpr auto& blo_sm_opr_subsystem_querymatchby = sm_opr_subsystem_operations::QueryMatchBy;
inline constexpr auto& blo_sm_opr_subsystem_search = sm_opr_subsystem_operations::Search;
inline constexpr auto& blo_sm_opr_subsystem_locate = sm_opr_subsystem_operations::Locate;
inline constexpr auto& blo_sm_opr_subsystem_locatebyak = sm_opr_subsystem_operations::LocateByAK;
inline constexpr auto& blo_sm_opr_subsystem_exchgordno = sm_opr_subsystem_operations::ExchgOrdno;
inline constexpr auto& blo_sm_opr_subsystem_getselected = sm_opr_subsystem_operations::GetSelected;
inline constexpr auto& blo_sm_opr_subsystem_getdefault = sm_opr_subsystem_operations::GetDefault;
