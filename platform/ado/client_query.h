#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/export.h"

namespace orvex::ado {

// What a query text of a client's own may cost the server: its time and the size of its answer.
struct ClientQueryBounds {
    std::chrono::milliseconds timeout{30'000};
    std::size_t maxRows = 1'000'000;
    std::size_t maxBytes = std::size_t{256} << 20;
    // The database's temporary files of one statement (a sort or grouping past its memory).
    std::size_t maxTempBytes = std::size_t{1024} << 20;
};

// The longest text of a client's own query or command. Reading a statement takes memory some tens
// of times its text in the database's parser (an IN list of millions of keys, each a node of its
// tree and steps of its program), before any deadline can stop it: the text is bounded first.
inline constexpr std::size_t kClientTextBytes = std::size_t{4} << 20;
// A text past it; followed by its length.
inline constexpr const char* kClientTextTooLong = "SQL语句太长：服务器至多接受 4 MB 的语句，这条语句有 ";

// The messages of a client query that overstepped its bounds; the database refusal of a setting
// change names what was refused.
inline constexpr const char* kClientQueryTimedOut = "查询超时：查询超过了服务器允许的时间，已被取消";
inline constexpr const char* kClientQueryCancelled = "查询已取消：调用方已不再等待";
inline constexpr const char* kClientQueryTooLarge = "查询结果超过了服务器允许的大小";
inline constexpr const char* kClientSettingRefused = "查询中不允许更改会话设置、附加数据库或加载扩展";
inline constexpr const char* kClientQueryNotAQuery =
    "这条语句不返回数据，不能作为查询运行：查询只运行 SELECT 等返回数据的语句，LISTEN、DECLARE、PREPARE、DO 等命令请不要在查询中使用";
// The same for a command text of the administrator's (Dbaccess): its time counts to the end of its
// transaction, and the rows its selects give are counted and dropped.
inline constexpr const char* kClientCommandTimedOut = "命令超时：命令超过了服务器允许的时间，已被取消，所做的修改没有保存";
inline constexpr const char* kClientCommandCancelled = "命令已取消：调用方已不再等待，所做的修改没有保存";
inline constexpr const char* kClientCommandTooLarge = "命令中查询的结果超过了服务器允许的大小，命令已被取消，所做的修改没有保存";
// An SQLite command that read, then met another session's write at its own first write, is run
// again holding the file's write lock from its start, for at most 5 seconds (other writes wait 10
// for it), and no longer once another user's write has waited 2 seconds for it; one that takes
// longer is stopped with this.
inline constexpr const char* kClientCommandHeldTooLong =
    "命令已取消：命令读取期间其他用户写入了数据，命令重新执行时须独占数据库文件，但没有在其他用户的写入须轮到之前完成（独占至多 5 "
    "秒，其他用户的写入等待 2 秒后优先），所做的修改没有保存。请缩小命令读取的范围，或把读取和写入分成两条命令";
// One value (a text or a blob) larger than the answer may be, refused while it is built; followed
// by the bound.
inline constexpr const char* kClientQueryValueTooLarge = "查询中的一个值超过了服务器允许的大小，查询已被取消";
inline constexpr const char* kClientCommandValueTooLarge =
    "命令中的一个值超过了服务器允许的大小，命令已被取消，所做的修改没有保存";
// A write whose caller gave up before it was committed: it is undone rather than kept unacknowledged.
inline constexpr const char* kCallerGaveUp = "调用已取消：调用方已不再等待，所做的修改没有保存";
// A statement whose temporary files (a sort or grouping past its memory) grew past the bound;
// followed by the bound.
inline constexpr const char* kClientQueryTempTooLarge =
    "查询使用的临时文件超过了服务器允许的大小，已被取消，请缩小查询的范围或减少排序、分组的数据";
inline constexpr const char* kClientCommandTempTooLarge =
    "命令使用的临时文件超过了服务器允许的大小，已被取消，所做的修改没有保存，请缩小命令的范围";
// The bound as those texts end: "（每条语句至多 1024 MB）".
inline std::string tempBoundText(std::size_t bytes) {
    return "（每条语句至多 " + std::to_string(bytes >> 20) + " MB）";
}
// A write whose caller's deadline came so near before it was committed that the answer of a
// commit could no longer reach the caller in time: it is undone, and the caller told so.
inline constexpr const char* kCallerDeadlineNear =
    "调用已取消：调用方等待的时限将到，来不及保存修改并答复，所做的修改没有保存，请稍后再试";
inline constexpr const char* kClientAnswersFull = "服务器上的查询结果已达上限：正在读取和等待发送的查询结果合计超过了服务器允许的";

// While one exists on a thread, a statement that thread runs for a client is cancelled in the
// database as soon as `abandoned` says the caller no longer waits (its client went away or its
// deadline passed). `answerBy` is the last moment the call's answer may leave and still reach its
// caller before the caller's deadline: a write of the call is committed only before it, so that a
// caller whose deadline passes is never told a write failed that was kept. Scopes nest; the
// innermost counts. Not copyable.
class ORVEX_EXPORT CallWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit CallWatch(std::function<bool()> abandoned, Clock::time_point answerBy = Clock::time_point::max());
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // True when the thread's current call is abandoned; false outside every scope.
    static bool currentAbandoned();
    // Why a write of the thread's current call may not be committed now: its caller gave up
    // (kCallerGaveUp) or will have given up before the answer of a commit could reach it
    // (kCallerDeadlineNear); nullptr when it may, and outside every scope.
    static const char* currentCommitRefusal();
    // The last moment the thread's current call may answer (see answerBy); the far future outside
    // every scope.
    static Clock::time_point currentAnswerBy();

private:
    std::function<bool()> abandoned_;
    Clock::time_point answerBy_;
    CallWatch* outer_;
};

// What a server object tells the host about the call under way on this thread: that its caller
// showed a live session or made one by logging in. The host then trusts the client with calls as
// large as its bounds allow; before that, a call may decode to a small multiple of its message
// only.
ORVEX_EXPORT void markCallerSignedIn();
// Whether the thread's call was marked since the last time this was asked; clears the mark.
ORVEX_EXPORT bool takeCallerSignedIn();

// The bytes of clients' query answers the process holds at once, when it is bounded (the host
// bounds it; in a client's own process nothing does). A call's answers count from the first row
// its query reads until the call lets them go: the host keeps them counted until the answer has
// left for the client. What is counted is what the process really holds: an answer is held in
// kAnswerCopies copies at its peak, so each byte read counts that many times. A query that finds the bound reached waits for room, then fails with
// kClientAnswersFull; it fails at once when no call holding answers could give any back (each
// is itself waiting for room, or it is alone and the answer can never fit). Thread-safe.
class ORVEX_EXPORT AnswerBudget {
public:
    // The copies of an answer a process serving it holds at once: the rows as read beside the
    // answer's wire form while that is made, then the wire form beside the transport's own copy
    // of it while that is sent.
    static constexpr std::size_t kAnswerCopies = 2;

    // At most `bytes` at once (0: no bound); a query waits up to `wait` for room.
    static void setBound(std::size_t bytes, std::chrono::milliseconds wait);
    static std::size_t used();
    // Whether a query waits for room now.
    static bool someoneWaits();

    class CallShare;
    // Bytes handed over by a call, given back when this goes. Movable, not copyable.
    class Held {
    public:
        Held() = default;
        Held(Held&& other) noexcept;
        Held& operator=(Held&& other) noexcept;
        Held(const Held&) = delete;
        ~Held();

    private:
        friend class CallShare;
        explicit Held(std::size_t bytes) : bytes_(bytes) {}
        std::size_t bytes_ = 0;
    };

    // The answers of the call under way on this thread, for its lifetime; given back when it
    // goes unless handed over. The innermost share of a thread counts. Not copyable.
    class CallShare {
    public:
        CallShare();
        ~CallShare();
        CallShare(const CallShare&) = delete;
        CallShare& operator=(const CallShare&) = delete;
        std::size_t bytes() const { return bytes_; }
        // Counts bytes of an answer already built, without waiting, beyond the bound if need be.
        void add(std::size_t bytes);
        Held handOver();

    private:
        friend class AnswerBudget;
        std::size_t bytes_ = 0;
        CallShare* outer_;
    };

    // Counts bytes of the answer the thread's call is reading, kAnswerCopies times (nothing
    // outside a call share); waits for room (up to the bound's wait, and no longer than the call
    // may still wait: CallWaits), throws AdoError(kClientAnswersFull ...) when none comes,
    // kClientQueryTimedOut when the statement's deadline passes first, and kClientQueryCancelled
    // as soon as the call's caller is gone (CallWatch).
    static void take(std::size_t bytes,
                     std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
};

}  // namespace orvex::ado
