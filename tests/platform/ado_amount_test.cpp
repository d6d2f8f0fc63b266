// Amounts in a money column (numeric(19,4)) on both databases: each written as a bound currency
// value is read back as that very amount, by our reading and by the databases' own tools, or is
// refused naming it with nothing written. Never another amount.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/formats.h"

using namespace orvex;
using namespace orvex::ado;

namespace {

// Each test runs once per value: SQLite on a fresh file, PostgreSQL on the server named by
// ORVEX_TEST_PG.
enum class Backend { SQLite, PostgreSQL };

// googletest finds this through the enum's namespace, so failure messages name the backend instead
// of printing its number.
void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL"); }

// An amount is kept by SQLite when its text has at most fifteen significant digits:
// 9999999999999.99 and 35184372088832.5 have fifteen and are kept, while 35184372088832.01 has
// sixteen and is refused.
struct AmountCase {
    const char* what;
    // 1234567 stands for 123.4567; the bound Currency is built from this number directly.
    std::int64_t scaled;  // ten-thousandths
    const char* text;     // the amount as written, no trailing zeros
    bool keptBySqlite;    // SQLite keeps a fraction in a real: fifteen significant digits
};

// Row ids follow this order, one per case from 1, so each amount gets a row of its own. The whole
// amounts at the ends have fifteen digits and are kept; the extreme currency values with fractions
// have nineteen and are not.
const AmountCase kAmounts[] = {
    {"a cent", 100, "0.01", true},
    {"a small amount with cents", 1234567, "123.4567", true},
    {"a negative amount", -123456700, "-12345.67", true},
    {"fifteen digits with cents", 99999999999999900, "9999999999999.99", true},
    {"just past 2^45 with a half", 351843720888325000, "35184372088832.5", true},
    {"just past 2^45 with a cent", 351843720888320100, "35184372088832.01", false},
    {"a hundred million million and a cent", 1000000000000000100, "100000000000000.01", false},
    {"the largest whole amount", 9223372036854770000, "922337203685477", true},
    {"the largest currency value", 9223372036854775807, "922337203685477.5807", false},
    {"the smallest currency value", INT64_MIN, "-922337203685477.5808", false},
    {"the smallest whole amount", -9223372036854770000, "-922337203685477", true},
};

// Returns the command's standard output with trailing newlines and blanks stripped, so a tool's
// one-value answer compares directly with the expected text. Gives an empty string if popen fails.
std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A decimal's text without the zeros that end its fraction, as psql shows numeric(19,4) with four.
std::string trimmed(std::string text) {
    // Without this check, zeros ending a whole number would be cut. For 123.4500 the loop leaves
    // 123.45; for 922337203685477.0000 it leaves the number with a bare point, which the next step
    // removes.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

class AdoAmount : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::SQLite) {
            char pattern[] = "/tmp/orvex-amount-XXXXXX";
            // mkdtemp fills in the XXXXXX, giving a folder that TearDown removes with everything
            // in it.
            folder_ = mkdtemp(pattern);
            file_ = (folder_ / "amounts.db").string();
            connectionString_ = "Provider=SQLite;Data Source=" + file_;
            // Creates the empty database file before the first connection opens it.
            std::fclose(std::fopen(file_.c_str(), "w"));
        } else {
            const char* server = std::getenv("ORVEX_TEST_PG");
            // Skipping here leaves connectionString_ empty, which TearDown checks before it
            // touches any database.
            if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
            connectionString_ = server;
            // The process id in the name keeps test processes that share one server from using one
            // table.
            table_ = "amounts" + std::to_string(::getpid());
        }
        Connection connection(connectionString_);
        connection.open();
        // numeric(19,4) leaves fifteen digits before the point, enough for 922337203685477 and the
        // extreme currency values.
        connection.executeRaw("create table " + table_ + " (id integer not null, amount numeric(19,4) not null default 0)");
    }
    void TearDown() override {
        if (connectionString_.empty()) return;
        if (GetParam() == Backend::PostgreSQL) {
            Connection connection(connectionString_);
            connection.open();
            connection.executeRaw("drop table if exists " + table_);
        }
        // The pool is cleared before the folder holding the SQLite file is removed.
        ConnectionPool::instance().clear();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // The stored amount of row id as the database's own tool prints it.
    std::string shownByTool(int id) const {
        const std::string sql = "select amount from " + table_ + " where id = " + std::to_string(id);
        if (GetParam() == Backend::SQLite) return shellOutput("sqlite3 '" + file_ + "' '" + sql + "'");
        // psql is led to the test's database by the connection string itself, whatever other
        // tests of the program did to the environment.
        const auto cs = ConnectionString::parse(connectionString_);
        const std::string source = cs.value("Data Source");
        // Data Source is split at its last colon, so db:6000 gives host db and port 6000. With no
        // colon, the whole text is the host and the port is 5432.
        const std::size_t colon = source.rfind(':');
        const std::string login = "PGHOST='" + source.substr(0, colon) + "' PGPORT='" +
                                  (colon == std::string::npos ? "5432" : source.substr(colon + 1)) + "' PGUSER='" +
                                  cs.value("User ID") + "' PGPASSWORD='" + cs.value("Password") + "' PGDATABASE='" +
                                  cs.value("Initial Catalog") + "' ";
        // -X skips psql's startup file, and -A with -t prints the bare value. trimmed drops the
        // zeros that numeric(19,4) pads to four places, so 0.0100 compares as 0.01.
        return trimmed(shellOutput(login + "psql -X -A -t -c '" + sql + "'"));
    }

    std::filesystem::path folder_;
    std::string file_, connectionString_;
    std::string table_ = "amounts";
};

TEST_P(AdoAmount, AnAmountIsKeptExactlyOrRefusedNamingItWithNothingWritten) {
    const bool sqlite = GetParam() == Backend::SQLite;
    Connection connection(connectionString_);
    connection.open();
    int id = 0;
    for (const AmountCase& c : kAmounts) {
        SCOPED_TRACE(c.what);
        ++id;
        const Parameters values{{"id", Variant(std::int32_t{id})}, {"amount", Variant(Currency{c.scaled})}};
        // On PostgreSQL every amount must be stored; only SQLite refuses the cases marked not
        // kept.
        const bool kept = !sqlite || c.keptBySqlite;
        if (!kept) {
            // The refused insert runs in a transaction that is rolled back, and the count that
            // follows must be 0.
            connection.beginTrans();
            try {
                connection.execute("insert into " + table_ + "(id, amount) values(:id, :amount)", values);
                ADD_FAILURE() << "stored " << c.text;
            } catch (const AdoError& refused) {
                EXPECT_EQ(std::string(refused.what()), amountNotKeptText(c.text));
            }
            connection.rollbackTrans();
            // This branch is reached only for SQLite, where table_ stays amounts, so the sqlite3
            // tool with the fixed name sees the same table.
            EXPECT_EQ(shellOutput("sqlite3 '" + file_ + "' 'select count(*) from amounts where id = " + std::to_string(id) + "'"), "0");
            continue;
        }
        EXPECT_EQ(connection.execute("insert into " + table_ + "(id, amount) values(:id, :amount)", values), 1);
        auto row = connection.query("select amount from " + table_ + " where id = :id", {{"id", Variant(std::int32_t{id})}});
        ASSERT_EQ(row->recordCount(), 1u);
        // The value must come back as a currency field and variant holding the very same
        // ten-thousandths.
        EXPECT_EQ(row->fields()[0].type, AdoType::adCurrency);
        ASSERT_EQ(row->value(std::size_t{0}).type(), VarType::Currency);
        EXPECT_EQ(row->value(std::size_t{0}).currency().scaled, c.scaled);
        // The tool's text must equal the case's text. The lookup that follows must match only this
        // row, as every case's amount differs.
        EXPECT_EQ(shownByTool(id), c.text);
        // A row found by its amount is found by that amount alone.
        EXPECT_EQ(connection.query("select id from " + table_ + " where amount = :amount", {{"amount", Variant(Currency{c.scaled})}})
                      ->recordCount(),
                  1u);
    }
}

// The generator suffixes each test name with SQLite or PostgreSQL instead of the parameter's
// index.
INSTANTIATE_TEST_SUITE_P(Backends, AdoAmount, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
