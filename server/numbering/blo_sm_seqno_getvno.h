#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// The next number of the rule SequenceName, shown without taking it (the counter stays). Never
// fails: Seqno is '' when the number cannot be formed (no such rule, several, a database
// failure), rststr always ''. The failure's message goes to standard error only. Returns 1.
int blo_sm_seqno_getvno(const orvex::Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno,
                        std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
