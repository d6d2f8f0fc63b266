/*
 * Binds the names of the subsystem programs' interface to the static members of StandardFormA
 * instantiated on sm_subsystem_pgm_settings. Every operation is therefore the family's own code
 * with this table's settings.
 */
#pragma once

#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_subsystem_pgm.h"

// The transaction functions of the subsystem programs' interface: the standard family of form A,
// generated from the table's settings.
using sm_subsystem_pgm_operations = orvex::server::StandardFormA<orvex::server::sm_subsystem_pgm_settings>;
// Each name is an inline constexpr reference to the family's function itself. Unlike the form B
// list of sm_opr, this list offers no GetPropertyStr and no LoadExcel.
inline constexpr auto& blo_sm_subsystem_pgm_insert = sm_subsystem_pgm_operations::Insert;
inline constexpr auto& blo_sm_subsystem_pgm_update = sm_subsystem_pgm_operations::Update;
inline constexpr auto& blo_sm_subsystem_pgm_delete = sm_subsystem_pgm_operations::Delete;
inline constexpr auto& blo_sm_subsystem_pgm_isequal = sm_subsystem_pgm_operations::IsEqual;
inline constexpr auto& blo_sm_subsystem_pgm_query = sm_subsystem_pgm_operations::Query;
inline constexpr auto& blo_sm_subsystem_pgm_queryblurby = sm_subsystem_pgm_operations::QueryBlurBy;
inline constexpr auto& blo_sm_subsystem_pgm_querymatchby = sm_subsystem_pgm_operations::QueryMatchBy;
inline constexpr auto& blo_sm_subsystem_pgm_search = sm_subsystem_pgm_operations::Search;
inline constexpr auto& blo_sm_subsystem_pgm_locate = sm_subsystem_pgm_operations::Locate;
inline constexpr auto& blo_sm_subsystem_pgm_locatebyak = sm_subsystem_pgm_operations::LocateByAK;
inline constexpr auto& blo_sm_subsystem_pgm_exchgordno = sm_subsystem_pgm_operations::ExchgOrdno;
inline constexpr auto& blo_sm_subsystem_pgm_getselected = sm_subsystem_pgm_operations::GetSelected;
inline constexpr auto& blo_sm_subsystem_pgm_getdefault = sm_subsystem_pgm_operations::GetDefault;
