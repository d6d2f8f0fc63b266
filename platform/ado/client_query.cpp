#include "platform/ado/client_query.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/ado/ado_error.h"
#include "platform/ado/call_waits.h"

namespace orvex::ado {
namespace {

thread_local CallWatch* current = nullptr;
thread_local bool callerSignedIn = false;
thread_local AnswerBudget::CallShare* currentShare = nullptr;
// How often a query waiting for room looks whether its caller still waits.
constexpr auto kCallerLookEvery = std::chrono::milliseconds(50);

// The process's answers: how many bytes are held, and who could give some back.
struct Answers {
    std::mutex mutex;
    std::condition_variable freed;  // with mutex
    std::size_t bound = 0;          // 0: none; Guarded by mutex
    std::chrono::milliseconds wait{0};
    std::size_t used = 0;
    std::size_t sharesHolding = 0;  // call shares holding bytes
    std::size_t sharesWaiting = 0;  // of those, waiting for room
    std::size_t held = 0;           // handed-over answers holding bytes
    std::size_t waiting = 0;        // queries waiting for room
};

Answers& answers() {
    static Answers state;
    return state;
}

void giveBack(std::size_t bytes, bool share) {
    if (bytes == 0) return;
    Answers& a = answers();
    {
        std::lock_guard lock(a.mutex);
        a.used -= bytes;
        --(share ? a.sharesHolding : a.held);
    }
    a.freed.notify_all();
}

}  // namespace

CallWatch::CallWatch(std::function<bool()> abandoned, Clock::time_point answerBy)
    : abandoned_(std::move(abandoned)), answerBy_(answerBy), outer_(current) {
    current = this;
}

CallWatch::~CallWatch() { current = outer_; }

bool CallWatch::currentAbandoned() { return current != nullptr && current->abandoned_ && current->abandoned_(); }

const char* CallWatch::currentCommitRefusal() {
    if (currentAbandoned()) return kCallerGaveUp;
    if (current != nullptr && Clock::now() >= current->answerBy_) return kCallerDeadlineNear;
    return nullptr;
}

CallWatch::Clock::time_point CallWatch::currentAnswerBy() {
    return current != nullptr ? current->answerBy_ : Clock::time_point::max();
}

void markCallerSignedIn() { callerSignedIn = true; }

bool takeCallerSignedIn() { return std::exchange(callerSignedIn, false); }

void AnswerBudget::setBound(std::size_t bytes, std::chrono::milliseconds wait) {
    Answers& a = answers();
    {
        std::lock_guard lock(a.mutex);
        a.bound = bytes;
        a.wait = wait;
    }
    a.freed.notify_all();
}

bool AnswerBudget::someoneWaits() {
    std::lock_guard lock(answers().mutex);
    return answers().waiting > 0;
}

std::size_t AnswerBudget::used() {
    std::lock_guard lock(answers().mutex);
    return answers().used;
}

AnswerBudget::Held::Held(Held&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}

AnswerBudget::Held& AnswerBudget::Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        giveBack(bytes_, false);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

AnswerBudget::Held::~Held() { giveBack(bytes_, false); }

AnswerBudget::CallShare::CallShare() : outer_(currentShare) { currentShare = this; }

AnswerBudget::CallShare::~CallShare() {
    currentShare = outer_;
    giveBack(bytes_, true);
}

void AnswerBudget::CallShare::add(std::size_t bytes) {
    if (bytes == 0) return;
    Answers& a = answers();
    std::lock_guard lock(a.mutex);
    if (bytes_ == 0) ++a.sharesHolding;
    bytes_ += bytes;
    a.used += bytes;
}

AnswerBudget::Held AnswerBudget::CallShare::handOver() {
    Answers& a = answers();
    std::lock_guard lock(a.mutex);
    if (bytes_ == 0) return Held();
    --a.sharesHolding;
    ++a.held;
    return Held(std::exchange(bytes_, 0));
}

void AnswerBudget::take(std::size_t readBytes, std::chrono::steady_clock::time_point deadline) {
    CallShare* share = currentShare;
    if (share == nullptr || readBytes == 0) return;
    const std::size_t bytes = readBytes * kAnswerCopies;
    Answers& a = answers();
    std::unique_lock lock(a.mutex);
    std::optional<CallWait> wait;  // from the first time there is no room
    const bool holding = share->bytes_ > 0;
    if (holding) ++a.sharesWaiting;
    // A query that holds nothing yet lets those holding part of their answer finish first, so that
    // a crowd of large answers is served a few at a time instead of each holding a piece.
    const auto mayGo = [&] { return (a.bound == 0 || a.used + bytes <= a.bound) && (holding || a.sharesWaiting == 0); };
    const auto refuse = [&](const std::string& why) {
        if (holding) --a.sharesWaiting;
        if (wait) --a.waiting;
        throw AdoError::told(why);
    };
    // An answer the bound could not hold were every other given back is refused at once, for its size.
    if (a.bound != 0 && share->bytes_ + bytes > a.bound)
        refuse(std::string(kClientQueryTooLarge) + "：服务器上同时读取和等待发送的查询结果至多 " + std::to_string(a.bound >> 20) +
               " MB（每个结果在服务器上占 " + std::to_string(kAnswerCopies) + " 份），这个结果放不下，请缩小查询范围");
    for (;;) {
        if (mayGo()) break;
        // Those who could give bytes back: answers on their way out and queries still reading.
        const std::size_t givers = a.held + a.sharesHolding - a.sharesWaiting;
        const bool room = a.bound == 0 || a.used + bytes <= a.bound;
        if (!wait) {
            wait.emplace(a.wait);
            ++a.waiting;
        }
        // The caller is looked for now and then: a caller gone ends the wait at once.
        const auto until = std::min({wait->until(), deadline, std::chrono::steady_clock::now() + kCallerLookEvery});
        const bool woken = (!room && givers == 0) || a.freed.wait_until(lock, until) == std::cv_status::no_timeout;
        if (mayGo()) break;
        const auto now = std::chrono::steady_clock::now();
        if ((!room && givers == 0) || (!woken && now >= wait->until() && now < deadline))
            refuse(std::string(kClientAnswersFull) + " " + std::to_string(a.bound >> 20) + " MB，本次调用等待了 " +
                   wait->waitedSeconds() + " 秒仍未轮到，请稍后再试或缩小查询范围");
        if (now >= deadline) refuse(kClientQueryTimedOut);
        if (CallWatch::currentAbandoned()) refuse(kClientQueryCancelled);
    }
    if (holding) --a.sharesWaiting;
    if (wait) --a.waiting;
    if (share->bytes_ == 0) ++a.sharesHolding;
    share->bytes_ += bytes;
    a.used += bytes;
}

}  // namespace orvex::ado
