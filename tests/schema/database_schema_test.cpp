#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"

using namespace orvex;

namespace {

long long tableCount(const std::string& connectionString, const char* sql) {
    ado::Connection connection(connectionString);
    connection.open();
    return connection.queryRaw(sql)->value(std::size_t{0}).toInt64();
}

TEST(DatabaseSchema, CreatesAnSQLiteFileWithTheTablesAndRefusesToTouchItAgain) {
    char pattern[] = "/tmp/orvex-schema-XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    std::string cs = "Provider=SQLite;Data Source=" + (folder / "new.db").string();
    schema::createDatabase(cs);
    const char* tables = "select count(*) from sqlite_master where type='table' and name in ('sm_seqno','sm_datadic_desc','sm_parameter','sm_partaker','sm_events_publish','sm_events_notify','sm_vpd_list')";
    EXPECT_EQ(tableCount(cs, tables), 7);
    EXPECT_THROW(schema::createDatabase(cs), schema::SchemaError);
    EXPECT_THROW(schema::createDatabase("Provider=Oracle;Data Source=x"), schema::SchemaError);
    ado::ConnectionPool::instance().clear();
    std::filesystem::remove_all(folder);
}

TEST(DatabaseSchema, CreatesAMissingPostgresDatabase) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto parsed = ado::ConnectionString::parse(server);
    std::string name = "orvex_schema_" + std::to_string(::getpid());
    parsed.setValue("Initial Catalog", name);
    schema::createDatabase(parsed.toString());
    EXPECT_EQ(tableCount(parsed.toString(),
                         "select count(*) from information_schema.tables where table_name in ('sm_seqno','sm_datadic_desc','sm_parameter','sm_partaker','sm_events_publish','sm_events_notify','sm_vpd_list')"),
              7);
    EXPECT_THROW(schema::createDatabase(parsed.toString()), schema::SchemaError);
    ado::ConnectionPool::instance().clear();
    parsed.setValue("Initial Catalog", "postgres");
    ado::Connection admin(parsed.toString());
    admin.open();
    admin.executeRaw("drop database " + name + " with (force)");
}

}  // namespace
