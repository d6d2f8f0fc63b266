#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/memory_stream.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// The named-parameter bag in which every call between the client and the servers carries its
// inputs: one row per parameter in an in-memory record set with the columns ParamName,
// ParamString, ParamInteger, ParamFloat, ParamDateTime, ParamBoolean, ParamBlob and ParamMemo.
// Names are kept lower-cased (at most 30 GBK bytes); each value sits in the one column its kind
// selects; rows stay in the order their names were last set. Reading gives text, or a byte array
// for a blob. A value type (copying copies the rows); one thread uses a bag at a time.
class ORVEX_EXPORT TOvParameters {
public:
    // The storage kinds of a value, and the column of each.
    enum Kind { kEmpty = 1, kText = 2, kInteger = 3, kFloat = 4, kDate = 5, kBoolean = 6, kLongText = 7, kBytes = 8 };

    TOvParameters();  // an empty bag
    // A bag that works on an open record set in the bag's form, as SetData makes it, without
    // building the empty bag's record set first.
    explicit TOvParameters(std::shared_ptr<orvex::Recordset> data);
    TOvParameters(const TOvParameters& other);
    TOvParameters& operator=(const TOvParameters& other);
    TOvParameters(TOvParameters&&) noexcept = default;
    TOvParameters& operator=(TOvParameters&&) noexcept = default;

    void Clear();
    // Stores, replaces (moving the name to the end) or, for Unassigned, removes one parameter.
    // A Null value keeps a row without a value. Throws orvex::VariantError for an integer beyond
    // 32 bits or a value of kind 8 that is no byte array; the bag is unchanged then.
    void SetParam(std::string_view name, const orvex::Variant& value);
    // The value as text, a byte array for a blob, or Unassigned when absent or without a value.
    orvex::Variant GetParam(std::string_view name) const;
    int ParamCount() const;
    // The stored name of row index (from 0); "" past the end.
    std::string GetParamName(int index) const;
    // That row's value as GetParam reads it; Unassigned past the end.
    orvex::Variant GetParamByIndex(int index) const;

    // The variant form: a record set (a detached copy of every row) in a dispatch variant.
    orvex::Variant GetData() const;
    // Works on the record set of a variant form from now on. Unassigned or "" empties the bag;
    // anything that holds no open record set leaves the bag as it was, silently.
    void SetData(const orvex::Variant& data);
    // Sets every parameter of a variant form into this bag, in its order, each value as read
    // (so as text). Unassigned does nothing; any other variant without a record set throws
    // orvex::VariantError, keeping what was merged before.
    void MergeData(const orvex::Variant& data);

    static int GetParamKind(const orvex::Variant& value);
    // Writes the value into the current row's column of its kind.
    static void WriteParamValue(orvex::Recordset& data, const orvex::Variant& value);
    // Reads the current row's value into value; leaves value alone when the row has none.
    static void ReadParamValue(const orvex::Recordset& data, orvex::Variant& value);
    static void StreamToVarArray(orvex::MemoryStream& stream, orvex::Variant& value);
    static void VarArrayToStream(const orvex::Variant& value, orvex::MemoryStream& stream);

    // The eight columns of every bag, in order.
    static std::vector<orvex::FieldDef> FieldDefs();

private:
    // Row of the (already normalised) name, or -1.
    int findRow(const std::string& storedName) const;

    std::shared_ptr<orvex::Recordset> data_;
};
