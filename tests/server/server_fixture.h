#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/registry.h"
#include "platform/variant.h"
#include "schema/database_schema.h"
#include "server/frame/sessions.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "tests/server/postgres_template.h"
#include "tests/shared/registry_fixture.h"

// A fresh database with the system's tables for each test, on SQLite or on the PostgreSQL
// server that scripts/with-postgres started (ORVEX_TEST_PG; the PostgreSQL cases are skipped
// without it), registered as the server's own database of the product "Orvex".
enum class TestDatabase { SQLite, PostgreSQL };

// Test names and failure messages name the database, not its bytes.
inline void PrintTo(TestDatabase database, std::ostream* out) {
    *out << (database == TestDatabase::SQLite ? "SQLite" : "PostgreSQL");
}

inline std::string testDatabaseName(const ::testing::TestParamInfo<TestDatabase>& info) {
    return info.param == TestDatabase::SQLite ? "SQLite" : "PostgreSQL";
}

class ServerDatabaseTest : public TempRegistry, public ::testing::WithParamInterface<TestDatabase> {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        if (GetParam() == TestDatabase::SQLite) {
            connectionString_ = "Provider=SQLite;Data Source=" + (folder() / "orvex.db").string();
        } else {
            const char* server = std::getenv("ORVEX_TEST_PG");
            if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
            static int counter = 0;
            pgDatabase_ = "orvex_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
            connectionString_ = copyOfSchemaDatabase(server, pgDatabase_);
        }
        if (!onPostgres()) orvex::schema::createDatabase(connectionString_);
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(settings.ProductPath(), true);
        registry.writeString("VersionType", "single");
        settings.Console().SetDBconnStr(connectionString_);
        // The clients send the connection string without its password, as GetInfo gives it.
        auto parsed = orvex::ado::ConnectionString::parse(connectionString_);
        orvex::ado::ConnectionString withoutPassword;
        for (const auto& [key, value] : parsed.fields())
            if (!orvex::ado::isPasswordKey(key)) withoutPassword.setValue(key, value);
        global_.SetParam("DBconnStr", orvex::Variant(withoutPassword.toString()));
        global_.SetParam("Product", orvex::Variant("Orvex"));
        // Calls run for the super user unless a test signs in someone else.
        global_.SetParam("Session", orvex::Variant(signIn("admin", "超户")));
    }

    // Adds an operator with the login name and type (unless one has that name) and returns the
    // token of a new session of that operator.
    std::string signIn(const std::string& code, const std::string& oprtype) {
        orvex::ado::Connection connection(connectionString_);
        connection.open();
        auto found = connection.query("select rid from sm_opr where code=:H_code", {{"H_code", orvex::Variant(code)}});
        if (found->recordCount() == 0) {
            connection.execute("insert into sm_opr(code,name,oprtype) values(:H_code,:H_code,:H_oprtype)",
                               {{"H_code", orvex::Variant(code)}, {"H_oprtype", orvex::Variant(oprtype)}});
            found = connection.query("select rid from sm_opr where code=:H_code", {{"H_code", orvex::Variant(code)}});
        }
        return orvex::server::createSession(connection, found->value("rid").toInt32(), 12 * 3600);
    }
    // The global bag of a session of another operator, in variant form.
    orvex::Variant globalFor(const std::string& code, const std::string& oprtype) {
        TOvParameters other;
        other.SetParam("DBconnStr", global_.GetParam("DBconnStr"));
        other.SetParam("Product", global_.GetParam("Product"));
        other.SetParam("Session", orvex::Variant(signIn(code, oprtype)));
        return other.GetData();
    }

    void TearDown() override {
        if (!connectionString_.empty()) {
            // Whatever a test did, no call may leave a connection of its own open.
            EXPECT_EQ(orvex::ado::ConnectionPool::instance().inUse(), 0u);
            orvex::ado::ConnectionPool::instance().clear();
        }
        if (!pgDatabase_.empty()) {
            auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
            parsed.setValue("Initial Catalog", "postgres");
            orvex::ado::Connection admin(parsed.toString());
            admin.open();
            admin.executeRaw("drop database if exists " + pgDatabase_ + " with (force)");
            admin.close();
            orvex::ado::ConnectionPool::instance().clear();
        }
        TempRegistry::TearDown();
    }

    bool onPostgres() const { return GetParam() == TestDatabase::PostgreSQL; }
    const std::string& connectionString() const { return connectionString_; }
    // The global bag a logged-in client sends, in variant form.
    orvex::Variant G() const { return global_.GetData(); }
    TOvParameters& globalBag() { return global_; }

    // An operation bag in variant form.
    static orvex::Variant bag(std::initializer_list<std::pair<const char*, orvex::Variant>> values) {
        TOvParameters parameters;
        for (const auto& [name, value] : values) parameters.SetParam(name, value);
        return parameters.GetData();
    }

    // Runs SQL directly on the test database, outside the server.
    std::shared_ptr<orvex::Recordset> select(const std::string& sql) {
        orvex::ado::Connection connection(connectionString_);
        connection.open();
        return connection.queryRaw(sql);
    }
    void run(const std::string& sql) {
        orvex::ado::Connection connection(connectionString_);
        connection.open();
        connection.executeRaw(sql);
    }
    long long count(const std::string& table) {
        return select("select count(*) from " + table)->value(std::size_t{0}).toInt64();
    }

private:
    std::string connectionString_;
    std::string pgDatabase_;
    TOvParameters global_;
};

// The refusal of a write whose reference column names no row: the written table as
// "<caption>(<name>)", the column's caption and the value as sent ("" when none), then the
// referenced table's own message.
inline std::string referenceRefused(const std::string& table, const std::string& column, const std::string& value,
                                    const std::string& located) {
    return "[" + table + "]的[" + column + "]字段的值[" + value + "]：" + located;
}

#define INSTANTIATE_ON_BOTH_DATABASES(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Databases, Suite,                                                              \
                             ::testing::Values(TestDatabase::SQLite, TestDatabase::PostgreSQL), testDatabaseName)
