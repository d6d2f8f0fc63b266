// The host's log as a client's texts reach it: each line cut, floods counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/host_log.h"

namespace {

// What the log wrote to standard error while `write` ran.
template <typename Write>
std::string logged(Write write) {
    char path[] = "/tmp/orvex-host-log-XXXXXX";
    const int file = mkstemp(path);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    write();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

TEST(HostLog, ALongLineIsCutAtACharacterAndSaysHowMuchWasLeftOut) {
    struct Case {
        const char* what;
        std::string line;
        std::string kept;  // the end of what is written before the cut, or the whole line
        std::string more;  // what the cut says
    };
    const std::string ascii(kLogLineBytes - 1, 'a');
    const Case cases[] = {
        {"short", "短的一行", "短的一行\n", ""},
        {"exactly the limit", std::string(kLogLineBytes, 'b'), std::string(kLogLineBytes, 'b') + "\n", ""},
        {"a megabyte", std::string(1'000'000, 'c'), std::string(kLogLineBytes, 'c') + "...",
         " (" + std::to_string(1'000'000 - kLogLineBytes) + " bytes more)\n"},
        // The limit falls inside the three bytes of 界: the whole character goes.
        {"a character at the limit", ascii + "界" + std::string(10, 'd'), ascii + "...",
         " (" + std::to_string(3 + 10) + " bytes more)\n"},
    };
    for (const Case& c : cases) {
        const std::string out = logged([&] { hostLog(c.line); });
        const std::string line = out.substr(out.find("orvex-host: ") + 12);
        EXPECT_EQ(line, c.kept + c.more) << c.what;
    }
}

TEST(HostLog, NoticesOfTheDatabaseAreCountedPastAFewAMinute) {
    const std::string out = logged([] {
        for (int i = 0; i < 1000; ++i) hostLogDatabaseNotice("NOTICE", std::string(kLogLineBytes * 4, 'e'));
        hostLogFlushRepeats(true);
    });
    EXPECT_LT(out.size(), 20 * (kLogLineBytes + 100));
    EXPECT_NE(out.find("database notice: eee"), std::string::npos);
    EXPECT_NE(out.find("database notice: 990 more like it in the last minute"), std::string::npos) << out.substr(out.size() - 300);
}

}  // namespace
