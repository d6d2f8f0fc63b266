// A "\" that an operator types into a search is a character like any other, on both databases:
// dossier types are written with "\" between their levels, and PostgreSQL would otherwise read it
// as the escape character of every "like".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dossier/blo_do_dossier_catalog.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/numbering/blo_sm_vpd_list.h"
#include "server/operators/blo_sm_opr.h"
#include "server/reference/blo_sm_sysctrl.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

class SearchText : public ServerDatabaseTest {};

TEST_P(SearchText, ABackslashStandsForItselfInEverySearch) {
    for (const char* fnumber : {"D-1", "D-2"}) {
        Outcome added = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_insert(
                G(), bag({{"fnumber", fnumber}, {"name", std::string(fnumber) == "D-1" ? "甲\\乙" : "甲乙"}}), no, str, rs);
        });
        ASSERT_EQ(added.result, 1) << added.rststr;
    }
    run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'规则\\一','A',0),(2,'规则一','B',0)");
    signIn("a\\b", "普通");
    signIn("ab", "普通");
    run("insert into sm_vpd_list(orderno,vocno,vocflag,makopr) values(1,'X\\1','蓝字',1),(2,'X1','蓝字',1)");

    struct Case {
        const char* behaviour;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
        const char* column;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases{
        {"a dossier's title, contained",
         [&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_queryblurby(G(), bag({{"name", "甲\\乙"}}), no, str, rs); },
         "fnumber", {"D-1"}},
        {"a title ending in the backslash",
         [&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_queryblurby(G(), bag({{"name", "甲\\"}}), no, str, rs); },
         "fnumber", {"D-1"}},
        {"the dossiers' search text, bound",
         [&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_search(G(), "甲\\乙", bag({}), no, str, rs); },
         "fnumber", {"D-1"}},
        {"a search text written into the statement",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_search(G(), "规则\\一", bag({}), no, str, rs); }, "name",
         {"规则\\一"}},
        {"an operator's login name in the short list",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_opr_queryopr(G(), bag({{"code", "a\\b"}}), no, str, rs); }, "code",
         {"a\\b"}},
        {"a voucher number's end",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_vpd_list_queryvocno(G(), bag({{"vocno", "\\1"}}), no, str, rs); },
         "vocno", {"X\\1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome found = callServer(c.call);
        ASSERT_EQ(found.result, 1) << found.rststr;
        EXPECT_EQ(found.column(c.column), c.found);
    }
}

// What the sqlite3 tool answers for each select over a database made by `setup`, LIKE
// case-sensitive as the server's is: each answer's rows joined by ",".
std::vector<std::string> sqliteToolAnswers(const std::string& setup, const std::vector<std::string>& selects) {
    const std::filesystem::path script = std::filesystem::temp_directory_path() / ("orvex-like-" + std::to_string(::getpid()) + ".sql");
    {
        std::ofstream out(script);
        out << "pragma case_sensitive_like=on;\n" << setup << ";\n";
        for (const std::string& select : selects) out << "select coalesce(group_concat(x, ','), '-') from (" << select << ");\n";
    }
    std::vector<std::string> answers;
    FILE* tool = popen(("sqlite3 -batch :memory: < " + script.string() + " 2>&1").c_str(), "r");
    char line[4096];
    while (tool != nullptr && std::fgets(line, sizeof line, tool) != nullptr) {
        std::string answer(line);
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        answers.push_back(answer == "-" ? "" : answer);
    }
    if (tool != nullptr) pclose(tool);
    std::filesystem::remove(script);
    return answers;
}

// The published queries in turn, on the one session the calls share: a contains-search, then
// prefixes of the same query one after the other, each answers the rows of the text given now, as
// the sqlite3 tool answers the same select alone over the same rows.
TEST_P(SearchText, EachQueryAnswersTheTextGivenNowWhateverWasSearchedBefore) {
    run("insert into sm_sysctrl(orderno,name,ctype,descr) values(101,'甲选项','单选','甲的选项'),(102,'乙选项','单选','乙的选项'),"
        "(103,'丙选项','多选','丙'),(104,'甲乙','单选','甲乙两项')");
    std::string setup = "create table sm_sysctrl (orderno integer, name text, ctype text, descr text)";
    auto stored = select("select orderno, name, ctype, descr from sm_sysctrl");
    for (stored->first(); !stored->eof(); stored->next()) {
        setup += ";\ninsert into sm_sysctrl values(" + stored->value("orderno").toText();
        for (const char* column : {"name", "ctype", "descr"}) {
            std::string quoted = stored->value(column).isNull() ? "" : stored->value(column).toText();
            for (std::size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2)) quoted.insert(at, 1, '\'');
            setup += ", '" + quoted + "'";
        }
        setup += ")";
    }
    struct Turn {
        const char* column;  // the query's column, or nullptr: the search
        const char* text;
        const char* like;    // the same search as a LIKE
    };
    const Turn turns[] = {
        {"descr", "选项", "descr like '%选项%'"}, {"name", "甲", "name like '甲%'"},   {"name", "乙", "name like '乙%'"},
        {"name", "丙", "name like '丙%'"},        {nullptr, "乙", "(name like '%乙%' or ctype like '%乙%' or descr like '%乙%')"},
        {"name", "甲乙", "name like '甲乙%'"},    {"name", "乙", "name like '乙%'"},   {"descr", "项", "descr like '%项%'"},
        {"name", "丙", "name like '丙%'"},
    };
    std::vector<std::string> selects;
    for (const Turn& turn : turns) selects.push_back(std::string("select name as x from sm_sysctrl where ") + turn.like + " order by orderno");
    const std::vector<std::string> expected = sqliteToolAnswers(setup, selects);
    ASSERT_EQ(expected.size(), std::size(turns));
    for (std::size_t i = 0; i < std::size(turns); ++i) {
        const Turn& turn = turns[i];
        SCOPED_TRACE(turn.like);
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return turn.column ? blo_sm_sysctrl_queryblurby(G(), bag({{turn.column, turn.text}}), no, str, rs)
                               : blo_sm_sysctrl_search(G(), turn.text, bag({}), no, str, rs);
        });
        ASSERT_EQ(found.result, 1) << found.rststr;
        // The search names no order: the rows are compared as a set.
        std::vector<std::string> names = found.column("name"), wanted;
        for (std::size_t from = 0; from < expected[i].size();) {
            const std::size_t comma = std::min(expected[i].find(',', from), expected[i].size());
            wanted.push_back(expected[i].substr(from, comma - from));
            from = comma + 1;
        }
        std::sort(names.begin(), names.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(names, wanted);
    }
}

INSTANTIATE_ON_BOTH_DATABASES(SearchText);

}  // namespace
