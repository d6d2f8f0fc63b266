// Stopping every statement of the process, as the host does at shutdown: a query without end is
// stopped in the database on SQLite and on PostgreSQL (ORVEX_TEST_PG; that half is skipped without
// it), and no statement starts afterwards. The stop cannot be undone, so this is a program of its
// own with one test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/statement_stop.h"

using orvex::ado::AdoError;
using orvex::ado::Connection;

namespace {

const char* const kEndless = "with recursive r(n) as (select 1 union all select n+1 from r) select count(*) from r";

TEST(StatementStop, StopsQueriesWithoutEndOnEitherDatabaseAndStartsNoMore) {
    char pattern[] = "/tmp/orvex-stop-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    std::vector<std::string> databases{"Provider=SQLite;Data Source=" + (folder / "stop.db").string()};
    std::fclose(std::fopen((folder / "stop.db").c_str(), "w"));
    if (const char* server = std::getenv("ORVEX_TEST_PG"); server && *server) databases.push_back(server);

    std::vector<std::future<std::string>> running;
    for (const std::string& database : databases) {
        running.push_back(std::async(std::launch::async, [database] {
            Connection connection(database);
            connection.open();
            try {
                connection.queryRaw(kEndless);
                return std::string("ended by itself");
            } catch (const AdoError& e) {
                return std::string(e.what());
            }
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto& query : running)
        ASSERT_EQ(query.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the query is running";

    orvex::ado::stopAllStatements();
    for (std::size_t i = 0; i < running.size(); ++i) {
        ASSERT_EQ(running[i].wait_for(std::chrono::seconds(10)), std::future_status::ready) << databases[i];
        // Told that the server stops, not that the statement ran out of time.
        EXPECT_EQ(running[i].get(), orvex::ado::kServerStopping) << databases[i];
    }
    for (const std::string& database : databases) {
        Connection connection(database);
        connection.open();
        try {
            connection.queryRaw("select 1");
            ADD_FAILURE() << "a statement started after the stop";
        } catch (const AdoError& e) {
            EXPECT_STREQ(e.what(), orvex::ado::kServerStopping);
        }
    }
    if (databases.size() < 2) std::printf("PostgreSQL half skipped: ORVEX_TEST_PG is not set\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
