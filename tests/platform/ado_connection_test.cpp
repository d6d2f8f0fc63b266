// The database connection on both backends: SQLite files and the PostgreSQL server of the test
// run (ORVEX_TEST_PG; skipped without it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/sqlite_log_keeper.h"
#include "platform/ado/statement_trace.h"
#include "tests/platform/round_trip_relay.h"

using namespace orvex;
using namespace orvex::ado;

namespace {

enum class Backend { SQLite, PostgreSQL };

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL"); }

class AdoConnection : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::SQLite) {
            char pattern[] = "/tmp/orvex-ado-XXXXXX";
            folder_ = mkdtemp(pattern);
            connectionString_ = "Provider=SQLite;Data Source=" + (folder_ / "test.db").string();
            std::FILE* created = std::fopen((folder_ / "test.db").c_str(), "w");
            std::fclose(created);
        } else {
            const char* server = std::getenv("ORVEX_TEST_PG");
            if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
            connectionString_ = server;
            table_ = "t" + std::to_string(::getpid());
        }
        Connection connection(connectionString_);
        connection.open();
        connection.executeRaw("create table " + table_ +
                              " (id integer not null, name varchar(20), amount float, flag boolean, data " +
                              (GetParam() == Backend::SQLite ? "blob" : "bytea") + ", note text)");
        connection.executeRaw("create unique index " + table_ + "_id on " + table_ + "(id)");
    }
    void TearDown() override {
        if (connectionString_.empty()) return;
        EXPECT_EQ(ConnectionPool::instance().inUse(), 0u);
        if (GetParam() == Backend::PostgreSQL) {
            Connection connection(connectionString_);
            connection.open();
            connection.executeRaw("drop table if exists " + table_);
        }
        ConnectionPool::instance().clear();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::string connectionString_;
    std::string table_ = "t";
};

TEST_P(AdoConnection, SelectsKeepTheDatabaseColumnsTypesAndOrder) {
    Connection connection(connectionString_);
    connection.open();
    EXPECT_EQ(connection.execute("insert into " + table_ + " values(:id, :name, :amount, :flag, :data, :note)",
                                 {{"id", Variant(std::int32_t{2})},
                                  {"name", Variant("张三")},
                                  {"amount", Variant(2.5)},
                                  {"flag", Variant(true)},
                                  {"data", Variant(ByteArray{0, 1, 255})},
                                  {"note", Variant::null()}}),
              1);
    connection.execute("insert into " + table_ + "(id, name) values(:id, :name)", {{"id", Variant("1")}, {"name", Variant()}});
    auto rows = connection.query("select name, id, amount, flag, data, note from " + table_ + " order by id desc");
    ASSERT_EQ(rows->recordCount(), 2u);
    std::vector<std::string> names;
    for (const FieldDef& field : rows->fields()) names.push_back(field.name);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "id", "amount", "flag", "data", "note"}));
    EXPECT_EQ(rows->fields()[0].type, AdoType::adVarChar);
    EXPECT_EQ(rows->fields()[0].definedSize, 20);
    EXPECT_EQ(rows->fields()[1].type, AdoType::adInteger);
    EXPECT_EQ(rows->fields()[2].type, AdoType::adDouble);
    EXPECT_EQ(rows->fields()[3].type, AdoType::adBoolean);
    EXPECT_EQ(rows->fields()[4].type, AdoType::adLongVarBinary);
    EXPECT_EQ(rows->value("name").text(), "张三");
    EXPECT_EQ(rows->value("id").toInt32(), 2);
    EXPECT_EQ(rows->value("amount").toDouble(), 2.5);
    EXPECT_TRUE(rows->value("flag").toBool());
    EXPECT_EQ(rows->value("data").bytes(), (ByteArray{0, 1, 255}));
    EXPECT_TRUE(rows->value("note").isNull());
    rows->next();
    EXPECT_TRUE(rows->value("name").isNull());  // Unassigned binds as NULL

    auto empty = connection.query("select id, name from " + table_ + " where id=:id", {{"id", Variant(std::int32_t{42})}});
    EXPECT_EQ(empty->recordCount(), 0u);
    EXPECT_EQ(empty->fieldCount(), 2u);
    auto counted = connection.query("select count(*) as n from " + table_);
    EXPECT_EQ(counted->value("n").toInt32(), 2);
}

// SQLite keeps any kind of value in any column: a select holds every row, each value as SQLite
// answers it; a column whose values have no one type in common holds each in its own kind.
TEST_P(AdoConnection, ASqliteColumnHoldingAnotherKindIsReadWholeAndAsStored) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a PostgreSQL column holds its own kind only";
    Connection connection(connectionString_);
    connection.open();
    connection.executeRaw("insert into t values(1, '甲', 1.5, 1, x'00', 'text')");
    connection.executeRaw("insert into t values(2, x'e58d95e4bd8d', 2, 0, 'not a blob', x'01')");
    connection.executeRaw("insert into t values(x'01', 99999999999, 'abc', 1, x'02', null)");
    const auto rows = connection.query("select id, name, data, note, max(id, 0) as expression from t order by rowid");
    ASSERT_EQ(rows->recordCount(), 3u);
    for (const FieldDef& field : rows->fields()) EXPECT_EQ(field.type, AdoType::adVariant) << field.name;
    EXPECT_EQ(rows->cell(0, 0), Variant(std::int64_t{1}));
    EXPECT_EQ(rows->cell(2, 0), Variant(ByteArray{0x01}));
    EXPECT_EQ(rows->cell(0, 1), Variant("甲"));
    EXPECT_EQ(rows->cell(1, 1), Variant(ByteArray{0xe5, 0x8d, 0x95, 0xe4, 0xbd, 0x8d}));
    EXPECT_EQ(rows->cell(1, 2), Variant("not a blob"));
    EXPECT_EQ(rows->cell(1, 3), Variant(ByteArray{0x01}));
    EXPECT_TRUE(rows->cell(2, 3).isNull());
    EXPECT_EQ(rows->cell(2, 4), Variant(ByteArray{0x01}));
    // Kinds that share a type keep to it: a text among the numbers of a number column makes a text
    // column; numbers alone keep the declared type.
    EXPECT_EQ(connection.query("select amount from t")->fields()[0].type, AdoType::adLongVarChar);
    EXPECT_EQ(connection.query("select amount from t where id <> x'01'")->fields()[0].type, AdoType::adDouble);
    EXPECT_EQ(connection.query("select flag from t")->fields()[0].type, AdoType::adBoolean);
}

TEST_P(AdoConnection, ParametersBindByNameInAnyOrderAndAnyNumberOfTimes) {
    Connection connection(connectionString_);
    connection.open();
    connection.execute("insert into " + table_ + "(id, name) values(:id, :name)", {{"name", Variant("a")}, {"id", Variant(std::int32_t{1})}});
    connection.execute("insert into " + table_ + "(id, name) values(:id, :name)", {{"ID", Variant(std::int32_t{2})}, {"NAME", Variant("b")}});
    auto rows = connection.query("select id from " + table_ + " where id=:v or name=:w or id+1=:v order by id",
                                 {{"v", Variant(std::int32_t{2})}, {"w", Variant("a")}});
    EXPECT_EQ(rows->recordCount(), 2u);
    EXPECT_EQ(connection.execute("update " + table_ + " set name=:n where id>:low", {{"n", Variant("x")}, {"low", Variant(std::int32_t{0})}}), 2);
    EXPECT_EQ(connection.execute("delete from " + table_ + " where id=:id", {{"id", Variant(std::int32_t{9})}}), 0);
    try {
        connection.query("select id from " + table_ + " where id=:missing", {});
        FAIL() << "a marker without a value ran";
    } catch (const AdoError& e) {
        EXPECT_EQ(std::string(e.what()), "No value given for the parameter :missing.");
    }
}

TEST_P(AdoConnection, TransactionsCommitOrRollBackAndCloseRollsBack) {
    Connection connection(connectionString_);
    connection.open();
    EXPECT_EQ(connection.beginTrans(), 1);
    EXPECT_THROW(connection.beginTrans(), AdoError);
    connection.execute("insert into " + table_ + "(id) values(1)");
    connection.rollbackTrans();
    connection.beginTrans();
    connection.execute("insert into " + table_ + "(id) values(2)");
    connection.commitTrans();
    connection.beginTrans();
    connection.execute("insert into " + table_ + "(id) values(3)");
    connection.close();  // an unfinished transaction does not survive the close
    connection.open();
    auto rows = connection.query("select id from " + table_);
    ASSERT_EQ(rows->recordCount(), 1u);
    EXPECT_EQ(rows->value("id").toInt32(), 2);

    connection.beginTrans(/*readOnly=*/true);
    EXPECT_THROW(connection.execute("insert into " + table_ + "(id) values(4)"), AdoError);
    connection.rollbackTrans();
}

TEST_P(AdoConnection, StatementsRunTogetherGiveEachOutcomeAndStopAtTheFirstFailure) {
    Connection connection(connectionString_);
    connection.open();
    const auto insert = [&](int id) {
        return GroupedStatement{"insert into " + table_ + "(id,name) values(:H_id,'n')", {{"H_id", Variant(id)}}, false};
    };
    const GroupedStatement rename{"update " + table_ + " set name=:H_name where id<=:H_id",
                                  {{"H_id", Variant(2)}, {"H_name", Variant("m")}}, false};
    const GroupedStatement read{"select id,name from " + table_ + " order by id", {}, true};

    // Outside a transaction, on a connection that has not yet sent anything.
    auto outcomes = connection.runTogether({insert(1), insert(2), rename, read});
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].changed(), 1);
    EXPECT_EQ(outcomes[2].changed(), 2);
    ASSERT_EQ(outcomes[3].rows()->recordCount(), 2u);
    EXPECT_EQ(outcomes[3].rows()->value("name").toText(), "m");

    // In a write transaction whose first statements they are: the duplicate fails, what follows
    // it is not run, and the rollback undoes what came before it.
    connection.beginTrans();
    outcomes = connection.runTogether({insert(3), insert(1), rename, read});
    EXPECT_EQ(outcomes[0].changed(), 1);
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        try {
            outcomes[i].changed();
            ADD_FAILURE() << "statement " << i << " gave no failure";
        } catch (const AdoError& e) {
            EXPECT_EQ(e.kind(), AdoError::Kind::UniqueViolation) << i;
        }
    }
    EXPECT_THROW(outcomes[3].rows(), AdoError);
    connection.rollbackTrans();
    auto rows = connection.query("select id,name from " + table_ + " order by id");
    ASSERT_EQ(rows->recordCount(), 2u);
    EXPECT_EQ(rows->value("name").toText(), "m");

    // A transaction that ran nothing commits and rolls back as nothing; one whose first step is a
    // command text still begins before it.
    connection.beginTrans();
    connection.commitTrans();
    connection.beginTrans();
    connection.rollbackTrans();
    connection.beginTrans();
    connection.executeRaw("insert into " + table_ + "(id) values(9)");
    connection.rollbackTrans();
    EXPECT_EQ(connection.queryRaw("select count(*) from " + table_)->value(std::size_t{0}).toInt64(), 2);
}

TEST_P(AdoConnection, HeldReadsShareOneSnapshotThatAWriteABeginOrTheCloseEnds) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a server database holds nothing between reads";
    Connection writer(connectionString_);
    writer.open();
    writer.execute("insert into " + table_ + "(id,name) values(1,'a')");
    Connection reader(connectionString_);
    reader.open();
    const auto name = [&] { return reader.query("select name from " + table_ + " where id=1")->value("name").toText(); };
    const auto write = [&](const char* value) {
        writer.execute("update " + table_ + " set name=:H_name where id=1", {{"H_name", Variant(value)}});
    };

    reader.holdReads();
    EXPECT_EQ(name(), "a");
    write("b");
    EXPECT_EQ(name(), "a");  // as the database was at the first read
    // The reader's own write runs after the snapshot, never over the one the writer made old.
    EXPECT_EQ(reader.execute("update " + table_ + " set name='c' where id=1"), 1);
    EXPECT_EQ(name(), "c");

    // A read-only transaction goes on in the held snapshot.
    reader.holdReads();
    EXPECT_EQ(name(), "c");
    write("d");
    reader.beginTrans(/*readOnly=*/true);
    EXPECT_EQ(name(), "c");
    reader.commitTrans();
    EXPECT_EQ(name(), "d");

    reader.holdReads();
    EXPECT_EQ(name(), "d");
    reader.releaseReads();
    write("e");
    EXPECT_EQ(name(), "e");

    // The pool takes the session back without its snapshot.
    reader.holdReads();
    EXPECT_EQ(name(), "e");
    reader.close();
    write("f");
    reader.open();
    EXPECT_EQ(name(), "f");
    reader.beginTrans();  // a write transaction begins on the session
    reader.execute("update " + table_ + " set name='g' where id=1");
    reader.commitTrans();
    EXPECT_EQ(writer.query("select name from " + table_ + " where id=1")->value("name").toText(), "g");
}

TEST_P(AdoConnection, TheLogStartsOverWhileReadersKeepReading) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a server database keeps its own log";
    // Three sessions hold snapshots in turn, so that at any moment one of them reads, while a
    // fourth commits some 140 MiB, a row at a time.
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            Connection reader(connectionString_);
            reader.open();
            std::this_thread::sleep_for(std::chrono::milliseconds(r));
            while (writing) {
                reader.holdReads();
                reader.query("select count(*) from " + table_ + " where id=0");
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                reader.releaseReads();
            }
        });
    }
    Connection writer(connectionString_);
    writer.open();
    const std::filesystem::path log = folder_ / "test.db-wal";
    std::uintmax_t largest = 0;
    const Variant data(ByteArray(8000, 7));
    constexpr int kRows = 18000;
    for (int id = 1; id <= kRows; ++id) {
        writer.execute("insert into " + table_ + "(id,data) values(:H_id,:H_data)", {{"H_id", Variant(id)}, {"H_data", data}});
        largest = std::max(largest, std::filesystem::file_size(log));
    }
    writing = false;
    for (std::thread& reader : readers) reader.join();
    // The log starts over at some 16 MiB, and a write waits before it begins while the log is
    // twice that: however often a start-over misses (a loaded machine keeps a reader's thread
    // waiting for a core with its snapshot held), the log holds no more than twice its bound (a
    // page of the log is 24 bytes more than a page of the file) and the one insert in flight.
    const std::uintmax_t hold = SqliteLogKeeper::kLogHoldBytes / 4096 * (4096 + 24);
    EXPECT_LT(largest, hold + (std::uintmax_t{1} << 20)) << "the log reached " << (largest >> 20) << " MiB";
    EXPECT_EQ(writer.queryRaw("select count(*) from " + table_)->value(std::size_t{0}).toInt64(), kRows);
}

TEST_P(AdoConnection, DatabaseErrorsCarryTheDatabasesMessage) {
    Connection connection(connectionString_);
    connection.open();
    connection.execute("insert into " + table_ + "(id) values(1)");
    try {
        connection.execute("insert into " + table_ + "(id) values(1)");
        FAIL();
    } catch (const AdoError& e) {
        EXPECT_EQ(e.kind(), AdoError::Kind::UniqueViolation);
        std::string expected = GetParam() == Backend::SQLite ? "UNIQUE constraint failed" : "duplicate key value";
        EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
    try {
        connection.query("select nosuchcolumn from " + table_);
        FAIL();
    } catch (const AdoError& e) {
        EXPECT_EQ(e.kind(), AdoError::Kind::Other);
        EXPECT_NE(std::string(e.what()).find("nosuchcolumn"), std::string::npos) << e.what();
    }
    EXPECT_THROW(connection.query("update " + table_ + " set id=id"), AdoError);  // no result set
    EXPECT_THROW(connection.queryRaw("select 1; select 2"), AdoError);
    EXPECT_EQ(connection.executeRaw("update " + table_ + " set id=5; update " + table_ + " set id=6"), 1);
}

TEST_P(AdoConnection, ATextCarryingANulIsRefusedRatherThanStoredOrCut) {
    Connection connection(connectionString_);
    connection.open();
    // Inserted and compared as the servers do, by parameters; a byte array may hold any byte.
    const std::string withNul("甲\0乙", 7);
    for (const char* column : {"name", "note"}) {
        SCOPED_TRACE(column);
        try {
            connection.execute("insert into " + table_ + "(id, " + column + ") values(1, :v)", {{"v", Variant(withNul)}});
            FAIL() << "the text was taken";
        } catch (const AdoError& e) {
            EXPECT_EQ(std::string(e.what()), "文本中含有空字符(NUL), 不能存入数据库");
        }
        EXPECT_EQ(connection.query("select count(*) as n from " + table_)->value("n").toInt32(), 0);
    }
    EXPECT_THROW(connection.query("select id from " + table_ + " where name = :v", {{"v", Variant(withNul)}}), AdoError);
    const ByteArray bytes{0xE7, 0x94, 0xB2, 0x00, 0xE4};
    connection.execute("insert into " + table_ + "(id, data) values(2, :v)", {{"v", Variant(bytes)}});
    EXPECT_EQ(connection.query("select data from " + table_)->value("data").bytes(), bytes);
}

TEST_P(AdoConnection, ThePoolReusesIdleSessionsAndNeverSharesOne) {
    ConnectionPool& pool = ConnectionPool::instance();
    pool.clear();
    std::size_t before = pool.opened();
    for (int i = 0; i < 5; ++i) {
        Connection connection(connectionString_);
        connection.open();
        connection.query("select count(*) from " + table_);
    }
    EXPECT_EQ(pool.opened() - before, 1u);
    {
        Connection a(connectionString_), b(connectionString_);
        a.open();
        b.open();
        EXPECT_EQ(pool.inUse(), 2u);
        EXPECT_EQ(pool.opened() - before, 2u);
    }
    EXPECT_EQ(pool.inUse(), 0u);
    EXPECT_EQ(pool.idle(), 2u);
}

TEST_P(AdoConnection, ASessionKeepsWorkingPastItsStatementCache) {
    Connection connection(connectionString_);
    connection.open();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 600; ++i) {
            auto rows = connection.query("select count(*) + " + std::to_string(i) + " as n from " + table_ +
                                         " where id<>:id", {{"id", Variant(std::int32_t{-1})}});
            ASSERT_EQ(rows->value("n").toInt32(), i);
        }
}

TEST_P(AdoConnection, TheTraceShowsStatementsButNoPassword) {
    StatementTrace::clear();
    StatementTrace::setEnabled(true);
    {
        Connection connection(connectionString_);
        connection.open();
        connection.query("select id from " + table_ + " where name=:H_passwd or name=:H_name",
                         {{"H_passwd", Variant("secret")}, {"H_name", Variant("visible")}});
    }
    StatementTrace::setEnabled(false);
    auto entries = StatementTrace::entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"H_passwd", "***"}, {"H_name", "visible"}}));
    for (const auto& entry : entries) EXPECT_EQ(entry.text.find("Password"), std::string::npos);
}

// The port of the test run's server, whose Data Source is "127.0.0.1:<port>".
int serverPort(const ConnectionString& server) {
    const std::string address = server.value("Data Source");
    return std::stoi(address.substr(address.rfind(':') + 1));
}

// The connection string reaching the server through the relay.
std::string throughRelay(ConnectionString server, const RoundTripRelay& relay) {
    server.setValue("Data Source", "127.0.0.1:" + std::to_string(relay.port()));
    return server.toString();
}

TEST(AdoConnectionPostgres, ASessionTheServerDroppedIsDiscardedAndTheNextOpenWorks) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    ConnectionPool& pool = ConnectionPool::instance();
    {
        Connection connection(server);
        connection.open();
        connection.beginTrans();
        EXPECT_THROW(connection.queryRaw("select pg_terminate_backend(pg_backend_pid())"), AdoError);
        EXPECT_FALSE(connection.connected());
    }
    EXPECT_EQ(pool.inUse(), 0u);
    Connection again(server);
    again.open();
    EXPECT_EQ(again.queryRaw("select 1 as one")->value("one").toInt32(), 1);
}

// The program's own bulk load: a COPY in the caller's transaction takes the rows its sender gives,
// a sender that fails ends the COPY failed with nothing of it kept, and the session works on.
TEST(AdoConnectionPostgres, ACopyTakesTheRowsItIsSentAndASenderThatFailsLeavesNone) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string table = "copied" + std::to_string(::getpid());
    Connection connection(server);
    connection.open();
    connection.executeRaw("create table " + table + " (id integer, name text)");
    const std::vector<std::string> chunks{"1\t甲\n2\t", "乙\n3\t\\N\n"};
    std::size_t sent = 0;
    connection.beginTrans();
    EXPECT_EQ(connection.copyIn("COPY " + table + " (id, name) FROM stdin", [&](std::string& chunk) {
        if (sent == chunks.size()) return false;
        chunk = chunks[sent++];
        return true;
    }), 3);
    connection.commitTrans();
    EXPECT_EQ(connection.queryRaw("select string_agg(id || ':' || coalesce(name, 'null'), ',' order by id) from " + table)
                  ->value(std::size_t{0})
                  .toText(),
              "1:甲,2:乙,3:null");
    connection.beginTrans();
    EXPECT_THROW(connection.copyIn("COPY " + table + " (id, name) FROM stdin",
                                   [&](std::string& chunk) -> bool {
                                       if (chunk.empty()) {
                                           chunk = "4\t丙\n";
                                           return true;
                                       }
                                       throw std::runtime_error("the sender failed");
                                   }),
                 std::runtime_error);
    connection.rollbackTrans();
    EXPECT_EQ(connection.queryRaw("select count(*) from " + table)->value(std::size_t{0}).toInt64(), 3);
    connection.executeRaw("drop table " + table);
}

TEST(AdoConnectionPostgres, AWriteBeginsWithItsFirstStatementAndStatementsRunTogetherShareOneRoundTrip) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const ConnectionString direct = ConnectionString::parse(server);
    RoundTripRelay relay(serverPort(direct));
    const std::string relayed = throughRelay(direct, relay);
    const std::string table = "trips" + std::to_string(::getpid());
    {
        Connection connection(relayed);
        connection.open();
        connection.executeRaw("create table " + table + " (id integer primary key, name varchar(20))");
        // A write of an insert and a group of three, with the round trips seen after each step.
        const auto write = [&](int id) {
            std::vector<long> trips;
            relay.reset();
            connection.beginTrans();
            trips.push_back(relay.roundTrips());
            connection.execute("insert into " + table + "(id,name) values(:H_id,'a')", {{"H_id", Variant(id)}});
            trips.push_back(relay.roundTrips());
            const auto outcomes = connection.runTogether(
                {{"insert into " + table + "(id,name) values(:H_id,'b')", {{"H_id", Variant(id + 1)}}, false},
                 {"update " + table + " set name='c' where id=:H_id", {{"H_id", Variant(id + 1)}}, false},
                 {"select id,name from " + table + " where id=:H_id", {{"H_id", Variant(id + 1)}}, true}});
            trips.push_back(relay.roundTrips());
            EXPECT_EQ(outcomes[1].changed(), 1);
            EXPECT_EQ(outcomes[2].rows()->value("name").toText(), "c");
            connection.commitTrans();
            trips.push_back(relay.roundTrips());
            return trips;
        };
        write(1);  // the session prepares each statement at its first use, in a round trip of its own
        // The begin waits for the first statement and goes with it; the group takes one round
        // trip; the commit one.
        EXPECT_EQ(write(3), (std::vector<long>{0, 1, 2, 3}));
        EXPECT_EQ(connection.queryRaw("select count(*) from " + table)->value(std::size_t{0}).toInt64(), 4);
        connection.executeRaw("drop table " + table);
    }
    ConnectionPool::instance().discardIdle(relayed);
}

// A client's statement is answered at its bound even while the server is still sending it one
// row, which a cancel does not interrupt: the session is shut then. The row here is 32 MB, sent
// through a relay that passes 64 KB every 200 ms: read to its end it would take over a minute.
TEST(AdoConnectionPostgres, AClientStatementEndsAtItsBoundWhileTheServerIsStillSendingARow) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const ConnectionString direct = ConnectionString::parse(server);
    RoundTripRelay relay(serverPort(direct));
    const std::string relayed = throughRelay(direct, relay);
    relay.onAnswer([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    ClientQueryBounds bounds;
    bounds.timeout = std::chrono::seconds(3);
    bounds.maxBytes = std::size_t{1} << 30;
    const std::string row = "select repeat(repeat('x', 1024), 32768) as x";
    struct Case {
        bool command;
        const char* told;
    };
    for (const Case c : {Case{false, kClientQueryTimedOut}, Case{true, kClientCommandTimedOut}}) {
        SCOPED_TRACE(c.command ? "command" : "query");
        Connection connection(relayed);
        connection.open();
        if (c.command) connection.beginTrans();
        const auto start = std::chrono::steady_clock::now();
        std::string failure;
        try {
            if (c.command) connection.clientCommand(row, bounds);
            else connection.clientQuery(row, bounds);
        } catch (const AdoError& e) {
            failure = e.what();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(failure.rfind(c.told, 0), 0u) << failure;
        // The bound, the two seconds a cancel has to take, and room for a slow machine.
        EXPECT_LT(took, std::chrono::seconds(8));
    }
    ConnectionPool::instance().discardIdle(relayed);
}

TEST(AdoConnectionPostgres, AKeptStatementIsPlannedAgainForTheTableAsItHasGrown) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string table = "grown" + std::to_string(::getpid());
    {
        Connection connection(server);
        connection.open();
        connection.executeRaw("create table " + table + " (id integer not null, name varchar(20))");
        connection.executeRaw("create unique index " + table + "_id on " + table + "(id)");
        connection.executeRaw("insert into " + table + " values (1,'a'),(2,'b'),(3,'c')");
        // The statistics of a young table, as the server's own analysis takes them.
        connection.executeRaw("analyze " + table);
        // Run often enough on three rows that a plan kept for every execution would be settled.
        const std::string sql = "select name from " + table + " where id=:id";
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(connection.query(sql, {{"id", Variant(std::int32_t{1 + i % 3})}})->recordCount(), 1u);
        connection.executeRaw("insert into " + table + " select g, 'n' || g from generate_series(4, 50000) g");
        for (int i = 0; i < 1100; ++i)
            ASSERT_EQ(connection.query(sql, {{"id", Variant(std::int32_t{40000 + i % 5000})}})->recordCount(), 1u);
        // The plan the kept statement runs a while later: an index look-up, not a scan of 50,000 rows.
        auto kept = connection.queryRaw("select name from pg_prepared_statements where statement like '%from " +
                                        table + " where id=%'");
        ASSERT_EQ(kept->recordCount(), 1u);
        auto plan = connection.queryRaw("explain execute " + kept->value("name").toText() + "(40000)");
        std::string lines;
        for (plan->first(); !plan->eof(); plan->next()) lines += plan->value(std::size_t{0}).toText() + "\n";
        EXPECT_NE(lines.find("Index"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("Seq Scan"), std::string::npos) << lines;
        connection.executeRaw("drop table " + table);
    }
    ConnectionPool::instance().clear();
}

TEST(AdoConnectionPostgres, AClientsTextIsNeverKeptPreparedAndAnswersForTheTableAsItIsNow) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string table = "kept" + std::to_string(::getpid());
    const std::string all = "select * from " + table + " order by id";
    const std::string oneOff = "select name from " + table + " where id=6";
    const std::string ratio = "select 10/count(*) as q from " + table + " where id>5";
    const std::int64_t key = 0x6b650000LL + ::getpid();
    const std::string lock = "select pg_advisory_lock(" + std::to_string(key) + ") as taken";
    {
        Connection connection(server);
        connection.open();
        connection.executeRaw("create table " + table + " (id integer primary key, name varchar(20))");
        connection.executeRaw("insert into " + table + " values (1,'a'),(6,'f')");
        // What the session holds prepared, as the server lists it.
        const auto prepared = [&](const std::string& text) {
            return connection.queryRaw("select count(*) from pg_prepared_statements where statement='" + text + "'")
                ->value(std::size_t{0})
                .toInt64();
        };
        EXPECT_EQ(connection.clientQuery(all, {})->recordCount(), 2u);
        EXPECT_EQ(prepared(all), 0) << "a text answered once runs unnamed";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(connection.clientQuery(all, {})->recordCount(), 2u);
        EXPECT_EQ(prepared(all), 0) << "a text answered again still runs unnamed: the session shows it to nobody after";
        EXPECT_EQ(connection.clientQuery(oneOff, {})->value("name").toText(), "f");
        EXPECT_EQ(prepared(oneOff), 0);
        EXPECT_EQ(prepared("begin read only") + prepared("rollback"), 2);

        // The table changes its columns between two runs of the text: the answer has the new ones.
        connection.executeRaw("alter table " + table + " add column note varchar(10) default 'n'");
        auto rows = connection.clientQuery(all, {});
        EXPECT_EQ(rows->fieldCount(), 3u);
        EXPECT_EQ(rows->value("note").toText(), "n");
        EXPECT_EQ(connection.clientQuery(all, {})->fieldCount(), 3u);
        EXPECT_EQ(prepared(all), 0);

        // A text that fails as it runs says why, and the session goes on working.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(connection.clientQuery(ratio, {})->value("q").toInt32(), 10);
        connection.executeRaw("delete from " + table + " where id=6");
        try {
            connection.clientQuery(ratio, {});
            ADD_FAILURE() << "the division by zero was not reported";
        } catch (const AdoError& e) {
            EXPECT_NE(std::string(e.what()).find("division by zero"), std::string::npos) << e.what();
        }
        EXPECT_EQ(connection.clientQuery(all, {})->recordCount(), 1u);

        // A check that fails ahead of a text run before: the database never runs the text.
        Connection observer(server);
        observer.open();
        const auto held = [&] {
            return observer.queryRaw("select count(*) from pg_locks where locktype='advisory' and objid=" +
                                     std::to_string(key & 0xffffffff))
                ->value(std::size_t{0})
                .toInt64();
        };
        for (int i = 0; i < 2; ++i) connection.clientQuery(lock, {});
        connection.clientQuery("select pg_advisory_unlock_all() is null as freed", {});
        ASSERT_EQ(held(), 0);
        ASSERT_EQ(prepared(lock), 0);
        LeadingCheck refusing;
        refusing.sql = "select 1/count(*) from (select 1) t where :H_live=1";
        refusing.parameters = {{"H_live", Variant(std::int32_t{0})}};
        refusing.refusalStates = {"22012"};
        refusing.confirm = [](const Recordset* rows) {
            if (rows == nullptr) throw std::runtime_error("refused");
        };
        connection.leadWith(std::move(refusing));
        EXPECT_THROW(connection.clientQuery(lock, {}), std::runtime_error);
        EXPECT_EQ(held(), 0);
        connection.takeLead();
        observer.close();
        connection.executeRaw("drop table " + table);
    }
    ConnectionPool::instance().clear();
}

TEST(AdoConnectionPostgres, AStatementLedByACheckRunsOnlyWhenTheCheckHeldInTheDatabase) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    // The statement takes a lock of the session's own, which another session sees in pg_locks:
    // it shows whether the database ran the statement at all.
    // A key of its own for each case: a lock taken stays with its session until the session ends.
    std::int64_t key = 0x5e550000LL + ::getpid() * 16LL;
    const auto locks = [&] {
        return "select count(*) from pg_locks where locktype='advisory' and objid=" + std::to_string(key);
    };
    const std::string lock = "select pg_advisory_lock(:H_key) as taken";
    // The check finds its row when :H_live is 1, and fails in the database (22012) when not.
    const std::string check = "select :H_opr as opr, 1/count(*) from (select 1) t where :H_live=1";
    // A check calling what the database lacks: it cannot run there at all.
    const std::string lacking = "select orvex_no_such_check(:H_live, :H_opr) as opr";
    // A client's query names its key in its text; {key} stands for it.
    const std::string clientLock = "select pg_advisory_lock({key}) as taken";
    struct Case {
        const char* name;
        int live;
        int opr;               // the judge accepts 7 only
        bool readOnly;         // the statement opens a read-only transaction of its own
        std::string statement;
        const char* judged;    // what the judge saw, and whether the lock was there then
        const char* failure;   // what the caller is told; nullptr: the statement's answer
        int locked;            // locks held after the call
        bool client = false;   // the statement is a client's query
        bool unavailable = false;  // the check is `lacking`: marked so, neither refused nor confirmed
    };
    const std::vector<Case> cases{
        {"a check that holds", 1, 7, false, lock, "answer 7, locks 1", nullptr, 1},
        {"a check that holds, in a read-only transaction", 1, 7, true, lock, "answer 7, locks 1", nullptr, 1},
        {"a check that fails in the database", 0, 7, false, lock, "refused in the database, locks 0", "refused", 0},
        {"a check that fails, in a read-only transaction", 0, 7, true, lock, "refused in the database, locks 0",
         "refused", 0},
        {"a check the judge refuses", 1, 8, false, lock, "answer 8, locks 1", "refused", 1},
        {"a check that holds before a failing statement", 1, 7, false, "select 1/(cast(:H_key as bigint)-cast(:H_key as bigint)) as never",
         "answer 7, locks 0", "division by zero", 0},
        {"a check that holds before a client's query", 1, 7, false, clientLock, "answer 7, locks 1", nullptr, 1, true},
        {"a check that fails before a client's query", 0, 7, false, clientLock, "refused in the database, locks 0",
         "refused", 0, true},
        {"a check the database cannot run, before a client's query", 1, 7, false, clientLock, nullptr, "does not exist",
         0, true, true},
        {"a check the database cannot run, before a statement", 1, 7, false, lock, nullptr, "does not exist", 0, false,
         true},
    };
    Connection observer(server);
    observer.open();
    const auto held = [&] { return static_cast<int>(observer.queryRaw(locks())->value(std::size_t{0}).toInt64()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++key;
        std::vector<std::string> judged;
        Connection connection(server);
        connection.open();
        LeadingCheck leading;
        leading.sql = c.unavailable ? lacking : check;
        leading.unavailableStates = {"42883"};
        leading.parameters = {{"H_live", Variant(std::int32_t{c.live})}, {"H_opr", Variant(std::int32_t{c.opr})}};
        leading.refusalStates = {"22012"};
        leading.confirm = [&](const Recordset* rows) {
            // Judged before the statement's answer is looked at; the lock shows whether the
            // database ran the statement.
            judged.push_back((rows == nullptr ? std::string("refused in the database")
                                              : "answer " + rows->value("opr").toText()) +
                             ", locks " + std::to_string(held()));
            if (rows == nullptr || rows->value("opr").toText() != "7") throw std::runtime_error("refused");
        };
        connection.leadWith(std::move(leading));
        if (c.readOnly) connection.beginTrans(true);
        std::string failure;
        try {
            if (c.client) {
                std::string text = c.statement;
                text.replace(text.find("{key}"), 5, std::to_string(key));
                connection.clientQuery(text, {});
            } else {
                connection.query(c.statement, {{"H_key", Variant(key)}});
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(judged, c.judged ? std::vector<std::string>{c.judged} : std::vector<std::string>{});
        EXPECT_NE(failure.find(c.failure ? c.failure : ""), std::string::npos) << failure;
        EXPECT_EQ(failure.empty(), c.failure == nullptr) << failure;
        // A check the database cannot run stays pending, marked so, for the caller to take back.
        EXPECT_EQ(connection.leading() && connection.pendingLead()->unavailable, c.unavailable);
        if (c.unavailable) {
            EXPECT_FALSE(connection.pendingLead()->refused);
            connection.takeLead();
        }
        // A refused check stays refused: no later statement runs either.
        EXPECT_EQ(connection.leading(), failure == "refused");
        if (connection.leading()) {
            EXPECT_THROW(connection.query(lock, {{"H_key", Variant(key)}}), std::runtime_error);
            EXPECT_THROW(connection.confirmLead(), std::runtime_error);
        }
        EXPECT_EQ(held(), c.locked);
    }
    observer.close();
    ConnectionPool::instance().clear();
}

// A search for a prefix ('abc%'), whose work SQLite's own LIKE bounds by the pattern's length, is
// found through the column's index, as SQLite's own LIKE lets the planner do; every other pattern
// (one that is no prefix, a column, an expression) runs the bounded LIKE over the rows, and a LIKE
// the statement's text does not show (a view's) never runs as SQLite's own. The answers are the
// same either way.
TEST(AdoConnectionSqlite, APrefixSearchIsFoundThroughTheIndexAndEveryOtherLikeRunsBounded) {
    char pattern[] = "/tmp/orvex-like-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::string file = (folder / "like.db").string();
    std::fclose(std::fopen(file.c_str(), "w"));
    {
        Connection connection("Provider=SQLite;Data Source=" + file);
        connection.open();
        connection.executeRaw("create table t (code varchar(20), note text); create index t_code on t(code); "
                              "insert into t with recursive n(i) as (select 1 union all select i+1 from n where i < 2000) "
                              "select char(97 + i % 3, 97 + i % 5) || i, 'a%' from n; "
                              "create view prefixed as select code from t where code like 'ab%'");
        const auto plan = [&](const std::string& sql, const Parameters& parameters) {
            auto rows = connection.query("explain query plan " + sql, parameters);
            std::string detail;
            for (rows->first(); !rows->eof(); rows->next()) detail += rows->value("detail").toText() + ";";
            return detail;
        };
        const auto count = [&](const std::string& sql, const Parameters& parameters) {
            return connection.query(sql, parameters)->value(std::size_t{0}).toInt64();
        };
        struct Case {
            const char* what;
            std::string sql;
            Parameters parameters;
            bool throughIndex;
            long long rows;
        };
        const std::string counted = "select count(*) from t where code like ";
        const Case cases[] = {
            {"a prefix as a parameter", counted + ":p", {{"p", Variant("ab%")}}, true, 133},
            {"a prefix with its escape", counted + ":p escape '!'", {{"p", Variant("a!%%")}}, true, 0},
            {"a prefix as a literal", counted + "'ab1%'", {}, true, 72},
            {"a prefix then single places", counted + ":p", {{"p", Variant("ab1__")}}, true, 6},
            {"a pattern that is no prefix", counted + ":p", {{"p", Variant("%b1%")}}, false, 223},
            {"the same statement with a prefix again", counted + ":p", {{"p", Variant("cb%")}}, true, 133},
            {"a column as the pattern", "select count(*) from t where code like note", {}, false, 666},
            {"a pattern that is an expression", counted + "'ab' || '%'", {}, false, 133},
            {"a LIKE written as a call", "select count(*) from t where like(:p, code)", {{"p", Variant("ab%")}}, false, 133},
            {"a view's LIKE", "select count(*) from prefixed", {}, false, 133},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string detail = plan(c.sql, c.parameters);
            EXPECT_EQ(detail.find("USING COVERING INDEX t_code (code>? AND code<?)") != std::string::npos, c.throughIndex)
                << detail;
            EXPECT_EQ(count(c.sql, c.parameters), c.rows);
        }
    }
    ConnectionPool::instance().clear();
    std::filesystem::remove_all(folder);
}

// What the sqlite3 tool answers for each select of `selects` over a database made by `setup`,
// LIKE case-sensitive as every session's is: each answer's rows joined by ",".
std::vector<std::string> sqliteToolAnswers(const std::string& setup, const std::vector<std::string>& selects) {
    char pattern[] = "/tmp/orvex-tool-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    std::ofstream script(folder / "script.sql");
    script << "pragma case_sensitive_like=on;\n" << setup << ";\n";
    for (const std::string& select : selects) script << "select coalesce(group_concat(x, ','), '-') from (" << select << ");\n";
    script.close();
    std::vector<std::string> answers;
    FILE* tool = popen(("sqlite3 -batch :memory: < " + (folder / "script.sql").string() + " 2>&1").c_str(), "r");
    char line[4096];
    while (tool != nullptr && std::fgets(line, sizeof line, tool) != nullptr) {
        std::string answer(line);
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        answers.push_back(answer == "-" ? "" : answer);
    }
    if (tool != nullptr) pclose(tool);
    std::filesystem::remove_all(folder);
    return answers;
}

// Searches in turn on one session, the same statement bound with a pattern that contains, then
// with prefixes, and literal prefixes among them, each answer the rows of the pattern given now
// (as the sqlite3 tool answers each alone): a statement first prepared under one LIKE is never
// run again under the other with the plan of a pattern bound before. On SQLite the prefix is
// still found through the column's index after a contains-search of the same statement.
TEST_P(AdoConnection, EachLikeAnswersThePatternGivenNowWhateverRanBeforeIt) {
    const std::string names[] = {"甲选项", "乙选项", "丙选项", "甲乙", "abc1", "abc2", "abd", "ab", "a_c", "a%c", "zz", "Abc"};
    std::string rows;
    for (std::size_t i = 0; i < std::size(names); ++i)
        rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(i + 1) + ", '" + names[i] + "')";
    Connection connection(connectionString_);
    connection.open();
    connection.executeRaw("insert into " + table_ + "(id, name) values " + rows);
    connection.executeRaw("create index " + table_ + "_name on " + table_ + "(name)");
    struct Search {
        const char* pattern;
        bool literal;
    };
    const Search searches[] = {
        {"%选%", false}, {"甲%", false}, {"乙%", false}, {"丙%", false}, {"ab%", true},  {"zzz%", false},
        {"ab%", false},  {"%b%", false}, {"abc%", false}, {"甲%", true},  {"a_c", false}, {"丙%", false},
    };
    const auto select = [&](const std::string& table, const Search& s) {
        return "select id as x from " + table + " where name like " + (s.literal ? "'" + std::string(s.pattern) + "'" : ":p") +
               " order by id";
    };
    std::vector<std::string> selects;
    for (const Search& s : searches) selects.push_back(select("t", {s.pattern, true}));
    const std::vector<std::string> expected =
        sqliteToolAnswers("create table t (id integer, name varchar(20)); insert into t(id, name) values " + rows, selects);
    ASSERT_EQ(expected.size(), std::size(searches));
    for (std::size_t i = 0; i < std::size(searches); ++i) {
        const Search& s = searches[i];
        SCOPED_TRACE(std::string(s.pattern) + (s.literal ? " written into the statement" : " bound"));
        auto found = connection.query(select(table_, s), s.literal ? Parameters{} : Parameters{{"p", Variant(s.pattern)}});
        std::string answer;
        for (found->first(); !found->eof(); found->next())
            answer += (answer.empty() ? "" : ",") + found->value(std::size_t{0}).toText();
        EXPECT_EQ(answer, expected[i]);
    }
    if (GetParam() == Backend::SQLite) {
        const auto plan = [&](const char* pattern) {
            auto steps = connection.query("explain query plan select id from t where name like :p", {{"p", Variant(pattern)}});
            std::string detail;
            for (steps->first(); !steps->eof(); steps->next()) detail += steps->value("detail").toText() + ";";
            return detail;
        };
        EXPECT_EQ(plan("%选%").find("t_name"), std::string::npos);
        EXPECT_NE(plan("乙%").find("USING INDEX t_name (name>? AND name<?)"), std::string::npos) << plan("乙%");
    }
}

// The peak of the process's resident memory since it was last reset, in bytes.
std::size_t residentPeak() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) << 10;
    return 0;
}

// A client's PostgreSQL text is read a token at a time: a statement of millions of tokens (a list
// of three million keys, 22 MB) holds no more beside its text than a copy of its statements.
TEST(ClientStatements, AStatementOfMillionsOfTokensIsReadInLittleMoreThanItsText) {
    std::string sql = "select rid from sm_opr where rid in (0";
    for (int i = 1; i < 3'000'000; ++i) sql += "," + std::to_string(i);
    sql += ")";
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const std::size_t before = residentPeak();
    refusePostgresClusterStatements(sql);
    const std::vector<std::string> statements = postgresStatementTexts(sql);
    const std::size_t growth = residentPeak() - std::min(before, residentPeak());
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].size(), sql.size());
    EXPECT_LT(growth, 2 * sql.size()) << (growth >> 20) << " MiB for a text of " << (sql.size() >> 20) << " MiB";
}

TEST(AdoConnectionErrors, UnknownProvidersAndMissingFilesFailClearly) {
    struct Case {
        const char* connectionString;
        const char* message;
    };
    const Case cases[] = {
        {"", "The connection string is empty: no database is named."},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", "Provider cannot be found."},
        {"Provider=SQLite;Data Source=/nonexistent/folder/x.db", "unable to open database file"},
        {"Provider=SQLite", "names no database file"},
    };
    for (const Case& c : cases) {
        Connection connection(c.connectionString);
        try {
            connection.open();
            FAIL() << c.connectionString;
        } catch (const AdoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(connection.connected());
    }
    EXPECT_EQ(ConnectionPool::instance().inUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, AdoConnection, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

}  // namespace
