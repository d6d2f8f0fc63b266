// A "\" that an operator types into a search is a character like any other, on both databases:
// dossier types are written with "\" between their levels, and PostgreSQL would otherwise read it
// as the escape character of every "like".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dossier/blo_do_dossier_catalog.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/numbering/blo_sm_vpd_list.h"
#include "server/operators/blo_sm_opr.h"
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

INSTANTIATE_ON_BOTH_DATABASES(SearchText);

}  // namespace
