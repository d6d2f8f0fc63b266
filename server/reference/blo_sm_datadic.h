#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_datadic.h"

// The transaction functions of the data dictionary's interface: the standard family of form A,
// generated from the table's settings, and GetAllItems, the values of one list most used first.
using sm_datadic_operations = orvex::server::StandardFormA<orvex::server::sm_datadic_settings>;
inline constexpr auto& blo_sm_datadic_insert = sm_datadic_operations::Insert;
inline constexpr auto& blo_sm_datadic_update = sm_datadic_operations::Update;
inline constexpr auto& blo_sm_datadic_delete = sm_datadic_operations::Delete;
inline constexpr auto& blo_sm_datadic_isequal = sm_datadic_operations::IsEqual;
inline constexpr auto& blo_sm_datadic_query = sm_datadic_operations::Query;
inline constexpr auto& blo_sm_datadic_queryblurby = sm_datadic_operations::QueryBlurBy;
inline constexpr auto& blo_sm_datadic_querymatchby = sm_datadic_operations::QueryMatchBy;
inline constexpr auto& blo_sm_datadic_search = sm_datadic_operations::Search;
inline constexpr auto& blo_sm_datadic_locate = sm_datadic_operations::Locate;
inline constexpr auto& blo_sm_datadic_locatebyak = sm_datadic_operations::LocateByAK;
inline constexpr auto& blo_sm_datadic_exchgordno = sm_datadic_operations::ExchgOrdno;
inline constexpr auto& blo_sm_datadic_getselected = sm_datadic_operations::GetSelected;
inline constexpr auto& blo_sm_datadic_getdefault = sm_datadic_operations::GetDefault;

// The values of the list DataDicName (blanks and control characters around it removed) from
// sm_datadic_desc, the most used first; ties in the database's order. Result 1, also without rows.
int blo_sm_datadic_getallitems(const orvex::Variant& GlobalParamstr, const std::string& DataDicName, std::int32_t& rstno,
                               std::string& rststr, orvex::Variant& rstrs);
