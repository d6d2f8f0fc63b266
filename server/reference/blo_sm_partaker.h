#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_partaker.h"

// The transaction functions of the address book's interface: the standard family of form C,
// generated from the table's settings; the business object keeps each operator to the contacts
// he entered (the super user sees them all).
using sm_partaker_operations = orvex::server::StandardFormC<orvex::server::sm_partaker_settings>;
inline constexpr auto& blo_sm_partaker_insert = sm_partaker_operations::Insert;
inline constexpr auto& blo_sm_partaker_update = sm_partaker_operations::Update;
inline constexpr auto& blo_sm_partaker_delete = sm_partaker_operations::Delete;
inline constexpr auto& blo_sm_partaker_isequal = sm_partaker_operations::IsEqual;
inline constexpr auto& blo_sm_partaker_query = sm_partaker_operations::Query;
inline constexpr auto& blo_sm_partaker_queryblurby = sm_partaker_operations::QueryBlurBy;
inline constexpr auto& blo_sm_partaker_querymatchby = sm_partaker_operations::QueryMatchBy;
inline constexpr auto& blo_sm_partaker_search = sm_partaker_operations::Search;
inline constexpr auto& blo_sm_partaker_locate = sm_partaker_operations::Locate;
inline constexpr auto& blo_sm_partaker_locatebyak = sm_partaker_operations::LocateByAK;
inline constexpr auto& blo_sm_partaker_exchgordno = sm_partaker_operations::ExchgOrdno;
inline constexpr auto& blo_sm_partaker_loadexcel = sm_partaker_operations::LoadExcel;
