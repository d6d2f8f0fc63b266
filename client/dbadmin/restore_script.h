#pragma once

#include <functional>
#include <string>

#include "platform/ado/connection.h"

// The SQL text pg_restore writes for a backup (pg_restore --file=-) run on a connection of the
// program's own, inside the caller's transaction, so that loading a backup is no step of its own:
// it stands or falls with what the caller does after it in the same transaction (the schema's
// upgrade), and a program that dies before the commit leaves the database as it was.
namespace orvex::client {

// Gives the script's next line without its line end; false after the last.
using ScriptLines = std::function<bool(std::string& line)>;

// Runs the script: its statements as they come, in batches between the COPY blocks, and each
// COPY's rows through the connection's COPY. Called after each COPY has ended with the count of
// COPYs done. The lines psql itself would take (\restrict, \unrestrict) are passed over; any
// other line for psql, or a COPY whose rows end before their end mark, throws BackupFileError.
// Database failures throw ado::AdoError.
void RunRestoreScript(ado::Connection& connection, const ScriptLines& lines, const std::function<void(int)>& copied);

}  // namespace orvex::client
