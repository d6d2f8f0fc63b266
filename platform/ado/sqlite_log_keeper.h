#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

// The upkeep of an SQLite file's write-ahead log, off every caller's path. Internal to
// platform/ado.
namespace orvex::ado {

// Keeps each SQLite file's write-ahead log near kLogBoundBytes, on a thread of its own with a
// session of its own, so that a commit's answer never waits for the log to be copied into the
// file: a commit only tells the log's new length (committed()).
//
// SQLite copies the log into the file (a checkpoint) only up to what the oldest read still
// needs, and starts the log over only once no read needs it at all; reads that overlap one
// another (operators' long queries one after the other) would keep it from ever starting over,
// and the log would grow without bound. So once the log passes its bound, the clients' own
// statements that would begin a read wait (admitted() says whether one may begin) until the
// reads begun before have ended and the log has started over, cut back to nothing. The server's
// own reads and writes never wait for it: they are short, and a save is never held up by the log.
class SqliteLogKeeper {
public:
    // The bound the log is kept near, and the same in pages of the usual size (4 KiB).
    static constexpr std::size_t kLogBoundBytes = std::size_t{16} << 20;

    // After a commit of a session of `file`: the log now holds `pages` pages. Never waits.
    static void committed(const std::string& file, int pages);
    // Whether a client's statement on `file` may begin its reads now: false while the log is past
    // its bound and waits for the reads begun before to end. Waits for that, until `until` at most.
    static bool admitted(const std::string& file, std::chrono::steady_clock::time_point until);
    // After a write of `file` met a full disk: the log is started over as soon as it may be, which
    // gives the disk back the room it held.
    static void diskFull(const std::string& file);
    // Whether the log of `file` waits now for the reads begun before it passed its bound.
    static bool waitingForReads(const std::string& file);
    // Set while the log waits for those reads and the disk has little room left beside it: the
    // clients' statements then stop, so that the log can start over before the disk is full (and
    // a full disk cannot keep it from being copied into the file). Lives as long as the process.
    static const std::atomic<bool>& roomShort(const std::string& file);
};

// What a client's statement stopped for want of room on the disk is told.
inline constexpr const char* kClientStoppedForRoom =
    "查询或命令已中止：数据库文件所在的磁盘空间将满，须等正在进行的查询结束后才能整理数据库日志、腾出空间；所做的修改没有保存，请稍后再试";

}  // namespace orvex::ado
