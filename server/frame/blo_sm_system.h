#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// Ism_system: what a client learns from a server before anyone logs in.

// Reads this server account's settings of the product and the company name from the product's
// database. On success returns 1 with SysParamstr a new bag of texts: Product, DBconnStr (the
// connection string without its password), SvrPath (ending with "\"), Caption, ServerDate
// ("yyyy-mm-dd"), Company, Email, Http and DBType, and StructureProblem when the database lacks
// part of the structure of the version it records (the text to show); rstno and rststr are left alone, and the
// process's short date format is "yyyy-mm-dd" from then on. On a refusal returns 0 with rstno
// 600000 (no such installation), 600002 (no server installation) or 600001 (the database cannot
// be read) and the message in rststr, SysParamstr untouched. Version is accepted and not used;
// rstrs is never written. Settings that cannot be read (a value stored with a type other than
// text) throw the settings tree's exception. Opens and closes its own database connection.
int blo_sm_system_getinfo(const std::string& Product, const std::string& Version, orvex::Variant& SysParamstr,
                          std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
