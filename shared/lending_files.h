#pragma once

#include <memory>
#include <string_view>

#include "platform/export.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"

// The files one lending action covers, carried in its bag so that the server takes them all in one
// transaction or none: under kLendingFilesKey, a record set encoded in a blob, one row per file
// with the field "rid" and, as the action needs them, "finter" (the lending the clerk saw), "fbperson"
// (who brings it back) and "name" (as the clerk's grid shows it). A bag without the key names its
// one file by its own "rid". Plain functions; any thread.
namespace lending_files {

inline constexpr std::string_view kLendingFilesKey = "files";

// Stores the rows in the bag under kLendingFilesKey (replacing what was there).
ORVEX_EXPORT void SetLendingFiles(TOvParameters& bag, const orvex::Recordset& files);

// The rows the bag carries under kLendingFilesKey; nullptr when it carries none. Throws
// orvex::RecordsetError when the value is no encoded record set with a field "rid" and a row.
ORVEX_EXPORT std::shared_ptr<orvex::Recordset> LendingFiles(const TOvParameters& bag);

}  // namespace lending_files
