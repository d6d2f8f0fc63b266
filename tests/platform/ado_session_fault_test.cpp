// Pooled sessions after a fault of the database: a session that failed for a reason outside the
// call is not handed out again.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/receive_limit.h"

using namespace orvex::ado;

namespace {

// Writes one row; false, with the message printed, when the database refuses.
bool writeRow(const std::string& connectionString) {
    try {
        Connection connection(connectionString);
        connection.open();
        connection.executeRaw("insert into t values(1)");
        return true;
    } catch (const AdoError& e) {
        std::fprintf(stderr, "write refused: %s\n", e.what());
        return false;
    }
}

// The scenario in a child process that, run by root, drops to an ordinary user: root writes a
// file whatever its mode says.
int readOnlyFileThenWritableAgain() {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    char pattern[] = "/tmp/orvex-ro-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 11;
    const std::filesystem::path file = std::filesystem::path(pattern) / "test.db";
    std::fclose(std::fopen(file.c_str(), "w"));
    const std::string connectionString = "Provider=SQLite;Data Source=" + file.string();
    // A session that stays open throughout keeps the file's journal files as they were made.
    Connection keeper(connectionString);
    keeper.open();
    keeper.executeRaw("create table t(a integer)");
    ::chmod(file.c_str(), 0444);
    if (writeRow(connectionString)) return 12;  // the file is read-only: refused, rightly
    ::chmod(file.c_str(), 0644);
    if (!writeRow(connectionString)) return 13;  // writable again: the next session writes
    if (!writeRow(connectionString)) return 14;
    keeper.close();
    std::filesystem::remove_all(pattern);
    return 0;
}

TEST(AdoSessionFault, ASqliteSessionThatMetAReadOnlyFileIsNotReused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(readOnlyFileThenWritableAgain()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// A client's statement on PostgreSQL the process cannot watch (no descriptor left to watch its
// session with) is not sent: it is refused saying why, where it would otherwise run without its
// time and size bounds; with descriptors again it runs.
int unwatchedStatementsThenWatchedAgain(const std::string& server) {
    Connection connection(server);
    connection.open();
    const ClientQueryBounds bounds;
    rlimit kept{};
    if (::getrlimit(RLIMIT_NOFILE, &kept) != 0) return 10;
    const int lowestFree = ::dup(0);
    if (lowestFree < 0) return 11;
    ::close(lowestFree);
    rlimit none = kept;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) return 12;
    int refused = 0;
    for (const bool command : {false, true}) {
        try {
            if (command) connection.clientCommand("select 1 as one", bounds);
            else connection.clientQuery("select 1 as one", bounds);
        } catch (const AdoError& e) {
            if (std::string(e.what()).starts_with(kStatementUnwatched)) ++refused;
            else std::fprintf(stderr, "refused otherwise: %s\n", e.what());
        }
    }
    ::setrlimit(RLIMIT_NOFILE, &kept);
    if (refused != 2) return 13;
    Connection again(server);
    again.open();
    if (again.clientQuery("select 1 as one", bounds)->recordCount() != 1) return 14;
    return 0;
}

TEST(AdoSessionFault, APostgresStatementTheProcessCannotWatchIsRefusedNotRunUnbounded) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(unwatchedStatementsThenWatchedAgain(server)), ::testing::ExitedWithCode(0), "");
}
