#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// The numbering service: the next number of a named rule of sm_seqno.
namespace BFO_Vno {

// Draws the next number of the rule SequenceName on a connection and in a transaction of its
// own, so the number stays used whatever the caller's transaction does. On SQLite, inside a
// write transaction of this thread on the same database, the draw is part of that transaction
// instead (the file has one writer: its own would wait for the caller), so a rollback takes the
// number back unissued. The draw is one atomic increment: concurrent draws get different numbers.
// On PostgreSQL the increment is a statement of its own outside any transaction, so the rule's
// row stays locked only while that statement runs. Seqno: the number; rstrs: the rule's row as
// located before the draw. Returns 1, or 0 with the message in rststr (rolled back). A failure
// to open the connection is thrown.
int NewVno(const orvex::Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno,
           std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// The number the next draw would give, storing nothing. Returns 1; every failure is thrown.
int PeekVno(const orvex::Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno,
            std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// The prefix without surrounding blanks and control characters, then zeros, then the number:
// 12 less the stored prefix's GBK byte length (blanks included) less the number's digits
// zeros, none when that is below 1.
std::string FormatVno(const std::string& prefix, std::int64_t number);

}  // namespace BFO_Vno
