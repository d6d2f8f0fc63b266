// The pooled sessions of a PostgreSQL server that restarts: no call fails for it. Restarts the
// server of scripts/with-postgres (ORVEX_PG_RESTART), so ctest runs it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"

using namespace orvex::ado;

namespace {

class AdoServerRestart : public ::testing::Test {
protected:
    void SetUp() override {
        const char* server = std::getenv("ORVEX_TEST_PG");
        const char* restart = std::getenv("ORVEX_PG_RESTART");
        if (server == nullptr || *server == '\0' || restart == nullptr || *restart == '\0')
            GTEST_SKIP() << "ORVEX_TEST_PG or ORVEX_PG_RESTART is not set";
        connectionString_ = server;
        restart_ = restart;
        ConnectionPool::instance().clear();
    }
    void TearDown() override { ConnectionPool::instance().clear(); }

    // Fills the pool with idle sessions, then restarts the server under them.
    void idleSessionsThenRestart(std::size_t count) {
        {
            std::vector<std::unique_ptr<Connection>> open;
            for (std::size_t i = 0; i < count; ++i) {
                open.push_back(std::make_unique<Connection>(connectionString_));
                open.back()->open();
                open.back()->queryRaw("select 1 as one");
            }
        }
        ASSERT_GE(ConnectionPool::instance().idle(), count);
        ASSERT_EQ(std::system(restart_.c_str()), 0);
    }

    std::string connectionString_;
    std::string restart_;
};

TEST_F(AdoServerRestart, EveryCallAfterARestartSucceeds) {
    idleSessionsThenRestart(6);
    // Reads, a read-only transaction and a write transaction, each as the first statement of a call.
    for (int call = 0; call < 8; ++call) {
        Connection connection(connectionString_);
        connection.open();
        try {
            switch (call % 3) {
            case 0: EXPECT_EQ(connection.query("select 7 as n")->value(std::size_t{0}).toInt32(), 7); break;
            case 1:
                connection.beginTrans(/*readOnly=*/true);
                EXPECT_EQ(connection.queryRaw("select 8 as n")->value(std::size_t{0}).toInt32(), 8);
                connection.commitTrans();
                break;
            default:
                connection.beginTrans();
                connection.execute("select 9");
                connection.commitTrans();
            }
        } catch (const AdoError& e) {
            ADD_FAILURE() << "call " << call << ": " << e.what();
        }
    }
}

TEST_F(AdoServerRestart, ASessionLostInTheMiddleOfACallFailsThatCall) {
    Connection connection(connectionString_);
    connection.open();
    connection.beginTrans();
    connection.execute("select 1");
    ASSERT_EQ(std::system(restart_.c_str()), 0);
    // Something of the call already ran on the lost session: retrying elsewhere would lose it.
    EXPECT_THROW(connection.execute("select 2"), AdoError);
}

}  // namespace
