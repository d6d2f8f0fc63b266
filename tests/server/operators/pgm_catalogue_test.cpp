// The program catalogue through its transaction functions: the key on jobname, the query and
// search columns, and the delete that takes a program's desktop icons and bindings with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "server/frame/sessions.h"
#include "server/operators/blo_sm_pgm.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

// Each helper wraps one sm_pgm transaction function in callServer with G(), the super user's
// global, so these tests check the catalogue's rules, not its rights.
class ProgramCatalogue : public ServerDatabaseTest {
protected:
    Outcome insert(const Variant& program) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_insert(G(), program, no, str, rs); });
    }
    // Inserts a program from the three most used columns and returns the rid the insert answered.
    // The EXPECT lets a test go on after a failed insert.
    std::int32_t add(const char* jobname, const char* gbname = "", const char* code = "") {
        Outcome added = insert(bag({{"jobname", jobname}, {"gbname", gbname}, {"code", code}}));
        EXPECT_EQ(added.result, 1) << added.rststr;
        return added.rows()->value("rid").toInt32();
    }
    Outcome update(std::int32_t rid, const Variant& values) {
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_update(G(), rid, values, no, str, rs); });
    }
    Outcome remove(std::int32_t rid) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_delete(G(), rid, no, str, rs); });
    }
    Outcome blur(const Variant& conditions) {
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_queryblurby(G(), conditions, no, str, rs); });
    }
    // Swaps the orderno of two programs. ord0 and ord1 receive the new values, which no test
    // reads.
    void exchange(std::int32_t rid0, std::int32_t rid1) {
        std::int32_t ord0 = 0, ord1 = 0;
        Outcome swapped = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_pgm_exchgordno(G(), rid0, rid1, ord0, ord1, no, str, rs);
        });
        ASSERT_EQ(swapped.result, 1) << swapped.rststr;
    }
};

TEST_P(ProgramCatalogue, InsertStoresEveryColumnAndGivesTheRowAnOrdernoOfItsRid) {
    // The bag's orderno 77 is not kept; the insert sets orderno to the new rid.
    Outcome added = insert(bag({{"orderno", "77"},
                                {"gbname", "人员维护"},
                                {"jobname", "frm_sm_opr_mtn"},
                                {"dllname", "sm.bpl"},
                                {"version", "1.0"}}));
    ASSERT_EQ(added.result, 1) << added.rststr;
    ASSERT_EQ(added.rowCount(), 1u);
    auto row = added.rows();
    std::vector<std::string> columns;
    for (const auto& field : row->fields()) columns.push_back(field.name);
    // Columns come back in this fixed order. code, relpath and descr, absent from the bag, come
    // back empty.
    EXPECT_EQ(columns, (std::vector<std::string>{"rid", "orderno", "gbname", "jobname", "code", "dllname", "relpath",
                                                 "version", "descr"}));
    EXPECT_EQ(added.text("orderno"), added.text("rid"));
    EXPECT_EQ(added.text("gbname"), "人员维护");
    EXPECT_EQ(added.text("code"), "");
    EXPECT_EQ(added.text("relpath"), "");
    EXPECT_EQ(added.text("descr"), "");
}

TEST_P(ProgramCatalogue, JobnameIsTheUniqueKey) {
    const std::string insertDuplicate = "在记录[新增]时，[功能程序(sm_pgm)]的唯一关键字重复，不可以进行记录的[新增]!";
    const std::string updateDuplicate = "在记录[修改]时，[功能程序(sm_pgm)]的唯一关键字重复，不可以进行记录的[修改]!";
    std::int32_t opr = add("frm_sm_opr_mtn");
    std::int32_t seqno = add("frm_sm_seqno_mtn");

    Outcome again = insert(bag({{"jobname", "frm_sm_opr_mtn"}, {"gbname", "another"}}));
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.rststr, insertDuplicate);

    // A program without a function name is stored with the empty one, and only once.
    Outcome nameless = insert(bag({{"gbname", "无名"}}));
    // A program without a jobname is stored with the empty one. That empty jobname takes the key,
    // so a second nameless program is a duplicate and the table keeps three rows.
    ASSERT_EQ(nameless.result, 1) << nameless.rststr;
    EXPECT_EQ(nameless.text("jobname"), "");
    EXPECT_EQ(insert(bag({{"gbname", "无名二"}})).rststr, insertDuplicate);
    EXPECT_EQ(count("sm_pgm"), 3);

    Outcome taken = update(seqno, bag({{"jobname", "frm_sm_opr_mtn"}}));
    EXPECT_EQ(taken.result, 0);
    EXPECT_EQ(taken.rststr, updateDuplicate);
    // Keeping its own jobname is not a duplicate, so the update goes through and answers the
    // changed row.
    Outcome same = update(opr, bag({{"jobname", "frm_sm_opr_mtn"}, {"version", "2.0"}}));
    EXPECT_EQ(same.result, 1) << same.rststr;
    EXPECT_EQ(same.text("version"), "2.0");

    // The lookup by unique key refuses a bag without jobname, whatever other columns it holds.
    Outcome keyless = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_pgm_locatebyak(G(), bag({{"gbname", "x"}}), no, str, rs);
    });
    EXPECT_EQ(keyless.result, 0);
    EXPECT_EQ(keyless.rststr, "在记录[按唯一关键字进行记录定位]时必须对[功能程序(sm_pgm)]的唯一关键字字段进行赋值!");
    Outcome located = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_pgm_locatebyak(G(), bag({{"jobname", "frm_sm_seqno_mtn"}}), no, str, rs);
    });
    ASSERT_EQ(located.result, 1) << located.rststr;
    EXPECT_EQ(located.text("rid"), std::to_string(seqno));
}

TEST_P(ProgramCatalogue, DeleteTakesTheProgramsIconsAndBindingsWithIt) {
    std::int32_t gone = add("frm_gone");
    std::int32_t kept = add("frm_kept");
    // Three icons and two subsystem bindings name "gone"; one icon and one binding name "kept",
    // and only those must be left.
    for (int opr = 1; opr <= 3; ++opr)
        run("insert into sm_opr_desktop(orderno,opr,caption,pgmid,coordx,coordy,remark) values(0," +
            std::to_string(opr) + ",'icon'," + std::to_string(gone) + ",0,0,'')");
    run("insert into sm_opr_desktop(orderno,opr,caption,pgmid,coordx,coordy,remark) values(0,1,'other'," +
        std::to_string(kept) + ",0,0,'')");
    for (int subsystem : {5, 6})
        run("insert into sm_subsystem_pgm(orderno,subsystemid,pgmid) values(0," + std::to_string(subsystem) + "," +
            std::to_string(gone) + ")");
    run("insert into sm_subsystem_pgm(orderno,subsystemid,pgmid) values(0,5," + std::to_string(kept) + ")");

    Outcome deleted = remove(gone);
    EXPECT_EQ(deleted.result, 1) << deleted.rststr;
    // A delete answers no row set.
    EXPECT_TRUE(deleted.rstrs.isEmpty());
    EXPECT_EQ(count("sm_pgm"), 1);
    EXPECT_EQ(select("select pgmid from sm_opr_desktop")->value("pgmid").toInt32(), kept);
    EXPECT_EQ(count("sm_opr_desktop"), 1);
    EXPECT_EQ(select("select pgmid from sm_subsystem_pgm")->value("pgmid").toInt32(), kept);
    EXPECT_EQ(count("sm_subsystem_pgm"), 1);

    // A program that is not there: refused before anything that names the rid is touched.
    run("insert into sm_subsystem_pgm(orderno,subsystemid,pgmid) values(0,7,9999)");
    // These rows name a rid with no program. The delete fails at its lookup and leaves both rows,
    // so each count is 2.
    run("insert into sm_opr_desktop(orderno,opr,caption,pgmid,coordx,coordy,remark) values(0,2,'lost',9999,0,0,'')");
    Outcome missing = remove(9999);
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.rststr,
              "在按主键进行[功能程序(sm_pgm)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");
    EXPECT_EQ(count("sm_subsystem_pgm"), 2);
    EXPECT_EQ(count("sm_opr_desktop"), 2);
}

TEST_P(ProgramCatalogue, QueryBlurByComparesEachQueryColumnItsOwnWay) {
    std::int32_t abCode = add("j1", "甲", "AB12");
    std::int32_t abInside = add("j2", "乙", "XAB");
    std::int32_t abName = add("j3", "xxABxx", "");
    std::int32_t jobAB = add("jAB", "丁", "");
    // Inserted programs get orderno equal to rid, so after this swap jobAB sorts first and abCode
    // last. That is the order in all below.
    exchange(abCode, jobAB);  // the ordered answer follows orderno, not rid
    // Gives abName a descr and a dllname that contain "AB", for the descr and dllname cases.
    ASSERT_EQ(update(abName, bag({{"descr", "AB"}, {"dllname", "libAB.so"}})).result, 1);

    const std::string all = std::to_string(jobAB) + "," + std::to_string(abInside) + "," + std::to_string(abName) +
                            "," + std::to_string(abCode);
    struct Case {
        const char* what;
        Variant conditions;
        std::string rids;
    };
    // "AB" finds AB12 but not XAB in code, so code matches from its start. For gbname, jobname and
    // dllname it matches anywhere inside. descr and orderno are ignored, so all four rows come
    // back. "X" with "乙" finds only XAB.
    const Case cases[] = {
        {"code matches from its start only", bag({{"code", "AB"}}), std::to_string(abCode)},
        {"gbname matches anywhere inside", bag({{"gbname", "AB"}}), std::to_string(abName)},
        {"jobname matches anywhere inside", bag({{"jobname", "AB"}}), std::to_string(jobAB)},
        {"dllname matches anywhere inside", bag({{"dllname", "AB.s"}}), std::to_string(abName)},
        {"descr is never a condition", bag({{"descr", "AB"}}), all},
        {"orderno is never a condition", bag({{"orderno", "1"}}), all},
        {"rid is compared whole", bag({{"rid", std::to_string(abInside).c_str()}}), std::to_string(abInside)},
        {"two columns must both match", bag({{"code", "X"}, {"gbname", "乙"}}), std::to_string(abInside)},
    };
    for (const Case& c : cases) {
        Outcome found = blur(c.conditions);
        ASSERT_EQ(found.result, 1) << c.what << ": " << found.rststr;
        std::string rids;
        // Joins the answered rids with commas, in the order the answer gives them.
        for (const std::string& rid : found.column("rid")) rids += (rids.empty() ? "" : ",") + rid;
        EXPECT_EQ(rids, c.rids) << c.what;
    }
}

TEST_P(ProgramCatalogue, SearchLooksInTheSixSearchableColumnsButNotTheDescription) {
    add("frm_a", "查找中文", "");
    std::int32_t code = add("frm_b", "", "key1");
    ASSERT_EQ(update(code, bag({{"relpath", "bin\\key"}})).result, 1);
    std::int32_t described = add("frm_c");
    ASSERT_EQ(update(described, bag({{"descr", "key"}})).result, 1);
    std::int32_t versioned = add("frm_d");
    ASSERT_EQ(update(versioned, bag({{"version", "monkey"}})).result, 1);

    auto search = [&](const std::string& text, const Variant& conditions) {
        Outcome found = callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_search(G(), text, conditions, no, str, rs); });
        EXPECT_EQ(found.result, 1) << found.rststr;
        std::vector<std::string> jobs = found.column("jobname");
        std::sort(jobs.begin(), jobs.end());
        return jobs;
    };
    // "key" is found in frm_b's code and relpath and in frm_d's version "monkey", but not in
    // frm_c's descr.
    EXPECT_EQ(search("key", bag({})), (std::vector<std::string>{"frm_b", "frm_d"}));
    EXPECT_EQ(search("中文", bag({})), (std::vector<std::string>{"frm_a"}));
    // The conditions bag narrows the search: only the program with that rid is returned.
    EXPECT_EQ(search("frm_", bag({{"rid", std::to_string(code).c_str()}})), (std::vector<std::string>{"frm_b"}));
    // Empty search text returns all four programs.
    EXPECT_EQ(search("", bag({})).size(), 4u);
}

TEST_P(ProgramCatalogue, GetDefaultIsEveryProgramByOrdernoWhateverTheBagHolds) {
    std::int32_t first = add("frm_1");
    std::int32_t second = add("frm_2");
    std::int32_t third = add("frm_3");
    // After the swap, third has the lowest orderno and first the highest, so the expected order is
    // third, second, first, whatever the bag holds.
    exchange(first, third);
    for (const Variant& conditions : {bag({}), bag({{"jobname", "frm_2"}, {"pid", "1"}})}) {
        Outcome all = callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_getdefault(G(), conditions, no, str, rs); });
        ASSERT_EQ(all.result, 1) << all.rststr;
        EXPECT_EQ(all.column("rid"),
                  (std::vector<std::string>{std::to_string(third), std::to_string(second), std::to_string(first)}));
    }
}

TEST_P(ProgramCatalogue, OnlyTheSuperUserChangesTheCatalogue) {
    std::int32_t rid = add("frm_sm_opr_mtn");
    // An ordinary operator's global, used for every call below.
    Variant clerk = globalFor("clerk", "普通");
    std::int32_t ord0 = 0, ord1 = 0;
    struct Case {
        const char* what;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
    };
    const Case writes[] = {
        {"Insert",
         [&](auto& no, auto& str, auto& rs) {
             return blo_sm_pgm_insert(clerk, bag({{"jobname", "x"}}), no, str, rs);
         }},
        {"Update",
         [&](auto& no, auto& str, auto& rs) {
             return blo_sm_pgm_update(clerk, rid, bag({{"code", "x"}}), no, str, rs);
         }},
        {"Delete", [&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_delete(clerk, rid, no, str, rs); }},
        {"ExchgOrdno", [&](auto& no, auto& str,
                           auto& rs) { return blo_sm_pgm_exchgordno(clerk, rid, rid, ord0, ord1, no, str, rs); }},
    };
    // Every write, including a swap of a row with itself, is refused with result 0 and the super
    // user message.
    for (const Case& c : writes) {
        Outcome refused = callServer(c.call);
        EXPECT_EQ(refused.result, 0) << c.what;
        EXPECT_EQ(refused.rststr, orvex::server::kSuperUserOnly) << c.what;
    }
    // The refused update left code empty, and the locate read by the same clerk still succeeds.
    EXPECT_EQ(select("select code from sm_pgm")->value("code").toText(), "");
    Outcome read =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_pgm_locate(clerk, rid, no, str, rs); });
    EXPECT_EQ(read.result, 1) << read.rststr;
}

INSTANTIATE_ON_BOTH_DATABASES(ProgramCatalogue);

}  // namespace
