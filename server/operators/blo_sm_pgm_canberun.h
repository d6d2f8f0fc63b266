#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// Whether the call's operator may run the program "pgmid" of BloParamstr: flag 1 when the
// operator holds a grant of a subsystem that holds the program, else 0. The operator is the
// session's, whatever the global bag says.
int blo_sm_pgm_canberun(const orvex::Variant& GlobalParamstr, const orvex::Variant& BloParamstr, std::int32_t& flag, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
