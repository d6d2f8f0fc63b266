#pragma once

#include "server/frame/standard_operations.h"
#include "server/operators/dpo_sm_pgm.h"

// The transaction functions of the program catalogue's interface: the standard family of form A,
// generated from the table's settings.
// Its CanBeRun belongs with the rights queries.
using sm_pgm_operations = orvex::server::StandardFormA<orvex::server::sm_pgm_settings>;
inline constexpr auto& blo_sm_pgm_insert = sm_pgm_operations::Insert;
inline constexpr auto& blo_sm_pgm_update = sm_pgm_operations::Update;
inline constexpr auto& blo_sm_pgm_delete = sm_pgm_operations::Delete;
inline constexpr auto& blo_sm_pgm_isequal = sm_pgm_operations::IsEqual;
inline constexpr auto& blo_sm_pgm_query = sm_pgm_operations::Query;
inline constexpr auto& blo_sm_pgm_queryblurby = sm_pgm_operations::QueryBlurBy;
inline constexpr auto& blo_sm_pgm_querymatchby = sm_pgm_operations::QueryMatchBy;
inline constexpr auto& blo_sm_pgm_search = sm_pgm_operations::Search;
inline constexpr auto& blo_sm_pgm_locate = sm_pgm_operations::Locate;
inline constexpr auto& blo_sm_pgm_locatebyak = sm_pgm_operations::LocateByAK;
inline constexpr auto& blo_sm_pgm_exchgordno = sm_pgm_operations::ExchgOrdno;
inline constexpr auto& blo_sm_pgm_getselected = sm_pgm_operations::GetSelected;
inline constexpr auto& blo_sm_pgm_getdefault = sm_pgm_operations::GetDefault;
