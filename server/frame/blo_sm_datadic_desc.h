#pragma once

#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/standard_operations.h"

// The transaction functions of the dictionary values' interface: the standard family of form A,
// generated from the table's settings.
using sm_datadic_desc_operations = orvex::server::StandardFormA<orvex::server::sm_datadic_desc_settings>;
inline constexpr auto& blo_sm_datadic_desc_insert = sm_datadic_desc_operations::Insert;
inline constexpr auto& blo_sm_datadic_desc_update = sm_datadic_desc_operations::Update;
inline constexpr auto& blo_sm_datadic_desc_delete = sm_datadic_desc_operations::Delete;
inline constexpr auto& blo_sm_datadic_desc_isequal = sm_datadic_desc_operations::IsEqual;
inline constexpr auto& blo_sm_datadic_desc_query = sm_datadic_desc_operations::Query;
inline constexpr auto& blo_sm_datadic_desc_queryblurby = sm_datadic_desc_operations::QueryBlurBy;
inline constexpr auto& blo_sm_datadic_desc_querymatchby = sm_datadic_desc_operations::QueryMatchBy;
inline constexpr auto& blo_sm_datadic_desc_search = sm_datadic_desc_operations::Search;
inline constexpr auto& blo_sm_datadic_desc_locate = sm_datadic_desc_operations::Locate;
inline constexpr auto& blo_sm_datadic_desc_locatebyak = sm_datadic_desc_operations::LocateByAK;
inline constexpr auto& blo_sm_datadic_desc_exchgordno = sm_datadic_desc_operations::ExchgOrdno;
inline constexpr auto& blo_sm_datadic_desc_getselected = sm_datadic_desc_operations::GetSelected;
inline constexpr auto& blo_sm_datadic_desc_getdefault = sm_datadic_desc_operations::GetDefault;

// The most used value of the bag's "datadictype" (blanks and control characters around it
// removed): at most one row of every column, the lowest rid among values of equal count, so the
// answer is stable. The type is bound as a parameter. Result 1, also without rows.
int blo_sm_datadic_desc_GetMaxOrdno(const orvex::Variant& GlobalParamstr, const orvex::Variant& GetmaxordnoParamstr,
                                    std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Counts one use of the bag's value ("datadictype", "name") as the recorder does
// (Thwo_sm_datadic_desc::CountUse): a known one gets one more, a new value is stored with count 0
// unless the type is a closed list, in one statement of its own transaction. rstrs: the value's
// row as now stored (none for a new value of a closed list). A bag without a name (or with "")
// does nothing; one without a type fails with the unique-key message of "按唯一关键字进行记录的查找".
int blo_sm_datadic_desc_new(const orvex::Variant& GlobalParamstr, const orvex::Variant& newParamstr,
                            std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
