#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/export.h"

namespace orvex::ado {

// What a query text of a client's own may cost the server: its time and the size of its answer.
struct ClientQueryBounds {
    std::chrono::milliseconds timeout{30'000};
    std::size_t maxRows = 1'000'000;
    std::size_t maxBytes = std::size_t{256} << 20;
};

// The messages of a client query that overstepped its bounds; the database refusal of a setting
// change names what was refused.
inline constexpr const char* kClientQueryTimedOut = "查询超时：查询超过了服务器允许的时间，已被取消";
inline constexpr const char* kClientQueryCancelled = "查询已取消：调用方已不再等待";
inline constexpr const char* kClientQueryTooLarge = "查询结果超过了服务器允许的大小";
inline constexpr const char* kClientSettingRefused = "查询中不允许更改会话设置、附加数据库或加载扩展";

// While one exists on a thread, a statement that thread runs for a client is cancelled in the
// database as soon as `abandoned` says the caller no longer waits (its client went away or its
// deadline passed). Scopes nest; the innermost counts. Not copyable.
class ORVEX_EXPORT CallWatch {
public:
    explicit CallWatch(std::function<bool()> abandoned);
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // True when the thread's current call is abandoned; false outside every scope.
    static bool currentAbandoned();

private:
    std::function<bool()> abandoned_;
    CallWatch* outer_;
};

}  // namespace orvex::ado
