/*
 * Binds the names of the subsystem tree's interface to the static members of StandardFormA
 * instantiated on sm_subsystem_settings. Each operation is thus the family's code run with this
 * table's settings.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_subsystem.h"

// The transaction functions of the subsystem tree's interface: the standard family of form A,
// generated from the table's settings.
using sm_subsystem_operations = orvex::server::StandardFormA<orvex::server::sm_subsystem_settings>;
// Each name is an inline constexpr reference, not a wrapper: it denotes the family's function
// itself, and inline lets every file that includes this header share one definition.
inline constexpr auto& blo_sm_subsystem_insert = sm_subsystem_operations::Insert;
inline constexpr auto& blo_sm_subsystem_update = sm_subsystem_operations::Update;
inline constexpr auto& blo_sm_subsystem_delete = sm_subsystem_operations::Delete;
inline constexpr auto& blo_sm_subsystem_isequal = sm_subsystem_operations::IsEqual;
inline constexpr auto& blo_sm_subsystem_query = sm_subsystem_operations::Query;
inline constexpr auto& blo_sm_subsystem_queryblurby = sm_subsystem_operations::QueryBlurBy;
inline constexpr auto& blo_sm_subsystem_querymatchby = sm_subsystem_operations::QueryMatchBy;
inline constexpr auto& blo_sm_subsystem_search = sm_subsystem_operations::Search;
inline constexpr auto& blo_sm_subsystem_locate = sm_subsystem_operations::Locate;
inline constexpr auto& blo_sm_subsystem_locatebyak = sm_subsystem_operations::LocateByAK;
inline constexpr auto& blo_sm_subsystem_exchgordno = sm_subsystem_operations::ExchgOrdno;
inline constexpr auto& blo_sm_subsystem_getselected = sm_subsystem_operations::GetSelected;
inline constexpr auto& blo_sm_subsystem_getdefault = sm_subsystem_operations::GetDefault;
