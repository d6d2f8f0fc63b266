// The subsystem tree through its transaction functions: a name is unique under one parent, the
// tree is stored without being enforced, and a delete takes rights and bindings but no children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/frame/sessions.h"
#include "server/operators/blo_sm_subsystem.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

// Insert message for a duplicate unique key. The first test shows that the key is (pid, name).
const std::string kInsertDuplicate = "在记录[新增]时，[子系统(sm_subsystem)]的唯一关键字重复，不可以进行记录的[新增]!";

// Rids travel as decimal text, in the bags and in the compared columns alike.
std::string ridText(std::int32_t rid) { return std::to_string(rid); }

// No rows are seeded; each test builds its own tree through the insert transaction.
class SubsystemTree : public ServerDatabaseTest {
protected:
    Outcome insert(const Variant& subsystem) {
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_insert(G(), subsystem, no, str, rs); });
    }
    // Inserts under pid and returns the new rid. When no single row comes back it returns 0, and
    // the EXPECT has already failed the test.
    std::int32_t add(std::int32_t pid, const char* name, const char* code = "") {
        Outcome added = insert(bag({{"pid", ridText(pid).c_str()}, {"name", name}, {"code", code}}));
        EXPECT_EQ(added.result, 1) << added.rststr;
        return added.rowCount() == 1 ? added.rows()->value("rid").toInt32() : 0;
    }
    // Sends only the columns in values; columns left out keep their stored values.
    Outcome update(std::int32_t rid, const Variant& values) {
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_update(G(), rid, values, no, str, rs); });
    }
    // Rids from getdefault in the server's order. The bag decides which rows return.
    std::vector<std::string> children(const Variant& conditions) {
        Outcome found = callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_getdefault(G(), conditions, no, str, rs); });
        EXPECT_EQ(found.result, 1) << found.rststr;
        return found.column("rid");
    }
};

// The same name under pid 0 is refused even with a different code, while under top it is accepted.
TEST_P(SubsystemTree, ANameIsUniqueUnderOneParentOnly) {
    std::int32_t top = add(0, "人事");
    Outcome again = insert(bag({{"pid", "0"}, {"name", "人事"}, {"code", "other"}}));
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.rststr, kInsertDuplicate);
    EXPECT_EQ(count("sm_subsystem"), 1);

    std::int32_t below = add(top, "人事");
    EXPECT_NE(below, 0);

    // The parent need not exist, and a row may even become its own parent.
    std::int32_t orphan = add(4711, "孤儿");
    ASSERT_NE(orphan, 0);
    Outcome selfParent = update(orphan, bag({{"pid", ridText(orphan).c_str()}}));
    ASSERT_EQ(selfParent.result, 1) << selfParent.rststr;
    EXPECT_EQ(selfParent.text("pid"), ridText(orphan));

    // Renaming into a sibling's name is refused even when the update leaves pid as stored.
    std::int32_t sibling = add(top, "档案");
    // The key check takes the stored pid when the update leaves it out, so the new name collides
    // with the child named the same under top.
    Outcome clash = update(sibling, bag({{"name", "人事"}}));
    EXPECT_EQ(clash.result, 0);
    EXPECT_EQ(clash.rststr, "在记录[修改]时，[子系统(sm_subsystem)]的唯一关键字重复，不可以进行记录的[修改]!");
}

// pid belongs to the unique key and must be given; name defaults to empty and completes the key.
TEST_P(SubsystemTree, PidMustBeGivenWhileTheOtherColumnsDefault) {
    const std::string keyMissing = "在记录[新增]时必须对[子系统(sm_subsystem)]的唯一关键字字段进行赋值!";
    // The insert is refused before any row is written.
    Outcome withoutPid = insert(bag({{"name", "无父"}}));
    EXPECT_EQ(withoutPid.result, 0);
    EXPECT_EQ(withoutPid.rststr, keyMissing);
    EXPECT_EQ(count("sm_subsystem"), 0);

    // The orderno of 50 is not kept: as the next lines show, orderno follows the rid, and the
    // unset text columns default to empty.
    Outcome bare = insert(bag({{"pid", "0"}, {"orderno", "50"}}));
    ASSERT_EQ(bare.result, 1) << bare.rststr;
    std::vector<std::string> columns;
    for (const auto& field : bare.rows()->fields()) columns.push_back(field.name);
    EXPECT_EQ(columns, (std::vector<std::string>{"rid", "orderno", "pid", "name", "code", "helpfile", "descr"}));
    EXPECT_EQ(bare.text("orderno"), bare.text("rid"));
    EXPECT_EQ(bare.text("name"), "");
    EXPECT_EQ(bare.text("helpfile"), "");

    // locatebyak needs every key field, so pid alone is refused.
    Outcome keyless = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_subsystem_locatebyak(G(), bag({{"pid", "0"}}), no, str, rs);
    });
    EXPECT_EQ(keyless.result, 0);
    EXPECT_EQ(keyless.rststr,
              "在记录[按唯一关键字进行记录定位]时必须对[子系统(sm_subsystem)]的唯一关键字字段进行赋值!");
    // An empty name counts as a value: (0, "") locates the bare row.
    Outcome located = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_subsystem_locatebyak(G(), bag({{"pid", "0"}, {"name", ""}}), no, str, rs);
    });
    ASSERT_EQ(located.result, 1) << located.rststr;
    EXPECT_EQ(located.text("rid"), bare.text("rid"));
}

// The delete takes the rights and bindings that name this subsystem, but not its child subsystems.
TEST_P(SubsystemTree, DeleteTakesRightsAndBindingsButLeavesTheChildren) {
    std::int32_t parent = add(0, "系统");
    std::int32_t kept = add(0, "保留");
    std::int32_t first = add(parent, "子一");
    std::int32_t second = add(parent, "子二");
    // Plain SQL inserts skip the reference checks, so program rids 10 and 11 need not exist.
    for (int opr : {1, 2, 3})
        run("insert into sm_opr_subsystem(orderno,opr,subsystemid) values(0," + std::to_string(opr) + "," +
            ridText(parent) + ")");
    for (int pgm : {10, 11})
        run("insert into sm_subsystem_pgm(orderno,subsystemid,pgmid) values(0," + ridText(parent) + "," +
            std::to_string(pgm) + ")");
    // What names the other subsystems stays.
    for (std::int32_t other : {kept, first})
        run("insert into sm_opr_subsystem(orderno,opr,subsystemid) values(0,1," + ridText(other) + ")");
    run("insert into sm_subsystem_pgm(orderno,subsystemid,pgmid) values(0," + ridText(first) + ",10)");

    Outcome deleted =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_delete(G(), parent, no, str, rs); });
    ASSERT_EQ(deleted.result, 1) << deleted.rststr;
    EXPECT_TRUE(deleted.rstrs.isEmpty());
    // Four subsystems less the parent leave 3; five rights less 3 leave 2; three bindings less 2
    // leave 1.
    EXPECT_EQ(count("sm_subsystem"), 3);
    EXPECT_EQ(count("sm_opr_subsystem"), 2);
    EXPECT_EQ(count("sm_subsystem_pgm"), 1);
    // The children are kept and still name the deleted parent in pid.
    EXPECT_EQ(children(bag({{"pid", ridText(parent).c_str()}})),
              (std::vector<std::string>{ridText(first), ridText(second)}));

    // A second delete of the same rid finds no row and fails with the not-found message.
    Outcome missing =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_delete(G(), parent, no, str, rs); });
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.rststr,
              "在按主键进行[子系统(sm_subsystem)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");
}

TEST_P(SubsystemTree, GetDefaultGivesTheChildrenOfTheBagsParentByOrderno) {
    std::int32_t a = add(0, "A");
    std::int32_t b = add(0, "B");
    std::int32_t inner = add(a, "A1");
    std::int32_t c = add(0, "C");
    std::int32_t ord0 = 0, ord1 = 0;
    // Swaps the orderno values of a and c.
    Outcome swapped = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_exchgordno(G(), a, c, ord0, ord1, no, str, rs); });
    ASSERT_EQ(swapped.result, 1) << swapped.rststr;

    // At pid 0 the order is c (holding a's old number), then b, then a.
    EXPECT_EQ(children(bag({{"pid", "0"}})), (std::vector<std::string>{ridText(c), ridText(b), ridText(a)}));
    EXPECT_EQ(children(bag({{"pid", ridText(a).c_str()}})), (std::vector<std::string>{ridText(inner)}));
    // name is no condition for getdefault. All four rows return by orderno, with inner between b
    // and a, since a now holds c's largest number.
    EXPECT_EQ(children(bag({{"name", "B"}})),
              (std::vector<std::string>{ridText(c), ridText(b), ridText(inner), ridText(a)}));
}

// Code matches from its start, name matches anywhere, helpfile and descr are ignored, and pid must
// match whole.
TEST_P(SubsystemTree, QueryBlurByMatchesCodeFromItsStartAndNameAnywhere) {
    std::int32_t codeAB = add(0, "甲", "AB1");
    std::int32_t codeInside = add(0, "乙", "XAB");
    std::int32_t nameAB = add(0, "xABx", "");
    ASSERT_EQ(update(codeInside, bag({{"helpfile", "AB.htm"}, {"descr", "AB"}})).result, 1);

    struct Case {
        const char* what;
        Variant conditions;
        std::vector<std::string> rids;
    };
    // "AB" matches code AB1 but not XAB. Ignored conditions return all three rows. Every row sits
    // at pid 0, so pid 1 finds nothing.
    const Case cases[] = {
        {"code from its start", bag({{"code", "AB"}}), {ridText(codeAB)}},
        {"name anywhere", bag({{"name", "AB"}}), {ridText(nameAB)}},
        {"helpfile and descr are no conditions",
         bag({{"helpfile", "AB.htm"}, {"descr", "AB"}}),
         {ridText(codeAB), ridText(codeInside), ridText(nameAB)}},
        {"pid compared whole", bag({{"pid", "1"}}), {}},
    };
    for (const Case& c : cases) {
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_subsystem_queryblurby(G(), c.conditions, no, str, rs);
        });
        ASSERT_EQ(found.result, 1) << c.what << ": " << found.rststr;
        EXPECT_EQ(found.column("rid"), c.rids) << c.what;
    }
}

// Insert and delete under an ordinary operator are both refused with kSuperUserOnly.
TEST_P(SubsystemTree, OnlyTheSuperUserChangesTheTree) {
    std::int32_t rid = add(0, "人事");
    Variant clerk = globalFor("clerk", "普通");
    Outcome inserted = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_subsystem_insert(clerk, bag({{"pid", "0"}, {"name", "x"}}), no, str, rs);
    });
    Outcome deleted =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_delete(clerk, rid, no, str, rs); });
    for (const Outcome& refused : {inserted, deleted}) {
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, orvex::server::kSuperUserOnly);
    }
    EXPECT_EQ(count("sm_subsystem"), 1);
}

// Runs the tree tests once per database.
INSTANTIATE_ON_BOTH_DATABASES(SubsystemTree);

}  // namespace
