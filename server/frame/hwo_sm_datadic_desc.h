#pragma once

#include <cstdint>
#include <string>

#include "server/frame/bfo_sm_datadic_desc.h"

// The dictionary-value recorder: records, inside the caller's transaction, that a value of a
// dictionary type was written once more. One call, one thread.
class Thwo_sm_datadic_desc : public Tbfo_sm_datadic_desc {
public:
    using Tbfo_sm_datadic_desc::Tbfo_sm_datadic_desc;

    // RecordParamstr: a bag with "datadictype" and "name". An empty or missing "name" records
    // nothing. A new value is stored with use count 0, a known one has its count raised by one
    // in a single statement, so concurrent recordings all count. rstrs: the value's row as it
    // was before (no row for a new value). Returns 1; failures throw.
    int RecordValue(const orvex::Variant& GlobalParamstr, const orvex::Variant& RecordParamstr, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);
};
