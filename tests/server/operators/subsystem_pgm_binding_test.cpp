// The programs of each subsystem through their transaction functions: a binding names a subsystem
// and a program that exist when it is written, and each pair is stored once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/frame/sessions.h"
#include "server/operators/blo_sm_subsystem_pgm.h"
#include "server/operators/dpo_sm_subsystem_pgm.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

// Expected server text when the referenced subsystem cannot be located by primary key;
// referenceRefused wraps it with the binding table, the reference label and the value that was
// given.
const std::string kNoSubsystem = "按照主键进行[子系统(sm_subsystem)]的记录定位时，未定位到记录，可能记录已被别人删除!";
// The same text for a program reference. It is expected only once the subsystem has been located,
// because the subsystem is checked first.
const std::string kNoProgram = "按照主键进行[功能程序(sm_pgm)]的记录定位时，未定位到记录，可能记录已被别人删除!";

// Rids travel into the condition bags as decimal text, and the returned columns are compared as
// text, so both sides use this one conversion.
std::string ridText(std::int32_t rid) { return std::to_string(rid); }

// Fixture run once per database. SetUp seeds two subsystems and two programs, so bindings have
// existing rows to reference.
class SubsystemPrograms : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        // A skipped parameter has no database to seed. The four rid fields then stay 0.
        if (IsSkipped()) return;
        run("insert into sm_subsystem(orderno,pid,name,code,helpfile,descr) values(0,0,'人事','','','')");
        run("insert into sm_subsystem(orderno,pid,name,code,helpfile,descr) values(0,0,'档案','','','')");
        run("insert into sm_pgm(orderno,gbname,jobname,code,dllname,relpath,version,descr) "
            "values(0,'','frm_a','','','','','')");
        run("insert into sm_pgm(orderno,gbname,jobname,code,dllname,relpath,version,descr) "
            "values(0,'','frm_b','','','','','')");
        // Rids are assigned by the database, so they are read back by the unique name or jobname
        // instead of being assumed.
        subsystem1 = ridOf("select rid from sm_subsystem where name='人事'");
        subsystem2 = ridOf("select rid from sm_subsystem where name='档案'");
        program1 = ridOf("select rid from sm_pgm where jobname='frm_a'");
        program2 = ridOf("select rid from sm_pgm where jobname='frm_b'");
    }
    // Reads the rid column of the select's first row. The query must return at least one row.
    std::int32_t ridOf(const std::string& sql) { return select(sql)->value("rid").toInt32(); }

    // Runs the insert transaction under the fixture's global G() and gathers the result flag, the
    // message and the returned rows into one Outcome.
    Outcome insert(const Variant& binding) {
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_pgm_insert(G(), binding, no, str, rs); });
    }
    // Binds through the transaction and returns the new rid. A failed insert fails the test
    // through EXPECT_EQ and returns 0, so callers can use 0 only as a marker.
    std::int32_t bind(std::int32_t subsystem, std::int32_t program) {
        Outcome bound = insert(bag({{"subsystemid", ridText(subsystem).c_str()}, {"pgmid", ridText(program).c_str()}}));
        EXPECT_EQ(bound.result, 1) << bound.rststr;
        // Checking rowCount first means a refused insert never reads a row from an empty result.
        return bound.rowCount() == 1 ? bound.rows()->value("rid").toInt32() : 0;
    }
    // Only the columns present in values are sent. The tests below rely on absent columns keeping
    // their stored values and escaping the reference checks.
    Outcome update(std::int32_t rid, const Variant& values) {
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_pgm_update(G(), rid, values, no, str, rs); });
    }

    std::int32_t subsystem1 = 0, subsystem2 = 0, program1 = 0, program2 = 0;
};

// The unique key is the (subsystemid, pgmid) pair. The same program under another subsystem is
// accepted, so the table ends with two rows.
TEST_P(SubsystemPrograms, APairIsBoundOnce) {
    std::int32_t rid = bind(subsystem1, program1);
    // Repeating subsystem1 with program1 is refused with result 0 and the duplicate-key message,
    // and the first row stays as it was.
    Outcome again = insert(bag({{"subsystemid", ridText(subsystem1).c_str()}, {"pgmid", ridText(program1).c_str()}}));
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.rststr,
              "在记录[新增]时，[子系统和程序绑定关系(sm_subsystem_pgm)]的唯一关键字重复，不可以进行记录的[新增]!");
    EXPECT_NE(bind(subsystem2, program1), 0);
    EXPECT_EQ(count("sm_subsystem_pgm"), 2);

    // A query by rid returns exactly these four columns, in this order.
    Outcome first =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_pgm_query(G(), rid, no, str, rs); });
    std::vector<std::string> columns;
    for (const auto& field : first.rows()->fields()) columns.push_back(field.name);
    EXPECT_EQ(columns, (std::vector<std::string>{"rid", "orderno", "subsystemid", "pgmid"}));
    // A new binding's orderno is taken from its rid, so a row with rid 7 gets orderno 7 and sorts
    // after older rows.
    EXPECT_EQ(first.text("orderno"), ridText(rid));
}

// The first failing reference decides the message. The subsystem is located before the program.
TEST_P(SubsystemPrograms, WritesLocateTheSubsystemThenTheProgramBeforeAnything) {
    const std::string s1 = ridText(subsystem1), p1 = ridText(program1);
    struct Case {
        const char* what;
        Variant binding;
        std::string message;
    };
    // With both 9999 values only the subsystem is reported, so the program is never located. A
    // missing key counts as 0, but the message shows an empty value. Text that is not a whole
    // number reports the conversion error inside the same reference message.
    const Case cases[] = {
        {"an unknown subsystem is reported even when the program is unknown too",
         bag({{"subsystemid", "9999"}, {"pgmid", "9999"}}), referenceRefused("子系统和程序绑定关系(sm_subsystem_pgm)", "子系统", "9999", kNoSubsystem)},
        {"an unknown program of a known subsystem", bag({{"subsystemid", s1.c_str()}, {"pgmid", "9999"}}),
         referenceRefused("子系统和程序绑定关系(sm_subsystem_pgm)", "程序", "9999", kNoProgram)},
        {"no subsystem at all counts as subsystem 0", bag({{"pgmid", p1.c_str()}}),
         referenceRefused("子系统和程序绑定关系(sm_subsystem_pgm)", "子系统", "", kNoSubsystem)},
        {"no program at all counts as program 0", bag({{"subsystemid", s1.c_str()}}),
         referenceRefused("子系统和程序绑定关系(sm_subsystem_pgm)", "程序", "", kNoProgram)},
        {"a subsystem that is no whole number", bag({{"subsystemid", "x1"}, {"pgmid", p1.c_str()}}),
         referenceRefused("子系统和程序绑定关系(sm_subsystem_pgm)", "子系统", "x1", "Conversion failed when converting the varchar value 'x1' to data type int.")},
    };
    for (const Case& c : cases) {
        Outcome refused = insert(c.binding);
        EXPECT_EQ(refused.result, 0) << c.what;
        EXPECT_EQ(refused.rststr, c.message) << c.what;
    }
    // None of the refused inserts wrote a row.
    EXPECT_EQ(count("sm_subsystem_pgm"), 0);

    // An update locates only the references it carries.
    std::int32_t rid = bind(subsystem1, program1);
    // Deleting the referenced rows with plain SQL skips the cascade of the subsystem and program
    // deletes, so the binding is left naming rows that are gone.
    run("delete from sm_subsystem where rid=" + s1);
    run("delete from sm_pgm where rid=" + p1);
    // An update that carries only orderno locates no reference, so it succeeds even though both
    // referenced rows were deleted.
    Outcome reordered = update(rid, bag({{"orderno", "42"}}));
    ASSERT_EQ(reordered.result, 1) << reordered.rststr;
    EXPECT_EQ(reordered.text("orderno"), "42");
    // Only pgmid is carried and program2 exists, so the move succeeds; the dangling subsystemid is
    // not looked up.
    Outcome moved = update(rid, bag({{"pgmid", ridText(program2).c_str()}}));
    ASSERT_EQ(moved.result, 1) << moved.rststr;
    EXPECT_EQ(moved.text("pgmid"), ridText(program2));
    // Carrying subsystemid again, even with its stored value, makes the update locate it, and it
    // fails with the subsystem message.
    Outcome lost = update(rid, bag({{"subsystemid", s1.c_str()}, {"pgmid", ridText(program2).c_str()}}));
    EXPECT_EQ(lost.result, 0);
    EXPECT_EQ(lost.rststr, referenceRefused("子系统和程序绑定关系(sm_subsystem_pgm)", "子系统", s1, kNoSubsystem));
}

// exchgordno swaps the orderno values of a and b. The test does not inspect its output parameters
// ord0 and ord1.
TEST_P(SubsystemPrograms, GetDefaultGivesTheBindingsOfTheBagsSubsystemByOrderno) {
    std::int32_t a = bind(subsystem1, program1);
    std::int32_t other = bind(subsystem2, program1);
    std::int32_t b = bind(subsystem1, program2);
    std::int32_t ord0 = 0, ord1 = 0;
    Outcome swapped = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_subsystem_pgm_exchgordno(G(), a, b, ord0, ord1, no, str, rs);
    });
    ASSERT_EQ(swapped.result, 1) << swapped.rststr;

    // Returns the rid column of getdefault in the order the server gives it.
    auto defaults = [&](const Variant& conditions) {
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_subsystem_pgm_getdefault(G(), conditions, no, str, rs);
        });
        EXPECT_EQ(found.result, 1) << found.rststr;
        return found.column("rid");
    };
    // Only subsystem1's bindings come back. After the swap b holds a's smaller orderno, so b comes
    // before a.
    EXPECT_EQ(defaults(bag({{"subsystemid", ridText(subsystem1).c_str()}})),
              (std::vector<std::string>{ridText(b), ridText(a)}));
    // pgmid is no condition for getdefault, so all three rows return in orderno order: b with a's
    // old number, then other, then a with b's old number.
    EXPECT_EQ(defaults(bag({{"pgmid", ridText(program2).c_str()}})),
              (std::vector<std::string>{ridText(b), ridText(other), ridText(a)}));
}

// The text "frm" would match both programs' jobnames if it were applied. Only the subsystemid
// equality decides, so a comes back alone.
TEST_P(SubsystemPrograms, SearchTextAddsNothingToTheEqualityConditions) {
    std::int32_t a = bind(subsystem1, program1);
    bind(subsystem2, program2);
    Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_subsystem_pgm_search(G(), "frm", bag({{"subsystemid", ridText(subsystem1).c_str()}}), no, str,
                                           rs);
    });
    ASSERT_EQ(found.result, 1) << found.rststr;
    EXPECT_EQ(found.column("rid"), (std::vector<std::string>{ridText(a)}));
}

// Deleting a binding cascades nowhere, so both subsystems and both programs remain.
TEST_P(SubsystemPrograms, DeleteRemovesTheBindingAlone) {
    std::int32_t rid = bind(subsystem1, program1);
    Outcome deleted =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_pgm_delete(G(), rid, no, str, rs); });
    ASSERT_EQ(deleted.result, 1) << deleted.rststr;
    EXPECT_EQ(count("sm_subsystem_pgm"), 0);
    EXPECT_EQ(count("sm_subsystem"), 2);
    EXPECT_EQ(count("sm_pgm"), 2);
}

// DeleteByRef deletes the rows that match the columns assigned through Set.
TEST_P(SubsystemPrograms, DeleteByRefRemovesByTheAssignedColumnsOnly) {
    bind(subsystem1, program1);
    bind(subsystem2, program1);
    std::int32_t kept = bind(subsystem1, program2);
    orvex::ado::Connection connection(connectionString());
    {
        // The scope ends the data object before the final counts are taken.
        Tdpo_sm_subsystem_pgm bindings(connection);
        // After Clear no column is assigned, and DeleteByRef removes nothing: all 3 rows remain,
        // rather than every row being deleted.
        bindings.Clear();
        bindings.DeleteByRef();
        EXPECT_EQ(count("sm_subsystem_pgm"), 3);
        // With only pgmid assigned, both program1 bindings go whatever their subsystem, leaving
        // the subsystem1/program2 row.
        bindings.Set("pgmid", Variant(program1));
        bindings.DeleteByRef();
    }
    EXPECT_EQ(count("sm_subsystem_pgm"), 1);
    EXPECT_EQ(select("select rid from sm_subsystem_pgm")->value("rid").toInt32(), kept);
}

// globalFor builds the global of an ordinary operator. Insert and delete both return 0 with
// kSuperUserOnly.
TEST_P(SubsystemPrograms, OnlyTheSuperUserChangesTheBindings) {
    std::int32_t rid = bind(subsystem1, program1);
    Variant clerk = globalFor("clerk", "普通");
    Outcome inserted = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_subsystem_pgm_insert(
            clerk, bag({{"subsystemid", ridText(subsystem2).c_str()}, {"pgmid", ridText(program2).c_str()}}), no, str,
            rs);
    });
    Outcome deleted =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_subsystem_pgm_delete(clerk, rid, no, str, rs); });
    for (const Outcome& refused : {inserted, deleted}) {
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, orvex::server::kSuperUserOnly);
    }
    // The refused calls changed nothing: only the binding made through G() remains.
    EXPECT_EQ(count("sm_subsystem_pgm"), 1);
}

// Instantiates every test once for each database the fixture supports.
INSTANTIATE_ON_BOTH_DATABASES(SubsystemPrograms);

}  // namespace
