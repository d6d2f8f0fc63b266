#pragma once

#include "platform/export.h"

namespace orvex::ado {

class PhysicalConnection;

// Stopping a server process: every statement that runs on any session of the process is stopped
// in the database (sqlite3_interrupt, PQcancel), and from then on no statement starts ("The server
// is stopping."). For the host's shutdown; nothing undoes it. Thread-safe.
ORVEX_EXPORT void stopAllStatements();
ORVEX_EXPORT bool allStatementsStopped();

// The open sessions that stopAllStatements reaches: a backend adds a session once it is open and
// removes it before it closes. Thread-safe.
void addLiveSession(PhysicalConnection& session);
void removeLiveSession(PhysicalConnection& session);

}  // namespace orvex::ado
