#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// Ism_sql: a client's own SQL text on the server's database.

// Runs one statement that only reads, in a read-only transaction, and returns its rows in rstrs
// with the columns, types and order the database gives. Returns 1, or 0 with the database's
// message (a write, several statements and a statement without rows all fail).
int blo_sm_sql_query(const orvex::Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t& rstno,
                     std::string& rststr, orvex::Variant& rstrs);

// Runs a command text in a transaction; rstrs stays empty. Returns 1, or 0 with the database's
// message and nothing changed.
int blo_sm_sql_dbaccess(const orvex::Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t& rstno,
                        std::string& rststr, orvex::Variant& rstrs);
