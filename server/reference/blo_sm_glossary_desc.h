#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_glossary_desc.h"

// The transaction functions of the glossary entries' interface: the standard family of form A,
// generated from the table's settings; GetSelected answers the entries marked "选中".
using sm_glossary_desc_operations = orvex::server::StandardFormA<orvex::server::sm_glossary_desc_settings>;
inline constexpr auto& blo_sm_glossary_desc_insert = sm_glossary_desc_operations::Insert;
inline constexpr auto& blo_sm_glossary_desc_update = sm_glossary_desc_operations::Update;
inline constexpr auto& blo_sm_glossary_desc_delete = sm_glossary_desc_operations::Delete;
inline constexpr auto& blo_sm_glossary_desc_isequal = sm_glossary_desc_operations::IsEqual;
inline constexpr auto& blo_sm_glossary_desc_query = sm_glossary_desc_operations::Query;
inline constexpr auto& blo_sm_glossary_desc_queryblurby = sm_glossary_desc_operations::QueryBlurBy;
inline constexpr auto& blo_sm_glossary_desc_querymatchby = sm_glossary_desc_operations::QueryMatchBy;
inline constexpr auto& blo_sm_glossary_desc_search = sm_glossary_desc_operations::Search;
inline constexpr auto& blo_sm_glossary_desc_locate = sm_glossary_desc_operations::Locate;
inline constexpr auto& blo_sm_glossary_desc_locatebyak = sm_glossary_desc_operations::LocateByAK;
inline constexpr auto& blo_sm_glossary_desc_exchgordno = sm_glossary_desc_operations::ExchgOrdno;
inline constexpr auto& blo_sm_glossary_desc_getdefault = sm_glossary_desc_operations::GetDefault;

// The entries marked "选中" of the bag's "glossarytype" (of every category without it), in
// orderno order, in the read frame.
int blo_sm_glossary_desc_getselected(const orvex::Variant& GlobalParamstr, const orvex::Variant& selectedParamstr,
                                     std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
