#pragma once

#include <memory>
#include <string_view>

#include "platform/export.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"

// The row an edit dialog was filled from, carried in an update's bag beside the new values, so
// that the server writes nothing over a change the user has not seen. One row under the bag key
// kRowAsReadKey, as the encoded record set in a blob: its fields are the table's column names the
// dialog read, each value as read (Null where the dialog showed the field empty). A bag without
// the key asks for no comparison, as every update did before. Plain functions; any thread.
namespace row_as_read {

inline constexpr std::string_view kRowAsReadKey = "rowasread";

// Stores the one-row record set in the bag under kRowAsReadKey (replacing what was there); a
// record set that is not one row removes the key.
ORVEX_EXPORT void SetRowAsRead(TOvParameters& bag, const orvex::Recordset& row);

// The row the bag carries under kRowAsReadKey; nullptr when it carries none. Throws
// orvex::RecordsetError when the value is no encoded record set of exactly one row.
ORVEX_EXPORT std::shared_ptr<orvex::Recordset> RowAsRead(const TOvParameters& bag);

// The field of the row as read that holds the column, names compared without regard to letter
// case as a bag's are; -1 when the row holds none. The one lookup of a claimed value: a rule that
// lets a value past because the row as read held it and the check that the row as read is still
// what is stored both find the column here, so a claim never passes one and escapes the other.
ORVEX_EXPORT int FieldOf(const orvex::Recordset& row, std::string_view column);

}  // namespace row_as_read
