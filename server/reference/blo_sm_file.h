#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// The transaction functions of the server file service: whole files below Console/RunTimeData/
// of the server's installation folder (see server_files.h), read and written without a
// transaction. Each checks the call's session first. A refused or missing name fails with
// "文件 "<SvrPath><FileName>" 不存在!".

// rstrs: the file's bytes as a byte array (no elements for an empty file).
int blo_sm_file_open(const orvex::Variant& GlobalParamstr, const std::string& FileName, std::int32_t& rstno,
                     std::string& rststr, orvex::Variant& rstrs);
// Writes FileStream over the existing, writable file; never creates one ("... 只读!" for a
// read-only file). FileStream is handed back unchanged.
int blo_sm_file_save(const orvex::Variant& GlobalParamstr, const std::string& FileName, orvex::Variant& FileStream,
                     std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Not provided: result 0 with "请程序员编写代码".
int blo_sm_file_new(const orvex::Variant& GlobalParamstr, const std::string& FileName, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);
// rstrs: a record set of one column FileName (text of 255) with the names before their last dot
// of the files that match ExtraFilePath's mask; no rows when nothing matches.
int blo_sm_file_getlist(const orvex::Variant& GlobalParamstr, const std::string& ExtraFilePath, std::int32_t& rstno,
                        std::string& rststr, orvex::Variant& rstrs);
