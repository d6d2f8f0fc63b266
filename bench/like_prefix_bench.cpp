// A clerk's prefix search ("code like 'ab12%'") over 1,000,000 rows of an SQLite file through the
// database layer the servers use (a statement of the server's own with its pattern bound, and a
// client's query text with the pattern written in it), next to the same select prepared once on
// the same file through sqlite3 directly, as the sqlite3 tool runs it. Target: within 2× of
// sqlite3. Then a search that is no prefix ('%ab12%'), which scans every row either way, and one
// client's LIKE over hostile inputs, which still ends at the query's time bound.
//   build/bin/like_prefix_bench
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ado/client_query.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"

using namespace orvex;
using namespace orvex::ado;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 1'000'000;

// Milliseconds per run of `run`, over as many runs as fit in about a second (at least three).
double millisecondsPerRun(const std::function<long long()>& run, long long& answer) {
    answer = run();  // warm: the pages in the cache, the statement prepared
    int runs = 0;
    const auto start = Clock::now();
    do {
        answer = run();
        ++runs;
    } while (runs < 3 || Clock::now() - start < std::chrono::seconds(1));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

// The count of the select run through sqlite3 itself, prepared once.
class Direct {
public:
    Direct(const std::string& file, const std::string& sql) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db_, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr);
    }
    ~Direct() {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    long long count() {
        sqlite3_step(stmt_);
        const long long n = sqlite3_column_int64(stmt_, 0);
        sqlite3_reset(stmt_);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

void compare(Connection& connection, const std::string& file, const std::string& pattern, const char* target) {
    const std::string select = "select count(*) from clerks where code like ";
    const std::string literal = select + "'" + pattern + "'";
    long long direct = 0, own = 0, client = 0;
    Direct tool(file, literal);
    const double directMs = millisecondsPerRun([&] { return tool.count(); }, direct);
    const double ownMs = millisecondsPerRun(
        [&] { return connection.query(select + ":p", {{"p", Variant(pattern)}})->value(std::size_t{0}).toInt64(); }, own);
    const ClientQueryBounds bounds;
    const double clientMs = millisecondsPerRun(
        [&] { return connection.clientQuery(literal, bounds)->value(std::size_t{0}).toInt64(); }, client);
    std::printf("like '%s' (%lld rows): sqlite3 %.3f ms; server's statement %.3f ms (%.2fx); client's query %.3f ms "
                "(%.2fx); target %s%s\n",
                pattern.c_str(), direct, directMs, ownMs, ownMs / directMs, clientMs, clientMs / directMs, target,
                own == direct && client == direct ? "" : "  ANSWERS DIFFER");
}

}  // namespace

int main() {
    char folderPattern[] = "/tmp/orvex-like-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(folderPattern);
    const std::string file = (folder / "like.db").string();
    std::fclose(std::fopen(file.c_str(), "w"));
    {
        Connection connection("Provider=SQLite;Data Source=" + file);
        connection.open();
        std::printf("making %d rows...\n", kRows);
        connection.executeRaw(
            "create table clerks (rid integer primary key, code varchar(20), name varchar(40)); "
            "insert into clerks(code, name) with recursive n(i) as (select 1 union all select i+1 from n where i < " +
            std::to_string(kRows) + ") select char(97 + i % 26, 97 + (i / 26) % 26) || (i % 9973), 'name' || i from n; "
            "create index clerks_code on clerks(code); analyze");
        compare(connection, file, "ab12%", "within 2x");
        compare(connection, file, "%ab12%", "a scan either way");

        // Hostile: a pattern whose every '%' is tried at every place of a long text.
        ClientQueryBounds bounds;
        bounds.timeout = std::chrono::seconds(2);
        const auto start = Clock::now();
        std::string outcome = "answered";
        try {
            connection.clientQuery("select printf('%.*c', 20000000, 'a') like '%' || printf('%.*c', 40000, 'a') || 'b%'",
                                   bounds);
        } catch (const std::exception& e) {
            outcome = e.what();
        }
        std::printf("a hostile LIKE with a 2 s bound ended after %.2f s: %s\n",
                    std::chrono::duration<double>(Clock::now() - start).count(), outcome.c_str());
    }
    ConnectionPool::instance().clear();
    std::filesystem::remove_all(folder);
    return 0;
}
