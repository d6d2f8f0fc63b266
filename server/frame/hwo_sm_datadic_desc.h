#pragma once

#include <cstdint>
#include <string>

#include "server/frame/bfo_sm_datadic_desc.h"

// The dictionary-value recorder: records, inside the caller's transaction, that a value of a
// dictionary type was written once more. One call, one thread.
class Thwo_sm_datadic_desc : public Tbfo_sm_datadic_desc {
public:
    using Tbfo_sm_datadic_desc::Tbfo_sm_datadic_desc;

    // The call's connection the recorder writes on.
    orvex::ado::Connection& Connection() { return connection_; }

    // RecordParamstr: a bag with "datadictype" and "name". An empty or missing "name" records
    // nothing. A known value has its use count raised by one; a new value is stored with use
    // count 0, unless the type is a closed list (CountUse). rstrs: the value's row as it was
    // before (no row for a new value): its name is the value as the dictionary spells it
    // (StoredSpelling), which the caller writes. Returns 1; failures throw.
    int RecordValue(const orvex::Variant& GlobalParamstr, const orvex::Variant& RecordParamstr, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);

    // The one statement every route that records a use runs: raises the count of a known value of
    // the type by one, and adds a new value with count 0 only when the type's list is open (its
    // sm_datadic row says canNew "是", or it has none): a closed list's values change only where
    // they are maintained. One statement, so concurrent recordings all count. The value counted is
    // its stored spelling (StoredSpelling), which it returns. Failures throw.
    static orvex::Variant CountUse(orvex::ado::Connection& connection, const orvex::Variant& type,
                                   const orvex::Variant& name);

    // Whether two values of the dictionary type are one value. The dossier types are names that
    // are one type when they differ only in the letter case of A to Z ("E" and "e"), as the
    // schema's key sm_datadic_desc_type_ak holds them; the values of every other type are one
    // only when equal.
    static bool SameValue(const std::string& type, const std::string& one, const std::string& other);
    // The value as the dictionary holds it: the first stored value of the type that is one with
    // name (SameValue), or name itself when none is.
    static orvex::Variant StoredSpelling(orvex::ado::Connection& connection, const orvex::Variant& type,
                                         const orvex::Variant& name);

    // The value a write of a dictionary column of the type stores for name: the listed value of a
    // closed list that name stands for in another letter case (closed_list::ListedSpelling), else
    // name as given (a listed value, one the list lacks, an open list's, a value that is no text).
    // Failures throw.
    static orvex::Variant ListedSpelling(orvex::ado::Connection& connection, const orvex::Variant& type,
                                         const orvex::Variant& name);
    // Whether name is a text outside the list of the type while that list is closed and holds values (a closed
    // list's value in another letter case is in it). Failures throw.
    static bool OutsideClosedList(orvex::ado::Connection& connection, const orvex::Variant& type,
                                  const orvex::Variant& name);

    // The one rule every server write of a dictionary column goes through: the value to store for
    // name, its listed spelling (ListedSpelling). A name outside the type's closed list
    // (OutsideClosedList) is refused with the engine's NotInClosedList message naming the table
    // (its messageName), the column's caption and what the write does, unless kept: the stored
    // value a caller sends back untouched is written as it is. Failures throw.
    static orvex::Variant JudgedValue(orvex::ado::Connection& connection, const orvex::Variant& type,
                                      const orvex::Variant& name, bool kept, const std::string& table,
                                      const std::string& column, const std::string& what);
};
