#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_glossary.h"

// The transaction functions of the glossary categories' interface: the standard family of form A,
// generated from the table's settings, and GetAllItems, the entries of one category.
using sm_glossary_operations = orvex::server::StandardFormA<orvex::server::sm_glossary_settings>;
inline constexpr auto& blo_sm_glossary_insert = sm_glossary_operations::Insert;
inline constexpr auto& blo_sm_glossary_update = sm_glossary_operations::Update;
inline constexpr auto& blo_sm_glossary_delete = sm_glossary_operations::Delete;
inline constexpr auto& blo_sm_glossary_isequal = sm_glossary_operations::IsEqual;
inline constexpr auto& blo_sm_glossary_query = sm_glossary_operations::Query;
inline constexpr auto& blo_sm_glossary_queryblurby = sm_glossary_operations::QueryBlurBy;
inline constexpr auto& blo_sm_glossary_querymatchby = sm_glossary_operations::QueryMatchBy;
inline constexpr auto& blo_sm_glossary_search = sm_glossary_operations::Search;
inline constexpr auto& blo_sm_glossary_locate = sm_glossary_operations::Locate;
inline constexpr auto& blo_sm_glossary_locatebyak = sm_glossary_operations::LocateByAK;
inline constexpr auto& blo_sm_glossary_exchgordno = sm_glossary_operations::ExchgOrdno;
inline constexpr auto& blo_sm_glossary_getselected = sm_glossary_operations::GetSelected;
inline constexpr auto& blo_sm_glossary_getdefault = sm_glossary_operations::GetDefault;

// The entries of the category GlossaryName (blanks and control characters around it removed)
// from sm_glossary_desc, in orderno order. Result 1, also without rows.
int blo_sm_glossary_getallitems(const orvex::Variant& GlobalParamstr, const std::string& GlossaryName,
                                std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
