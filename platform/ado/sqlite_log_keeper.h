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
// own reads never wait for it: they are short.
//
// Those reads alone do not hold the log to its bound: the writes go on meanwhile, and on a slow or
// busy machine the start-over, which needs a moment with no write and no read begun before, can
// come late. So once the log is twice its bound (kLogHoldBytes) every new write waits before it
// begins (writeAdmitted), never between its commit and its answer, until the log has started
// over: the log never grows much past twice its bound, whatever the machine's speed. The reads
// the log waits for are the clients' (their new ones wait); should writes have waited
// kStopReadsAfter, the clients' statements still running stop (readsStopped), so that no save
// waits for an operator's long query until its call gives up.
class SqliteLogKeeper {
public:
    // The bound the log is kept near, and the same in pages of the usual size (4 KiB).
    static constexpr std::size_t kLogBoundBytes = std::size_t{16} << 20;
    // The length past which a new write waits for the log to start over, and how long writes wait
    // before the clients' statements still running are stopped.
    static constexpr std::size_t kLogHoldBytes = 2 * kLogBoundBytes;
    static constexpr std::chrono::seconds kStopReadsAfter{5};

    // After a commit of a session of `file`: the log now holds `pages` pages. Never waits.
    static void committed(const std::string& file, int pages);
    // Whether a client's statement on `file` may begin its reads now: false while the log is past
    // its bound and waits for the reads begun before to end. Waits for that, until `until` at most.
    static bool admitted(const std::string& file, std::chrono::steady_clock::time_point until);
    // Whether a write on `file` may begin now: false while the log is past kLogHoldBytes and waits
    // to start over. Waits for that, until `until` at most. Called outside every transaction of the
    // caller's (a snapshot it held would keep the log from starting over).
    static bool writeAdmitted(const std::string& file, std::chrono::steady_clock::time_point until);
    // Set once writes on `file` have waited kStopReadsAfter for its log to start over: the clients'
    // statements then stop (they are the long reads the log waits for). Lives as long as the process.
    static const std::atomic<bool>& readsStopped(const std::string& file);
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

// What a client's query, and a command, stopped while writes wait for the log to start over are told
// (a query changed nothing).
inline constexpr const char* kClientQueryStoppedForLog =
    "查询已中止：数据库日志已达 32 MB，保存须等正在进行的查询结束后才能整理日志，请稍后再试";
inline constexpr const char* kClientCommandStoppedForLog =
    "命令已中止：数据库日志已达 32 MB，保存须等正在进行的查询结束后才能整理日志；所做的修改没有保存，请稍后再试";

// What a write that waited for the log to start over until its call's wait ran out is told.
inline constexpr const char* kWriteWaitedForLog =
    "数据库正忙：数据库文件的日志已达 32 MB，须等此前开始的查询结束后整理，";

// What a client's query, and a command, stopped for want of room on the disk are told (a query
// changed nothing).
inline constexpr const char* kClientQueryStoppedForRoom =
    "查询已中止：数据库文件所在的磁盘空间将满，须等正在进行的查询结束后才能整理数据库日志、腾出空间，请稍后再试";
inline constexpr const char* kClientCommandStoppedForRoom =
    "命令已中止：数据库文件所在的磁盘空间将满，须等正在进行的查询结束后才能整理数据库日志、腾出空间；所做的修改没有保存，请稍后再试";

}  // namespace orvex::ado
