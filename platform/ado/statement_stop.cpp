#include "platform/ado/statement_stop.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "platform/ado/physical_connection.h"

namespace orvex::ado {

namespace {
std::atomic<bool> stopped{false};
// Held while a session is interrupted, so it cannot close meanwhile.
std::mutex liveMutex;
std::unordered_set<PhysicalConnection*> live;  // Guarded by liveMutex
}  // namespace

void stopAllStatements() {
    stopped = true;
    std::lock_guard lock(liveMutex);
    for (PhysicalConnection* session : live) session->interrupt();
}

bool allStatementsStopped() { return stopped.load(std::memory_order_relaxed); }

void addLiveSession(PhysicalConnection& session) {
    std::lock_guard lock(liveMutex);
    live.insert(&session);
}

void removeLiveSession(PhysicalConnection& session) {
    std::lock_guard lock(liveMutex);
    live.erase(&session);
}

}  // namespace orvex::ado
