/*
 * Serves the dictionary-backed edits with short-lived client objects. Each routine builds a
 * Tcio_sm_datadic or Tcio_sm_datadic_desc on the host that serverHostOf names, makes its calls,
 * and drops the object when it returns. GetDataDicItems hands back the list's rows, and
 * GetLastDataDicValue the first row's Name from GetMaxOrdno. DataDicCanNew finds a list by name
 * and creates it, open for new values, when no row matches.
 */
#include "client/calls/ufo_datadic.h"

#include <cstdint>

#include "client/calls/cio_sm_datadic.h"
#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/server_routines.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"

using orvex::Variant;

namespace {

const char* const kYes = "是";

// False for a variant that holds no record set, so an Unassigned rstrs counts as having no rows.
bool hasRows(const Variant& rows) { return rows.isRecordset() && rows.recordset()->recordCount() > 0; }

}  // namespace

bool GetDataDicItems(const Variant& GlobalParamstr, const std::string& DataDicName, Variant& Items) {
    Tcio_sm_datadic datadic(orvex::client::serverHostOf(GlobalParamstr));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    if (datadic.GetAllItems(GlobalParamstr, DataDicName, rstno, rststr, rstrs) != 1) return false;
    Items = rstrs;
    return true;
}

void GetLastDataDicValue(const Variant& GlobalParamstr, const std::string& DataDicType, Variant& Value) {
    // Cleared first, so every early return leaves Value Unassigned.
    Value = Variant();
    Tcio_sm_datadic_desc values(orvex::client::serverHostOf(GlobalParamstr));
    TOvParameters bag;
    bag.SetParam("datadictype", Variant(DataDicType));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    if (values.GetMaxOrdno(GlobalParamstr, bag.GetData(), rstno, rststr, rstrs) != 1 || !hasRows(rstrs)) return;
    orvex::Recordset& rows = *rstrs.recordset();
    rows.first();
    Value = rows.value("Name");
}

bool DataDicCanNew(const Variant& GlobalParamstr, const std::string& DataDicName) {
    Tcio_sm_datadic datadic(orvex::client::serverHostOf(GlobalParamstr));
    TOvParameters bag;
    bag.SetParam("name", Variant(DataDicName));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rows;
    if (datadic.QueryMatchBy(GlobalParamstr, bag.GetData(), rstno, rststr, rows) != 1) return false;
    if (!hasRows(rows)) {
        // A list nobody has made yet: made now, open for the values its users type.
        bag.SetParam("canNew", Variant(kYes));
        if (datadic.Insert(GlobalParamstr, bag.GetData(), rstno, rststr, rows) != 1) return false;
    }
    // Also catches an Insert whose rstrs came back without a row.
    if (!hasRows(rows)) return false;
    orvex::Recordset& found = *rows.recordset();
    found.first();
    const Variant canNew = found.value("canNew");
    // A null or empty value, or any text other than kYes, reads as closed to new values.
    return !canNew.isNull() && !canNew.isEmpty() && canNew.toText() == kYes;
}
