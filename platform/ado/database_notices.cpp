/*
 * Holds the process-wide sinks as atomics, so a setter and a caller on different threads need no
 * lock. Only the set of subjects already warned about sits behind a mutex, and passWarning calls
 * its sink after that lock is released.
 */
#include "platform/ado/database_notices.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "platform/codepage.h"

namespace orvex::ado {
namespace {

std::atomic<NoticeSink> sink{nullptr};
std::atomic<WarningSink> warningSink{nullptr};
std::atomic<FailureSink> failureSink{nullptr};
std::mutex warnedMutex;
// std::less<> lets find() take the string_view subject without building a std::string; emplace
// copies it in.
std::set<std::string, std::less<>> warned;

}  // namespace

void setNoticeSink(NoticeSink given) { sink.store(given); }

void passNotice(std::string_view severity, std::string_view text) {
    if (NoticeSink current = sink.load()) current(severity, codepage::utf8Prefix(text, kNoticeBytes));
}

void setFailureSink(FailureSink given) { failureSink.store(given); }

bool passFailure(std::string_view kind, std::string_view text) {
    FailureSink current = failureSink.load();
    if (current == nullptr) return false;
    current(kind, text);
    return true;
}

void setWarningSink(WarningSink given) { warningSink.store(given); }

void passWarning(std::string_view subject, bool sound, std::string_view text) {
    {
        std::lock_guard<std::mutex> lock(warnedMutex);
        const auto found = warned.find(subject);
        // A sound subject is forgotten, so its next warning is handed on again; nothing goes to
        // the sink.
        if (sound) {
            if (found != warned.end()) warned.erase(found);
            return;
        }
        if (found != warned.end()) return;
        warned.emplace(subject);
    }
    // The subject is marked before the sink is looked at, so a warning met while no sink is set is
    // not given to a sink set later.
    if (WarningSink current = warningSink.load()) current(text);
}

}  // namespace orvex::ado
