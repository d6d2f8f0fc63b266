#pragma once

#include "platform/export.h"

namespace orvex::ado {

class PhysicalConnection;

// What a statement stopped by the server's own stop is told, and every statement after it.
inline constexpr const char* kServerStopping = "服务器正在停止：语句没有执行或已被中止，所做的修改没有保存，请在服务器重新启动后再试";

// Stopping a server process: every statement that runs on any session of the process is stopped
// in the database (sqlite3_interrupt, PQcancel) and told kServerStopping, and from then on no
// statement starts. For the host's shutdown; nothing undoes it. Thread-safe.
ORVEX_EXPORT void stopAllStatements();
ORVEX_EXPORT bool allStatementsStopped();

// The open sessions that stopAllStatements reaches: a backend adds a session once it is open and
// removes it before it closes. Thread-safe.
void addLiveSession(PhysicalConnection& session);
void removeLiveSession(PhysicalConnection& session);

}  // namespace orvex::ado
