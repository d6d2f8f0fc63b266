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
    // nothing. A known value has its use count raised by one; a new value is stored with use
    // count 0, unless the type is a closed list (CountUse). rstrs: the value's row as it was
    // before (no row for a new value). Returns 1; failures throw.
    int RecordValue(const orvex::Variant& GlobalParamstr, const orvex::Variant& RecordParamstr, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);

    // The one statement every route that records a use runs: raises the count of a known value of
    // the type by one, and adds a new value with count 0 only when the type's list is open (its
    // sm_datadic row says canNew "是", or it has none): a closed list's values change only where
    // they are maintained. One statement, so concurrent recordings all count. Failures throw.
    static void CountUse(orvex::ado::Connection& connection, const orvex::Variant& type, const orvex::Variant& name);

    // The value a write of a dictionary column of the type stores for name: the listed value of a
    // closed list that name stands for in another letter case (closed_list::ListedSpelling), else
    // name as given (a listed value, one the list lacks, an open list's, a value that is no text).
    // Failures throw.
    static orvex::Variant ListedSpelling(orvex::ado::Connection& connection, const orvex::Variant& type,
                                         const orvex::Variant& name);
};
