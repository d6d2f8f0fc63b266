// Pooled sessions after a fault of the database: a session that failed for a reason outside the
// call is not handed out again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"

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
