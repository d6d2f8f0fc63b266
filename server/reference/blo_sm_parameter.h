#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_parameter.h"

// The transaction functions of the system parameters' interface: the standard family of form C,
// generated from the table's settings. Writes are the super user's because its settings say
// superUserWrites; a table copied from this one without that setting is written by any operator.
using sm_parameter_operations = orvex::server::StandardFormC<orvex::server::sm_parameter_settings>;
inline constexpr auto& blo_sm_parameter_insert = sm_parameter_operations::Insert;
inline constexpr auto& blo_sm_parameter_update = sm_parameter_operations::Update;
inline constexpr auto& blo_sm_parameter_delete = sm_parameter_operations::Delete;
inline constexpr auto& blo_sm_parameter_isequal = sm_parameter_operations::IsEqual;
inline constexpr auto& blo_sm_parameter_query = sm_parameter_operations::Query;
inline constexpr auto& blo_sm_parameter_queryblurby = sm_parameter_operations::QueryBlurBy;
inline constexpr auto& blo_sm_parameter_querymatchby = sm_parameter_operations::QueryMatchBy;
inline constexpr auto& blo_sm_parameter_search = sm_parameter_operations::Search;
inline constexpr auto& blo_sm_parameter_locate = sm_parameter_operations::Locate;
inline constexpr auto& blo_sm_parameter_locatebyak = sm_parameter_operations::LocateByAK;
inline constexpr auto& blo_sm_parameter_exchgordno = sm_parameter_operations::ExchgOrdno;
inline constexpr auto& blo_sm_parameter_loadexcel = sm_parameter_operations::LoadExcel;
