#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_document.h"

// The transaction functions of the stored documents' interface: the standard family of form A,
// generated from the table's settings (the business object draws the numbers and keeps used
// documents), and the three file operations.
using sm_document_operations = orvex::server::StandardFormA<orvex::server::sm_document_settings>;
inline constexpr auto& blo_sm_document_insert = sm_document_operations::Insert;
inline constexpr auto& blo_sm_document_update = sm_document_operations::Update;
inline constexpr auto& blo_sm_document_delete = sm_document_operations::Delete;
inline constexpr auto& blo_sm_document_isequal = sm_document_operations::IsEqual;
inline constexpr auto& blo_sm_document_query = sm_document_operations::Query;
inline constexpr auto& blo_sm_document_queryblurby = sm_document_operations::QueryBlurBy;
inline constexpr auto& blo_sm_document_querymatchby = sm_document_operations::QueryMatchBy;
inline constexpr auto& blo_sm_document_search = sm_document_operations::Search;
inline constexpr auto& blo_sm_document_locate = sm_document_operations::Locate;
inline constexpr auto& blo_sm_document_locatebyak = sm_document_operations::LocateByAK;
inline constexpr auto& blo_sm_document_exchgordno = sm_document_operations::ExchgOrdno;
inline constexpr auto& blo_sm_document_getselected = sm_document_operations::GetSelected;
inline constexpr auto& blo_sm_document_getdefault = sm_document_operations::GetDefault;

// Not provided: DocumentStream emptied, result 0 with "请程序员编写代码".
int blo_sm_document_open(const orvex::Variant& GlobalParamstr, std::int32_t DocumentID, orvex::Variant& DocumentStream,
                         std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Writes the bytes of DocumentStream over the existing, writable file DocumentName below the
// server's RunTimeData folder (see server_files.h); never creates a file. DocumentStream is
// handed back unchanged.
int blo_sm_document_save(const orvex::Variant& GlobalParamstr, const std::string& DocumentName,
                         orvex::Variant& DocumentStream, std::int32_t& rstno, std::string& rststr,
                         orvex::Variant& rstrs);
// Not provided: DocumentList emptied, result 0 with "请程序员编写代码".
int blo_sm_document_getlist(const orvex::Variant& GlobalParamstr, orvex::Variant& DocumentList, std::int32_t& rstno,
                            std::string& rststr, orvex::Variant& rstrs);
