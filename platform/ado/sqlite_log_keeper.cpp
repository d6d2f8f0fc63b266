#include "platform/ado/sqlite_log_keeper.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/disk_space.h"

namespace orvex::ado {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPageBytes = 4096;
constexpr int kBoundPages = static_cast<int>(SqliteLogKeeper::kLogBoundBytes / kPageBytes);
constexpr int kHoldPages = static_cast<int>(SqliteLogKeeper::kLogHoldBytes / kPageBytes);
// A copy of the log into the file that holds nobody up, once this many pages came since the last.
constexpr int kPassivePages = 1000;
// One try to start the log over holds up writers this long at most, and the tries come this far
// apart while the log waits for the reads begun before it passed its bound.
constexpr auto kRestartWait = std::chrono::milliseconds(20);
constexpr auto kRestartEvery = std::chrono::milliseconds(100);
// How far apart they come while writes wait for it: nothing else makes the log grow then.
constexpr auto kRestartEveryHeld = std::chrono::milliseconds(5);
// A file's session closes after this long without a commit to look after.
constexpr auto kIdleClose = std::chrono::seconds(10);
// While the log waits for the reads begun before, the room on the disk below which they are
// stopped: what the copy of the log into the file may need, and some to spare.
constexpr std::uint64_t kLeastRoom = std::uint64_t{8} << 20;

// Asks again a millisecond apart for kRestartWait from the first try.
int retryBriefly(void* started, int tries) {
    auto& start = *static_cast<Clock::time_point*>(started);
    const auto now = Clock::now();
    if (tries == 0) start = now;
    if (now - start >= kRestartWait) return 0;
    sqlite3_sleep(1);
    return 1;
}

struct FileLog {
    std::atomic<bool> roomShort{false};    // see SqliteLogKeeper::roomShort
    std::atomic<bool> readsStopped{false};  // see SqliteLogKeeper::readsStopped
    bool writersWait = false;               // past kLogHoldBytes: new writes wait until it starts over
    Clock::time_point heldSince;            // since when they wait
    int pages = 0;          // the log's length as the last commit told it
    int copiedAt = 0;       // its length at the last copy
    bool waiting = false;   // past its bound: the clients' new reads wait until it starts over
    bool underWay = false;  // the keeper works on it now
    sqlite3* db = nullptr;  // the keeper's session of the file
    Clock::time_point lastCommit;
};

class Keeper {
public:
    static Keeper& instance() {
        // Outlives every session, those a pool closes as the process exits too.
        static auto* keeper = new Keeper;
        return *keeper;
    }

    void committed(const std::string& file, int pages) {
        bool due = false;
        {
            std::lock_guard lock(mutex_);
            FileLog& log = files_[file];
            log.pages = pages;
            log.lastCommit = Clock::now();
            // The clients' new reads wait from the commit that passed the bound on, not from the
            // keeper's first try to start the log over: reads let in while it copies a long log
            // would overlap the ones before and keep it from starting over.
            if (pages >= kBoundPages) log.waiting = true;
            if (pages >= kHoldPages && !log.writersWait) {
                log.writersWait = true;
                log.heldSince = log.lastCommit;
            }
            due = pages - log.copiedAt >= kPassivePages || pages >= kBoundPages;
            if (due && !thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        if (due) work_.notify_one();
    }

    void diskFull(const std::string& file) { committed(file, kBoundPages); }

    bool admitted(const std::string& file, Clock::time_point until) {
        std::unique_lock lock(mutex_);
        const auto waiting = [&] {
            const auto found = files_.find(file);
            return found != files_.end() && found->second.waiting;
        };
        while (waiting() && Clock::now() < until) restarted_.wait_until(lock, until);
        return !waiting();
    }

    bool writeAdmitted(const std::string& file, Clock::time_point until) {
        std::unique_lock lock(mutex_);
        const auto held = [&] {
            const auto found = files_.find(file);
            return found != files_.end() && found->second.writersWait;
        };
        while (held() && Clock::now() < until) restarted_.wait_until(lock, until);
        return !held();
    }

    const std::atomic<bool>& readsStopped(const std::string& file) {
        std::lock_guard lock(mutex_);
        return files_[file].readsStopped;
    }

    const std::atomic<bool>& roomShort(const std::string& file) {
        std::lock_guard lock(mutex_);
        return files_[file].roomShort;
    }

    bool waitingForReads(const std::string& file) {
        std::lock_guard lock(mutex_);
        const auto found = files_.find(file);
        return found != files_.end() && found->second.waiting;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            std::vector<std::string> due;
            bool anyWaiting = false, anyHeld = false;
            const auto now = Clock::now();
            for (auto& [file, log] : files_) {
                anyWaiting = anyWaiting || log.waiting;
                anyHeld = anyHeld || log.writersWait;
                if (log.waiting || log.pages - log.copiedAt >= kPassivePages || log.pages >= kBoundPages) {
                    due.push_back(file);
                } else if (log.db != nullptr && now - log.lastCommit > kIdleClose) {
                    sqlite3_close_v2(log.db);
                    log.db = nullptr;
                }
            }
            if (due.empty()) {
                work_.wait_for(lock, kIdleClose);
                continue;
            }
            for (const std::string& file : due) keep(lock, file);
            if (anyHeld) work_.wait_for(lock, kRestartEveryHeld);
            else if (anyWaiting) work_.wait_for(lock, kRestartEvery);
        }
    }

    // Copies the file's log into it, and past its bound starts it over; called with the lock held,
    // which it lets go while it works.
    void keep(std::unique_lock<std::mutex>& lock, const std::string& file) {
        FileLog& log = files_[file];
        if (log.underWay) return;
        log.underWay = true;
        const bool restart = log.waiting || log.pages >= kBoundPages;
        sqlite3* db = log.db;
        lock.unlock();
        // A session knows the file's log only once it has read the file.
        if (db == nullptr &&
            (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
             sqlite3_exec(db, "select count(*) from sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        int logPages = -1;
        bool restarted = false;
        if (db != nullptr) {
            // The most of the log is copied first without holding up anyone.
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logPages, nullptr);
            if (restart) {
                Clock::time_point started;
                sqlite3_busy_handler(db, retryBriefly, &started);
                restarted = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
                sqlite3_busy_handler(db, nullptr, nullptr);
            }
        }
        lock.lock();
        log.db = db;
        log.underWay = false;
        if (db == nullptr) {  // the file is gone or unreadable: nothing to keep, nobody to hold up
            log.waiting = false;
            log.writersWait = false;
            log.readsStopped = false;
            log.copiedAt = log.pages;
        } else if (restarted) {
            log.waiting = false;
            log.writersWait = false;
            log.readsStopped = false;
            log.pages = log.copiedAt = 0;
        } else {
            log.waiting = restart;
            if (log.writersWait && Clock::now() - log.heldSince >= SqliteLogKeeper::kStopReadsAfter)
                log.readsStopped = true;
            log.copiedAt = logPages >= 0 ? logPages : log.pages;
        }
        const std::uint64_t logBytes = static_cast<std::uint64_t>(std::max(log.pages, 0)) * kPageBytes;
        log.roomShort = log.waiting && disk::freeBytes(file) < std::max(kLeastRoom, logBytes / 4);
        if (!log.waiting || !log.writersWait) restarted_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable work_;       // with mutex_: a log to look after
    std::condition_variable restarted_;  // with mutex_: a log stopped waiting for the reads
    std::unordered_map<std::string, FileLog> files_;
    std::thread thread_;
};

}  // namespace

void SqliteLogKeeper::committed(const std::string& file, int pages) { Keeper::instance().committed(file, pages); }

void SqliteLogKeeper::diskFull(const std::string& file) { Keeper::instance().diskFull(file); }

bool SqliteLogKeeper::admitted(const std::string& file, std::chrono::steady_clock::time_point until) {
    return Keeper::instance().admitted(file, until);
}

bool SqliteLogKeeper::waitingForReads(const std::string& file) { return Keeper::instance().waitingForReads(file); }

bool SqliteLogKeeper::writeAdmitted(const std::string& file, std::chrono::steady_clock::time_point until) {
    return Keeper::instance().writeAdmitted(file, until);
}

const std::atomic<bool>& SqliteLogKeeper::readsStopped(const std::string& file) {
    return Keeper::instance().readsStopped(file);
}

const std::atomic<bool>& SqliteLogKeeper::roomShort(const std::string& file) { return Keeper::instance().roomShort(file); }

}  // namespace orvex::ado
