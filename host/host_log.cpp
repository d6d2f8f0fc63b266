/*
 * Writes timestamped, length-capped lines to stderr, and rate-limits each kind of repeated event
 * within a one-minute window. In each window the first ten lines of a kind are written and the
 * rest only counted. The count appears as one summary line when that kind's window is renewed by a
 * later event or flushed by hostLogFlushRepeats. Once 64 kinds are held, new kinds share one
 * entry.
 */
#include "host/host_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/codepage.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindow = std::chrono::minutes(1);
// Lines of one kind written in full each minute: a few events read as they happened, a flood
// as a count.
constexpr unsigned kFullLinesPerWindow = 10;
// A flood of kinds (there should be a handful) is counted under one.
constexpr std::size_t kMaxKinds = 64;

struct Repeats {
    Clock::time_point windowStart;
    unsigned written = 0;
    unsigned long suppressed = 0;
};

std::mutex repeatMutex;
std::map<std::string, Repeats> repeats;  // Guarded by repeatMutex

void writeSummary(const std::string& kind, const Repeats& entry) {
    if (entry.suppressed == 0) return;
    hostLog(kind + ": " + std::to_string(entry.suppressed) + " more like it in the last minute");
}

}  // namespace

void hostLog(const std::string& line) {
    static std::mutex mutex;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string_view kept = orvex::codepage::utf8Prefix(line, kLogLineBytes);
    // cut is how many bytes were left off; when it is nonzero the written line ends with "..." and
    // that count.
    const std::size_t cut = line.size() - kept.size();
    // The lock covers only the write, so lines from several threads never interleave while
    // stamping and cutting stay outside it.
    std::lock_guard lock(mutex);
    if (cut == 0) {
        std::fprintf(stderr, "%s orvex-host: %s\n", stamp, line.c_str());
    } else {
        std::fprintf(stderr, "%s orvex-host: %.*s... (%zu bytes more)\n", stamp, static_cast<int>(kept.size()),
                     kept.data(), cut);
    }
    std::fflush(stderr);
}

void hostLogRepeated(const std::string& givenKind, const std::string& line) {
    const auto now = Clock::now();
    std::lock_guard lock(repeatMutex);
    // A known kind keeps its own entry even when the table is full; only a new, 65th kind is
    // folded into "other events".
    const std::string kind = repeats.size() >= kMaxKinds && !repeats.count(givenKind) ? "other events" : givenKind;
    auto [found, added] = repeats.try_emplace(kind);
    Repeats& entry = found->second;
    // writeSummary goes through hostLog, which takes its own mutex rather than repeatMutex, so
    // calling it here under the lock does not deadlock.
    if (added || now - entry.windowStart >= kWindow) {
        writeSummary(kind, entry);
        entry = {now, 0, 0};
    }
    // With ten lines already written this window, the eleventh and later are only counted.
    if (entry.written == kFullLinesPerWindow) {
        ++entry.suppressed;
        return;
    }
    ++entry.written;
    hostLog(line);
}

void hostLogDatabaseNotice(std::string_view severity, std::string_view text) {
    // The text is not the kind: a client chooses it.
    hostLogRepeated("database notice", "database " + orvex::codepage::asciiLower(severity) + ": " + std::string(text));
}

void hostLogFlushRepeats(bool all) {
    const auto now = Clock::now();
    std::lock_guard lock(repeatMutex);
    for (auto it = repeats.begin(); it != repeats.end();) {
        if (all || now - it->second.windowStart >= kWindow) {
            writeSummary(it->first, it->second);
            // The entry is erased rather than reset, so the kind's next event starts a fresh
            // window as a newly added entry.
            it = repeats.erase(it);
        } else {
            ++it;
        }
    }
}
