// What a client's own query may do to the server: leave nothing behind on the pooled session, see
// no secrets, and stay within the server's bounds of sessions, time and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <thread>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/call_waits.h"
#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/connection_pool.h"
#include "platform/registry.h"
#include "server/frame/blo_sm_datadic_desc.h"
#include "server/frame/blo_sm_sql.h"
#include "shared/g_register.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"
#include "tests/shared/postgres_owner.h"

using orvex::Variant;
using Clock = std::chrono::steady_clock;

namespace {

class RawSqlBounds : public ServerDatabaseTest {
protected:
    // On PostgreSQL: a temporary-file bound of 4 MB for the client roles in this test's database
    // alone, read by their next sessions (the pool's idle ones are closed; a session an earlier
    // call still gives back is closed by the next clear, until a new one reads the bound).
    void setSmallBound() {
        PostgresOwner::adminRun(
            "do $$ declare r text; begin for r in select rolname from pg_roles where rolname like 'orvex\\_reader\\_%' "
            "or rolname = 'orvex_admin' loop execute format('alter role %I in database %I set temp_file_limit = ''4MB''', "
            "r, '" + orvex::ado::ConnectionString::parse(connectionString()).value("Initial Catalog") +
            "'); end loop; end $$");
        for (int tries = 0; tries < 50; ++tries) {
            orvex::ado::ConnectionPool::instance().clear();
            if (query("select current_setting('temp_file_limit') as v").text("v") == "4MB") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'A','PA',5)");
    }
    Outcome query(const std::string& sql, const Variant& global) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_query(global, sql, no, str, rs); });
    }
    Outcome query(const std::string& sql) { return query(sql, G()); }
    Outcome command(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_dbaccess(G(), sql, no, str, rs); });
    }
    // A DWORD under the product's Console\ key, read by the server at its next call.
    void setConsoleValue(const char* name, std::uint32_t value) {
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(settings.ProductPath() + "\\Console", true);
        registry.writeInteger(name, value);
    }
    // A query that runs for about the given seconds, on either database.
    std::string slowQuery(int seconds) const {
        if (onPostgres()) return "select pg_sleep(" + std::to_string(seconds) + ") is null as done";
        // Roughly 10 million steps a second on this class of machine; the bound is what matters.
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < " +
               std::to_string(seconds * 10'000'000LL) + ") select count(*) as done from n";
    }
    // A query that would run for minutes.
    std::string endlessQuery() const {
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < 100000000000) "
               "select count(*) as done from n";
    }
    void expectWritesWork() {
        for (int i = 0; i < 5; ++i) {
            Outcome write = command("update sm_seqno set seqno=seqno+1 where name='A'");
            EXPECT_EQ(write.result, 1) << write.rststr;
        }
        EXPECT_EQ(select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32(), 10);
    }
};

TEST_P(RawSqlBounds, AQueryLeavesNoSettingOnThePooledSession) {
    std::vector<std::string> spoilers;
    if (onPostgres()) {
        spoilers = {"select set_config('default_transaction_read_only','on',false)",
                    "select set_config('search_path','nowhere',false)",
                    "select set_config('statement_timeout','1',false)"};
    } else {
        spoilers = {"pragma query_only=1", "pragma foreign_keys=off", "attach database ':memory:' as other",
                    "select load_extension('libnothing')"};
    }
    for (const std::string& sql : spoilers) {
        Outcome spoiled = query(sql);
        if (!onPostgres()) {
            EXPECT_EQ(spoiled.result, 0) << sql;
            EXPECT_NE(spoiled.rststr.find("不允许"), std::string::npos) << sql << ": " << spoiled.rststr;
        }
    }
    // Later queries, on the same pooled sessions, see the settings as they were.
    for (int i = 0; i < 5; ++i) {
        Outcome later = query("select name from sm_seqno where name = 'A'");
        EXPECT_EQ(later.result, 1) << later.rststr;
    }
    // The super user's own commands may change the session; it is not pooled afterwards.
    EXPECT_EQ(command(onPostgres() ? "set search_path to nowhere" : "pragma foreign_keys=off").result, 1);
    expectWritesWork();
    // The foreign keys are still on: a row that names no operator is refused.
    Outcome orphan = command("insert into sm_opr_desktop(opr,pgm) values(99999,99999)");
    EXPECT_EQ(orphan.result, 0);
}

TEST_P(RawSqlBounds, SecretsAreNotReadableThroughAQuery) {
    Variant clerk = globalFor("clerk", "普通");
    run("update sm_opr set passwd='$argon2id$secret'");
    const std::string passwordReads[] = {"select code, passwd from sm_opr", "select max(passwd) as p from sm_opr",
                                         "select count(*) as n from sm_opr where passwd like '$argon2id%'"};
    for (const std::string& sql : passwordReads) {
        Outcome outcome = query(sql, clerk);
        // Refused (PostgreSQL), or the column reads as NULL (SQLite): the hash never comes back.
        if (outcome.result == 1) {
            auto rows = outcome.rows();
            for (rows->first(); !rows->eof(); rows->next()) {
                Variant value = rows->value(rows->fieldCount() - 1);
                EXPECT_TRUE(value.isNull() || value.toText() == "0") << sql << ": " << value.toText();
            }
        } else {
            EXPECT_NE(outcome.rststr, "") << sql;
        }
    }
    const std::string sessionReads[] = {"select * from sm_session", "select count(*) as n from sm_session",
                                        "with s as (select opr from sm_session) select * from s"};
    for (const std::string& sql : sessionReads) {
        Outcome outcome = query(sql, clerk);
        EXPECT_EQ(outcome.result, 0) << sql;
        EXPECT_NE(outcome.rststr, "") << sql;
    }
    // What grids and reports read still comes back.
    Outcome names = query("select code, name, oprtype from sm_opr order by code", clerk);
    ASSERT_EQ(names.result, 1) << names.rststr;
    EXPECT_EQ(names.column("code"), (std::vector<std::string>{"admin", "clerk"}));
}

TEST_P(RawSqlBounds, QueriesBeyondTheSessionBoundWaitThenFail) {
    setConsoleValue("DatabaseSessions", 2);
    setConsoleValue("DatabaseWaitSeconds", 1);
    // The slow queries must end by themselves however loaded the machine is: only the session bound is under test.
    setConsoleValue("QueryTimeoutSeconds", 600);
    std::atomic<bool> running{true};
    std::atomic<std::size_t> mostInUse{0};
    std::thread sampler([&] {
        while (running) {
            std::size_t now = orvex::ado::ConnectionPool::instance().inUse();
            std::size_t seen = mostInUse;
            while (now > seen && !mostInUse.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<Outcome> outcomes(4);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        callers.emplace_back([&, i] { outcomes[i] = query(slowQuery(3)); });
    for (std::thread& caller : callers) caller.join();
    running = false;
    sampler.join();
    // PostgreSQL: two of the reader's, and the call's own session checking a token.
    EXPECT_LE(mostInUse.load(), onPostgres() ? 4u : 2u);
    // On SQLite the queries share the user's sessions with every other call, and leave one of
    // the two to them; on PostgreSQL they have the reader's two. The others wait their turn for
    // a second and are told why.
    int done = 0, refused = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.result == 1) ++done;
        else if (outcome.rststr.find("查询过多：服务器上同时运行的查询已达") != std::string::npos) ++refused;
        else ADD_FAILURE() << outcome.rststr;
    }
    EXPECT_EQ(done, onPostgres() ? 2 : 1);
    EXPECT_EQ(refused, onPostgres() ? 2 : 3);
}

TEST_P(RawSqlBounds, AQueryStopsAtTheTimeLimitAndTheSessionStaysUsable) {
    setConsoleValue("QueryTimeoutSeconds", 1);
    const auto start = Clock::now();
    Outcome endless = query(endlessQuery());
    const auto took = Clock::now() - start;
    EXPECT_EQ(endless.result, 0);
    EXPECT_NE(endless.rststr.find("查询超时"), std::string::npos) << endless.rststr;
    EXPECT_LT(took, std::chrono::seconds(5));
    Outcome after = query("select name from sm_seqno");
    ASSERT_EQ(after.result, 1) << after.rststr;
    EXPECT_EQ(after.column("name"), (std::vector<std::string>{"A"}));
    expectWritesWork();
}

TEST_P(RawSqlBounds, AnAbandonedCallIsCancelledInTheDatabase) {
    std::atomic<bool> gone{false};
    std::thread client([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        gone = true;
    });
    Outcome abandoned;
    const auto start = Clock::now();
    {
        orvex::ado::CallWatch watch([&] { return gone.load(); });
        abandoned = query(endlessQuery());
    }
    const auto took = Clock::now() - start;
    client.join();
    EXPECT_EQ(abandoned.result, 0);
    EXPECT_LT(took, std::chrono::seconds(5));
    Outcome after = query("select name from sm_seqno");
    EXPECT_EQ(after.result, 1) << after.rststr;
}

// The text functions whose built-in work grows with the product of their inputs' lengths, over
// inputs of megabytes: each answers at once with its value, or a match still under way is
// refused at the bound; each is stopped when its caller leaves.
TEST_P(RawSqlBounds, OneFunctionCallEndsWithinTheBoundWhateverItsInputs) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's own functions";
    setConsoleValue("QueryMaxMegabytes", 64);
    setConsoleValue("QueryTimeoutSeconds", 8);
    const std::string zeros = "hex(zeroblob(10000000))", as = "printf('%.*c', 20000000, 'a')";
    const std::string longSet = "printf('%.*c', 50000, 'x') || '0'";
    struct Case {
        std::string sql;
        const char* answer;  // nullptr: no match, or the refusal at the bound
    };
    // Answered within the bound (SQLite's own instr() takes minutes over the first).
    const Case cases[] = {
        {"instr(" + zeros + ", hex(zeroblob(50000)) || '1')", "0"},
        {"instr(" + zeros + " || '1', hex(zeroblob(50000)) || '1')", "19900001"},
        {"length(replace(" + zeros + ", hex(zeroblob(50000)) || '1', 'x'))", "20000000"},
        {"length(replace(" + zeros + " || '1', hex(zeroblob(50000)) || '1', 'x'))", "19900001"},
        {"length(replace(" + zeros + ", '0', 'yy'))", "40000000"},
        {"length(trim(" + zeros + ", " + longSet + "))", "0"},
        {"length(ltrim(" + zeros + " || 'y', " + longSet + "))", "1"},
        {"length(rtrim('y' || " + zeros + ", " + longSet + "))", "1"},
        // Matches that would run for hours: no match, or the refusal at the bound.
        {as + " like '%' || printf('%.*c', 40000, 'a') || 'b%'", nullptr},
        {as + " like '%' || replace(printf('%.*c', 20000, 'a'), 'a', 'a_') || 'b%'", nullptr},
        {as + " glob '*' || printf('%.*c', 40000, 'a') || 'b*'", nullptr},
        {as + " glob '*' || replace(printf('%.*c', 300, 'a'), 'a', '[' || printf('%.*c', 100, 'c') || 'a]') || 'b*'",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto start = Clock::now();
        const Outcome outcome = query("select " + c.sql + " as v");
        const auto took = Clock::now() - start;
        std::printf("%.60s…: %lld ms\n", c.sql.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_LT(took, std::chrono::seconds(12));
        if (c.answer != nullptr) {
            ASSERT_EQ(outcome.result, 1) << outcome.rststr;
            EXPECT_EQ(outcome.text("v"), c.answer);
        } else if (outcome.result == 1) {
            EXPECT_EQ(outcome.text("v"), "0");
        } else {
            EXPECT_EQ(outcome.rststr, orvex::ado::kClientQueryTimedOut);
        }
    }

    // SQLite's own merge of two objects of 100,000 keys each would run for some forty seconds.
    const std::string object = "(with recursive r(i) as (select 1 union all select i+1 from r where i < 100000) "
                               "select json_group_object(? || i, 1) from r)";
    const auto merging = Clock::now();
    const Outcome merge = query("select length(json_patch(" + std::string(object).replace(object.find('?'), 1, "'a'") +
                                ", " + std::string(object).replace(object.find('?'), 1, "'b'") + ")) as v");
    EXPECT_LT(Clock::now() - merging, std::chrono::seconds(12));
    EXPECT_EQ(merge.result, 0);
    EXPECT_NE(merge.rststr.find("json_patch() 的两个值太大"), std::string::npos) << merge.rststr;

    setConsoleValue("QueryTimeoutSeconds", 600);
    std::atomic<bool> gone{false};
    // One character compared with a set of 49,000 is as much work as 49,000 compared with one.
    const std::string hostile[] = {as + " like '%' || printf('%.*c', 40000, 'a') || 'b%'",
                                   as + " glob '*[' || printf('%.*c', 49000, 'c') || ']b*'"};
    for (const std::string& match : hostile) {
        SCOPED_TRACE(match);
        gone = false;
        std::thread leaving([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            gone = true;
        });
        Outcome abandoned;
        const auto start = Clock::now();
        {
            orvex::ado::CallWatch watch([&] { return gone.load(); });
            abandoned = query("select " + match + " as v");
        }
        const auto took = Clock::now() - start;
        leaving.join();
        EXPECT_EQ(abandoned.rststr, orvex::ado::kClientQueryCancelled);
        // Left running, the match would take hours (and the call may take ten minutes): stopped
        // within seconds of the caller's leaving, however loaded the machine, it was stopped for it.
        EXPECT_LT(took, std::chrono::seconds(6));
    }
}

// The functions that take the place of SQLite's own answer as SQLite's own do (the sqlite3 tool
// runs them), in their value and its kind, over texts, blobs, numbers, NULLs, characters of
// several bytes and the wildcards' corners.
TEST_P(RawSqlBounds, TheBoundedFunctionsAnswerAsSqlitesOwn) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's own functions";
    const std::vector<std::string> expressions = {
        "instr('abc', 'c')", "instr('abc', '')", "instr('', 'a')", "instr(NULL, 'a')", "instr('a', NULL)",
        "instr(x'616263', x'63')", "instr('日本語テキスト', '語')", "instr(12345, 34)", "instr(x'616263', 'bc')",
        "instr('ab' || char(0) || 'cd', 'cd')", "instr(x'80', x'80')", "instr('a' || x'8080', x'80')",
        "instr('aé' || x'80' || 'é', 'é')", "instr(1.5, '.')",
        "replace('abcabc', 'b', 'XY')", "replace('aaa', 'aa', 'b')", "replace('abc', '', 'x')", "replace(123, '2', 'x')",
        "replace(5, '', '')", "replace(NULL, 'a', 'b')", "replace('a', NULL, 'b')", "replace('a', 'a', NULL)",
        "replace('日本日本', '日', '月')", "replace(x'616263', 'b', 'z')", "replace('abc', x'00', 'z')",
        "trim('xxhixx', 'x')", "ltrim('xxhixx', 'x')", "rtrim('xxhixx', 'x')", "trim('abcba', 'ab')", "trim('hi', '')",
        "trim(NULL, 'x')", "trim('x', NULL)", "trim('日本日', '日')", "trim(12321, 1)", "ltrim('ééa', 'é')",
        "rtrim('aéé', 'é')", "trim(x'c3a9c3', x'c3')", "ltrim(x'c3a9c3a9', x'c3c3a9')", "trim(5.0, '0')",
        "'abc' like 'a%'", "'abc' like 'A%'", "'abc' like '%b%'", "'abc' like '_b_'", "'abc' like 'a_'",
        "'a%c' like 'a\\%c' escape '\\'", "'abc' like 'a\\%c' escape '\\'", "'abc' like 'abc\\' escape '\\'",
        "'a_c' like 'a__' escape '_'", "'a%' like 'a%%' escape '%'", "'x' like NULL", "NULL like 'x'",
        "'x' like 'x' escape NULL", "'ab' like '%%b'", "'日本語' like '_本_'", "'abc' like ''", "'' like ''",
        "'' like '%'", "'aaa' like '%a%a%a%'", "'aa' like '%a%a%a%'", "'abcabc' like '%bc'", "'abcab' like '%bc'",
        "'abc' like 'a%b%c'", "'abc' like '%_'", "'' like '%_'", "123 like '1%'", "x'616263' like 'a_c'", "'abc' like x'61' || '%'", "x'61' like NULL",
        "'ab' || char(0) || 'cd' like 'ab'", "'a' || x'ff' || 'b' like 'a_b'", "'a' || x'c3' || 'b' like 'a_b'",
        "'abcabd' like '%ab_'", "'aXbXc' like '%X_X%'", "'abc' glob 'a*'", "'abc' glob '*[bc]'",
        "'abc' glob '[^a]*'", "'a]c' glob 'a[]]c'", "'a-c' glob 'a[a-]c'", "'abc' glob 'a[a-c]c'", "'abc' glob 'a['",
        "'abc' glob '?b?'", "'ABC' glob 'a*'", "'日本' glob '[日月]本'", "'a' glob '[!a]'", "'a' glob '[^]a]'",
        "'z' glob '[a-]'", "'-' glob '[a-]'", "'b' glob '[c-a]'", "'abc' glob '*[c'", "'a*c' glob 'a[*]c'",
        "'abcbc' glob '*b?'", "'ab' glob '*'", "'' glob '*'", "'' glob ''", "'a[b' glob '*[[]b'",
        "json_patch('{\"a\":1,\"b\":2}', '{\"b\":null,\"c\":3}')", "json_patch('[1]', '{\"a\":1}')",
        "json_patch('{\"a\":{\"x\":1}}', '{\"a\":{\"y\":2}}')", "json_patch(NULL, '{}')", "json_patch('{}', 5)",
        // Long values with few keys: little to merge.
        "length(json_patch(json_object('a', printf('%.*c', 2000000, 'x'), 'b', 1), "
        "json_object('b', printf('%.*c', 3000, 'y'), 'c', ':\"')))",
        // The JSON readers, and a JSON value handed on staying JSON.
        "json('  [1,  2 ] ')", "json_array_length('[1,2,3]')", "json_array_length('{\"a\":[1,2]}', '$.a')",
        "json_extract('{\"a\":1,\"b\":[2]}', '$.a', '$.b')", "json_extract('{\"a\":[1, 2]}', '$.a')",
        "json_extract(NULL, '$')", "'{\"a\":[1]}' -> '$.a'", "'{\"a\":\"x\"}' ->> '$.a'", "'[5,6]' -> 1",
        "json_array(json_extract('{\"a\":[1, 2]}', '$.a'))", "json_array('{\"a\":[1]}' -> '$.a')",
        "json_set('{}', '$.a', json('[ 1 ]'))", "json_set('{}', '$.a', '[ 1 ]')", "json_insert('{\"a\":1}', '$.b', json_array(1, 2))",
        "json_replace('{\"a\":1}', '$.a', 'x', '$.c', 3)", "json_remove('[1,2,3]', '$[1]')", "json_type('{\"a\":1.5}', '$.a')",
        "json_type('[]')", "json_valid('{')", "json_valid(x'7b7d')", "json_array(json_patch('{}', '{\"a\":[1]}'))",
        "json_object('k', json_set('[1]', '$[#]', json('{}')))",
        // Texts of nothing, an unknown conversion, a precision that only cuts the text.
        "printf('')", "format('')", "printf('%y', 1)", "printf('a%y', 1)", "printf('%.2000000000s', 'abc')",
        "printf('%.*s', 2000000000, 'abc')", "printf('%s', NULL)", "printf('%.3s', 'abcdef')", "printf('%5.2s', 'abc')",
        "printf('%.3c', 'x')", "printf('%')", "format('%d%%', 5)",
        // A '*' takes the low 32 bits of its number, as SQLite's printf reads it.
        "printf('%*d|', 2147483648, 5)", "printf('%.*c|', 4294967298, 'x')", "format('%*s|', 4294967299, 'a')",
        "printf('%-*d|', -2147483648, 1)", "printf('%*d|', -4294967291, 7)", "printf('%.*f', 8589934594, 1.5)",
    };
    char folder[] = "/tmp/orvex-functions-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string script = std::string(folder) + "/script.sql";
    {
        std::ofstream out(script);
        out << "pragma case_sensitive_like=on;\n";
        // In hex: a value may hold bytes that are no UTF-8 text.
        for (const std::string& e : expressions) out << "select hex(quote(" << e << "));\n";
    }
    std::vector<std::string> expected;
    FILE* tool = popen(("sqlite3 -batch :memory: < " + script + " 2>&1").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char line[4096];
    while (fgets(line, sizeof line, tool)) expected.emplace_back(line, strcspn(line, "\n"));
    pclose(tool);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(expected.size(), expressions.size());
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        SCOPED_TRACE(expressions[i]);
        const Outcome outcome = query("select hex(quote(" + expressions[i] + ")) as v");
        ASSERT_EQ(outcome.result, 1) << outcome.rststr;
        EXPECT_EQ(outcome.text("v"), expected[i]);
    }
}

// SQLite's parse of a JSON text holds some nine times the text: a JSON reader takes a text of at
// most a ninth of the longest value (here 1 MB, so 113 KB), and refuses a longer one naming the
// function and the bound, by whichever reader and route it comes; within it, it answers.
TEST_P(RawSqlBounds, AJsonTextIsReadOnlyWhileItsParseStaysWithinTheLongestValue) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's JSON functions";
    setConsoleValue("QueryMaxMegabytes", 1);
    const auto array = [](int elements) {
        return "('[' || substr(replace(printf('%.*c', " + std::to_string(elements) + ", 'x'), 'x', '1,'), 1, " +
               std::to_string(2 * elements - 1) + ") || ']')";
    };
    const std::string longer = array(60000), within = array(58000);  // 120,001 and 116,001 bytes
    const struct {
        std::string sql;
        const char* refused;  // the function the refusal names
    } cases[] = {
        {"select json_array_length(" + longer + ") as v", "json_array_length()"},
        {"select " + longer + " -> '$[0]' as v", "->"},
        {"select json_valid(" + longer + ") as v", "json_valid()"},
        {"select length(json_set(" + longer + ", '$[0]', 2)) as v", "json_set()"},
        {"select length(json_patch(" + longer + ", '{}')) as v", "json_patch()"},
        {"select length(json_patch('{}', " + longer + ")) as v", "json_patch()"},
        {"with t(x) as (select " + longer + ") select json_type(x) as v from t", "json_type()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.substr(0, 60));
        const Outcome refused = query(c.sql);
        EXPECT_EQ(refused.result, 0);
        EXPECT_NE(refused.rststr.find(std::string(c.refused) + " 的 JSON 文本太长：服务器解析的 JSON 文本至多 113 KB"),
                  std::string::npos)
            << refused.rststr;
        const Outcome command = this->command(c.sql);
        EXPECT_NE(command.rststr.find(std::string(c.refused) + " 的 JSON 文本太长"), std::string::npos) << command.rststr;
    }
    const Outcome answered = query("select json_array_length(" + within + ") as v");
    ASSERT_EQ(answered.result, 1) << answered.rststr;
    EXPECT_EQ(answered.text("v"), "58000");
}

TEST_P(RawSqlBounds, AnAnswerOverTheBoundFailsClearly) {
    setConsoleValue("QueryMaxRows", 10);
    setConsoleValue("QueryMaxMegabytes", 1);
    const std::string rows = "with recursive n(i) as (select 1 union all select i+1 from n where i < ";
    Outcome ten = query(rows + "10) select i from n");
    EXPECT_EQ(ten.result, 1) << ten.rststr;
    EXPECT_EQ(ten.rowCount(), 10u);
    Outcome eleven = query(rows + "11) select i from n");
    EXPECT_EQ(eleven.result, 0);
    EXPECT_NE(eleven.rststr.find("查询结果超过"), std::string::npos) << eleven.rststr;
    Outcome wide = query(onPostgres() ? "select repeat('x', 2000000) as big" : "select printf('%2000000s', 'x') as big");
    EXPECT_EQ(wide.result, 0);
    EXPECT_NE(wide.rststr.find("超过了服务器允许的大小"), std::string::npos) << wide.rststr;
}

// A sort larger than the memory the database gives it writes temporary files. One client
// statement's files stay within their bound: on SQLite QueryTempMegabytes, counted as they are
// written; on PostgreSQL the temp_file_limit the installation keeps on the clients' roles, which
// neither a query nor a command can lift. Past it the statement is refused naming the bound, and
// the same sort within the default bound is answered.
TEST_P(RawSqlBounds, AStatementsTemporaryFilesStayWithinTheirBound) {
    const std::string sort =
        onPostgres() ? "select i from generate_series(1, 300000) i order by md5(i::text) || repeat('x', 200) offset 299999"
                     : "with recursive n(i) as (select 1 union all select i+1 from n where i < 300000) "
                       "select i from n order by printf('%.200c', 'x') || i limit 1 offset 299999";
    const Outcome within = query(sort);
    ASSERT_EQ(within.result, 1) << within.rststr;
    EXPECT_EQ(within.rowCount(), 1u);
    if (onPostgres()) {
        const Outcome kept = query("select current_setting('temp_file_limit') as v");
        ASSERT_EQ(kept.result, 1) << kept.rststr;
        EXPECT_EQ(kept.text("v"), "1GB");
        EXPECT_EQ(query("select set_config('temp_file_limit', '-1', false) as v").result, 0);
        EXPECT_EQ(command("set temp_file_limit = -1").result, 0);
        setSmallBound();
        ASSERT_EQ(query("select current_setting('temp_file_limit') as v").text("v"), "4MB");
    } else {
        setConsoleValue("QueryTempMegabytes", 4);
        // The server looks at its settings again a second after it last did.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        EXPECT_EQ(command("pragma temp_store = memory").result, 0);
    }
    // On PostgreSQL the client roles belong to the whole test server, and another test's
    // installation on it meanwhile resets their settings in every database, as an installation
    // does: a statement answered after such a reset is tried again under the bound set again.
    const auto overTheBound = [&](const std::function<Outcome()>& run) {
        Outcome outcome = run();
        for (int tries = 1; onPostgres() && outcome.result == 1 && tries < 5; ++tries) {
            setSmallBound();
            outcome = run();
        }
        return outcome;
    };
    const Outcome over = overTheBound([&] { return query(sort); });
    EXPECT_EQ(over.result, 0);
    EXPECT_EQ(over.rststr.rfind(std::string(orvex::ado::kClientQueryTempTooLarge) + "（每条语句至多 4 MB）", 0), 0u)
        << over.rststr;
    const Outcome overByCommand = overTheBound([&] { return command(sort); });
    EXPECT_EQ(overByCommand.result, 0);
    EXPECT_EQ(overByCommand.rststr.rfind(std::string(orvex::ado::kClientCommandTempTooLarge) + "（每条语句至多 4 MB）", 0),
              0u)
        << overByCommand.rststr;
    // Nor does a command's setting move its sort outside the bounds: the sorter's worker threads
    // (whose files are their own) or a page cache that holds the sort in the server's memory.
    if (!onPostgres()) {
        for (const char* setting : {"pragma threads = 4", "pragma main.threads = 8", "pragma cache_size = -2000000",
                                    "pragma main.cache_size = 500000"}) {
            SCOPED_TRACE(setting);
            const Outcome moved = command(std::string(setting) + "; " + sort);
            EXPECT_EQ(moved.result, 0);
            EXPECT_EQ(moved.rststr.rfind(orvex::ado::kClientSortPragmaRefused, 0), 0u) << moved.rststr;
        }
        EXPECT_EQ(command("pragma cache_size").result, 1);  // reading it is left to the command
    }
    // The session goes on: a small query of it is answered.
    const Outcome after = query("select name from sm_seqno");
    EXPECT_EQ(after.result, 1) << after.rststr;
}

// An operator's sort runs in one process of the database server, whose bounds of temporary files
// and memory count each process: the plan the owner's own session makes for it has parallel
// workers, each of which would have the whole bound; the operator's query plans none.
TEST_P(RawSqlBounds, AnOperatorsSortRunsInOneProcessOfTheDatabaseServer) {
    if (!onPostgres()) GTEST_SKIP() << "PostgreSQL's parallel workers";
    run("insert into sm_parameter(orderno, name, hvalue) select i + 100, 'p' || i, md5(i::text) from "
        "generate_series(1, 400000) i");
    run("analyze sm_parameter");
    // The server's plans take workers wherever they may: their start costs nothing.
    run("do $$ begin execute format('alter database %I set parallel_setup_cost = 0', current_database()); execute "
        "format('alter database %I set parallel_tuple_cost = 0', current_database()); end $$");
    orvex::ado::ConnectionPool::instance().clear();
    const std::string sort = "explain select hvalue from sm_parameter order by hvalue";
    std::string owners;
    const auto ownPlan = select(sort);
    for (ownPlan->first(); !ownPlan->eof(); ownPlan->next()) owners += ownPlan->value(std::size_t{0}).toText() + "\n";
    ASSERT_NE(owners.find("Gather"), std::string::npos) << "the server plans no workers:\n" << owners;
    const Outcome operators = query(sort);
    ASSERT_EQ(operators.result, 1) << operators.rststr;
    std::string plan;
    for (const std::string& line : operators.column("QUERY PLAN")) plan += line + "\n";
    EXPECT_EQ(plan.find("Gather"), std::string::npos) << plan;
}

// A value longer than its column is declared to hold is refused in the system's words, the
// database's own after them (PostgreSQL holds a column to its width; SQLite stores what it is given).
TEST_P(RawSqlBounds, AValueLongerThanItsColumnIsRefusedInChinese) {
    if (!onPostgres()) GTEST_SKIP() << "SQLite holds no column to its width";
    const Outcome tooLong = command("update sm_seqno set name = '" + std::string(47, 'n') + "' where name = 'A'");
    EXPECT_EQ(tooLong.result, 0);
    EXPECT_EQ(tooLong.rststr.rfind(orvex::ado::kValueTooLongForColumn, 0), 0u) << tooLong.rststr;
    EXPECT_NE(tooLong.rststr.find("character varying(40)"), std::string::npos) << tooLong.rststr;
    EXPECT_EQ(select("select name from sm_seqno where orderno = 1")->value(std::size_t{0}).toText(), "A");
}

// A client's text longer than the server reads is refused before the database parses it (whose
// parser would hold some tens of times the text); one within the bound is answered.
TEST_P(RawSqlBounds, ATextLongerThanTheServerReadsIsRefusedBeforeTheDatabaseReadsIt) {
    const std::string padding(orvex::ado::kClientTextBytes, ' ');
    const Outcome within = query("select 1 as n" + padding.substr(13));
    EXPECT_EQ(within.result, 1) << within.rststr;
    for (const bool isCommand : {false, true}) {
        SCOPED_TRACE(isCommand ? "a command" : "a query");
        const std::string sql = "select 1 as n" + padding;
        const Outcome refused = isCommand ? command(sql) : query(sql);
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr.rfind(orvex::ado::kClientTextTooLong, 0), 0u) << refused.rststr.substr(0, 200);
        EXPECT_NE(refused.rststr.find(std::to_string(sql.size()) + " 字节"), std::string::npos);
    }
}

// The host's resident memory in bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_P(RawSqlBounds, DistinctLongQueryTextsDoNotGrowTheHost) {
    const std::string padding(1 << 20, ' ');
    query("select 1 as warm" + padding);
    const std::size_t before = residentBytes();
    for (int i = 0; i < 100; ++i) {
        Outcome outcome = query("select " + std::to_string(i) + " as n" + padding);
        ASSERT_EQ(outcome.result, 1) << outcome.rststr;
    }
    EXPECT_LT(residentBytes() - std::min(before, residentBytes()), std::size_t{48} << 20);
}

// A call refused for waiting: its text begins `begins`, it ended by the call's limit (with time to
// answer), and it states the call's whole wait as the caller measured it (`waited`, seconds).
void expectRefusedAtTheLimitStatingTheWait(const Outcome& outcome, const char* begins, double waited) {
    const double limit = std::chrono::duration<double>(orvex::ado::CallWaits::kLimit).count();
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.rststr.rfind(begins, 0), 0u) << outcome.rststr;
    const std::size_t stated = outcome.rststr.find("等待了 ");
    ASSERT_NE(stated, std::string::npos) << outcome.rststr;
    EXPECT_LT(waited, limit + 2.5);
    EXPECT_NEAR(std::stod(outcome.rststr.substr(stated + std::strlen("等待了 "))), waited, 1.0);
}

// Calls that wait several times for their turn while another connection (the sqlite3 tool) holds
// the file's write lock throughout: a clerk's save that first waits for a session of the pool
// while all are in use, an administrator's command that gives way to a clerk's save waiting for
// the lock, then waits for the lock itself, and an operator's query that waits for a session,
// then for the lock to note the session's use. All the waits of
// a call together stop at the call's limit, and its refusal states the call's whole wait as its
// caller measured it, not one wait's.
TEST_P(RawSqlBounds, ACallsWaitsTogetherStopAtItsLimitAndItsRefusalStatesThemAll) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's one writer";
    setConsoleValue("DatabaseSessions", 2);
    ASSERT_EQ(query("select 1 as n").result, 1);  // the server takes the bound
    const auto save = [&](const char* name) {
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_datadic_desc_new(G(), bag({{"datadictype", Variant("楼栋")}, {"name", Variant(name)}}), no, str,
                                           rs);
        });
    };
    // What keeps the call waiting before the lock does.
    enum class First { SessionsInUse, ClerkWaiting };
    struct Case {
        const char* what;
        First first;
        std::function<Outcome()> call;
    };
    const Case cases[] = {
        {"a clerk's save", First::SessionsInUse, [&] { return save("Z座"); }},
        {"an administrator's command", First::ClerkWaiting,
         [&] { return command("update sm_seqno set seqno=seqno+1 where name='A'"); }},
        {"an operator's query", First::SessionsInUse, [&] { return query("select count(*) as n from sm_seqno"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("update sm_session set last_used=last_used-600");  // its use is to be noted
        FILE* tool = popen(("sqlite3 " + (folder() / "orvex.db").string()).c_str(), "w");
        ASSERT_NE(tool, nullptr);
        std::fputs("BEGIN IMMEDIATE; UPDATE sm_seqno SET seqno=seqno WHERE name='A';\n", tool);
        std::fflush(tool);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::atomic<bool> started{false};
        std::thread beside([&] {
            if (c.first == First::ClerkWaiting) {
                started = true;
                save("Y座");
                return;
            }
            orvex::ado::Connection one(connectionString()), two(connectionString());
            one.open();
            two.open();
            started = true;
            std::this_thread::sleep_for(std::chrono::seconds(4));
        });
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        const Outcome outcome = c.call();
        const double waited = std::chrono::duration<double>(Clock::now() - start).count();
        beside.join();
        std::fputs("ROLLBACK;\n", tool);
        pclose(tool);
        std::printf("%s: refused after %.1f s: %s\n", c.what, waited, outcome.rststr.c_str());
        expectRefusedAtTheLimitStatingTheWait(outcome, orvex::ado::kDatabaseBusy, waited);
    }
}

// A clerk's save on PostgreSQL that waits for two locks in turn, each held by another session:
// the sessions' table, which the call's session check reads, for eight seconds, then the table the
// save writes, for longer than a call may wait. Its two waits together stop at the call's limit,
// its refusal states them both as its caller measured them, and nothing of it is stored.
TEST_P(RawSqlBounds, ASaveBehindTwoLocksStopsAtItsCallsLimitAndStatesBothWaits) {
    if (!onPostgres()) GTEST_SKIP() << "SQLite locks the file once, not rows and tables";
    ASSERT_EQ(query("select 1 as n").result, 1);  // the server takes its settings
    orvex::ado::Connection first(connectionString()), second(connectionString());
    first.open();
    second.open();
    first.beginTrans();
    first.executeRaw("lock table sm_session in access exclusive mode");
    second.beginTrans();
    second.executeRaw("lock table sm_datadic_desc in exclusive mode");
    std::thread lettingGo([&] {
        std::this_thread::sleep_for(std::chrono::seconds(8));
        first.rollbackTrans();
    });
    const auto start = Clock::now();
    const Outcome outcome = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_datadic_desc_new(G(), bag({{"datadictype", Variant("楼栋")}, {"name", Variant("两把锁")}}), no, str,
                                       rs);
    });
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    lettingGo.join();
    second.rollbackTrans();
    std::printf("a save behind two locks: refused after %.1f s: %s\n", waited, outcome.rststr.c_str());
    expectRefusedAtTheLimitStatingTheWait(outcome, orvex::ado::kDatabaseLocked, waited);
    EXPECT_EQ(select("select count(*) from sm_datadic_desc where name = '两把锁'")->value(std::size_t{0}).toInt64(), 0);
}

INSTANTIATE_ON_BOTH_DATABASES(RawSqlBounds);

}  // namespace
