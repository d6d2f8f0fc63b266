// The operators' desktop icons, tools and subsystem rights through their transaction functions:
// the references located before a write, the keys of two columns, the defaults, the queries
// that differ from table to table, and the deletes of operators, programs and subsystems that
// reach these tables by their reference columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/statement_trace.h"
#include "server/frame/entity_data_object.h"
#include "server/frame/sessions.h"
#include "server/operators/blo_sm_opr.h"
#include "server/operators/blo_sm_opr_desktop.h"
#include "server/operators/blo_sm_opr_subsystem.h"
#include "server/operators/blo_sm_opr_tools.h"
#include "server/operators/blo_sm_pgm.h"
#include "server/operators/blo_sm_subsystem.h"
#include "server/operators/dpo_sm_opr_desktop.h"
#include "server/operators/dpo_sm_opr_subsystem.h"
#include "server/operators/dpo_sm_opr_tools.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
using orvex::ado::StatementTrace;
using orvex::server::TableSettings;

namespace {

using Values = std::vector<std::pair<std::string, Variant>>;

// The rows the tables name, made before each test.
struct Named {
    // Each field holds the rid of a row that nameRows finds or inserts. The rights rows pick
    // subsystems[n], so those tests use only n of 0 and 1.
    std::int32_t opr = 0, otherOpr = 0, pgm = 0;
    std::int32_t subsystems[2] = {};
};

// Rids travel as text: bag values are built from it, and expected column texts are compared
// against it.
std::string id(std::int32_t rid) { return std::to_string(rid); }

// The three tables side by side: their functions, and a complete row of an operator (n tells two
// rows of one operator apart by their key).
struct RightsTable {
    // name is the bare table name used in SQL and in count(). caption is the display name that the
    // server's messages put before it.
    std::string name;
    std::string caption;
    // The table's settings, handed to TEntityDataObject when DeleteByRef is driven directly.
    const TableSettings& (*settings)();
    // The exact field order of the row that a successful insert returns.
    std::vector<std::string> columns;
    // Every pointer is typed after the desktop function, so the tools and subsystem functions
    // stored here must share those signatures.
    decltype(&blo_sm_opr_desktop_insert) insert;
    decltype(&blo_sm_opr_desktop_update) update;
    decltype(&blo_sm_opr_desktop_delete) remove;
    decltype(&blo_sm_opr_desktop_locate) locate;
    decltype(&blo_sm_opr_desktop_locatebyak) locateByAK;
    decltype(&blo_sm_opr_desktop_querymatchby) matchBy;
    // Builds a row that passes every reference check. Only the second key column depends on n: the
    // caption suffix for icons and tools, and the subsystem for rights. Rows with n of 0 and 1 for
    // one operator therefore never collide.
    Values (*row)(const Named& named, std::int32_t opr, int n);

    // For example "操作员常用桌面(sm_opr_desktop)", the form every expected message quotes.
    std::string tableName() const { return caption + "(" + name + ")"; }
};

// Icons carry two references, the operator and the program. Their key is the operator with the
// caption.
const RightsTable kDesktop{
    "sm_opr_desktop", "操作员常用桌面", orvex::server::sm_opr_desktop_settings,
    {"rid", "orderno", "opr", "caption", "pgmid", "coordx", "coordy", "remark"},
    blo_sm_opr_desktop_insert, blo_sm_opr_desktop_update, blo_sm_opr_desktop_delete, blo_sm_opr_desktop_locate,
    blo_sm_opr_desktop_locatebyak, blo_sm_opr_desktop_querymatchby,
    [](const Named& named, std::int32_t opr, int n) {
        // With n = 0 the caption is "记事本0" and with n = 1 it is "记事本1". Every icon points at the
        // one named program.
        return Values{{"opr", id(opr)}, {"caption", "记事本" + id(n)}, {"pgmid", id(named.pgm)},
                      {"coordx", "10"}, {"coordy", "20"}, {"remark", "常用"}};
    }};

// Tools reference only the operator. Their key is the operator with the caption, and cmdline is
// plain data.
const RightsTable kTools{
    "sm_opr_tools", "操作员常用工具", orvex::server::sm_opr_tools_settings,
    {"rid", "orderno", "opr", "caption", "cmdline", "coordx", "coordy", "remark"},
    blo_sm_opr_tools_insert, blo_sm_opr_tools_update, blo_sm_opr_tools_delete, blo_sm_opr_tools_locate,
    blo_sm_opr_tools_locatebyak, blo_sm_opr_tools_querymatchby,
    [](const Named&, std::int32_t opr, int n) {
        // Named is unused because a tool names no program or subsystem.
        return Values{{"opr", id(opr)}, {"caption", "计算器" + id(n)}, {"cmdline", "calc.exe"},
                      {"coordx", "10"}, {"coordy", "20"}, {"remark", "常用"}};
    }};

// Subsystem rights reference an operator and a subsystem, and the pair is the key.
const RightsTable kRights{
    "sm_opr_subsystem", "角色对业务系统权限", orvex::server::sm_opr_subsystem_settings,
    {"rid", "orderno", "opr", "subsystemid"},
    blo_sm_opr_subsystem_insert, blo_sm_opr_subsystem_update, blo_sm_opr_subsystem_delete,
    blo_sm_opr_subsystem_locate, blo_sm_opr_subsystem_locatebyak, blo_sm_opr_subsystem_querymatchby,
    [](const Named& named, std::int32_t opr, int n) {
        // n picks subsystems[0] or subsystems[1], the only two made by nameRows.
        return Values{{"opr", id(opr)}, {"subsystemid", id(named.subsystems[n])}};
    }};

// The loop tests run over the tables in this order, desktop first.
const std::vector<const RightsTable*> kTables{&kDesktop, &kTools, &kRights};

// The server uses this text when a locate by primary key finds nothing. The three constants below
// are the same text for the referenced tables.
std::string notLocated(const std::string& tableName) {
    return "按照主键进行[" + tableName + "]的记录定位时，未定位到记录，可能记录已被别人删除!";
}
const std::string kNoOperator = notLocated("人员(sm_opr)");
const std::string kNoProgram = notLocated("功能程序(sm_pgm)");
const std::string kNoSubsystem = notLocated("子系统(sm_subsystem)");

// label is "新增" for an insert and "修改" for an update, and it appears twice in the text.
std::string duplicateKey(const RightsTable& table, const std::string& label) {
    return "在记录[" + label + "]时，[" + table.tableName() + "]的唯一关键字重复，不可以进行记录的[" + label + "]!";
}

// Used where a function promises no display order, so that only the set of values is compared.
std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// Texts of every statement traced since the last clear, in the order they ran.
std::vector<std::string> statements() {
    std::vector<std::string> texts;
    for (const auto& entry : StatementTrace::entries()) texts.push_back(entry.text);
    return texts;
}

// Whether a row of the table was located by its rid since the trace began.
bool located(const std::string& table) {
    // Matched as a suffix, so " from sm_opr where rid=:H_rid" does not also match a locate on
    // sm_opr_desktop.
    const std::string byRid = " from " + table + " where rid=:H_rid";
    for (const std::string& text : statements())
        if (text.ends_with(byRid)) return true;
    return false;
}

// A parameterized fixture, so each TEST_P below runs once per database instantiated at the end.
class OperatorRights : public ServerDatabaseTest {
protected:
    // nameRows is skipped when the base fixture skips the test, because it would need a live
    // database.
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (!IsSkipped()) nameRows();
    }
    // Disabling and clearing the trace here keeps one test's statements out of the next.
    void TearDown() override {
        StatementTrace::setEnabled(false);
        StatementTrace::clear();
        ServerDatabaseTest::TearDown();
    }

    // The rows the tables name, each made when it is not there.
    void nameRows() {
        // rowOf reuses rows left by earlier runs, so the rids are only known after this call.
        named_.opr = rowOf("sm_opr(code,name)", "'zhang','张三'", "sm_opr where code='zhang'");
        named_.otherOpr = rowOf("sm_opr(code,name)", "'li','李四'", "sm_opr where code='li'");
        named_.pgm = rowOf("sm_pgm(jobname,gbname)", "'frm_note','记事本'", "sm_pgm where jobname='frm_note'");
        named_.subsystems[0] = rowOf("sm_subsystem(pid,name)", "0,'财务'", "sm_subsystem where name='财务'");
        named_.subsystems[1] = rowOf("sm_subsystem(pid,name)", "0,'人事'", "sm_subsystem where name='人事'");
    }
    // Selects the row and inserts it only when none is found. The second select reads the rid,
    // whether the row was just inserted or already there.
    std::int32_t rowOf(const std::string& into, const std::string& values, const std::string& from) {
        if (select("select rid from " + from)->recordCount() == 0) run("insert into " + into + " values(" + values + ")");
        return select("select rid from " + from)->value("rid").toInt32();
    }
    // Packs the name/value pairs into a parameter bag and returns its data. That is the form the
    // server functions take as a row, changes or conditions.
    static Variant bagOf(const Values& values) {
        TOvParameters parameters;
        for (const auto& [name, value] : values) parameters.SetParam(name, value);
        return parameters.GetData();
    }
    // Clearing before enabling means statements() returns only what runs after this call.
    void trace() {
        StatementTrace::clear();
        StatementTrace::setEnabled(true);
    }

    // Takes the global explicitly so that the rights test can insert as a non-super user. The
    // overload below uses G().
    Outcome insert(const RightsTable& t, const Values& values, const Variant& global) {
        Variant row = bagOf(values);
        // callServer supplies the result number, message and recordset out-parameters and collects
        // them with the return value into an Outcome.
        return callServer([&](auto& no, auto& str, auto& rs) { return t.insert(global, row, no, str, rs); });
    }
    Outcome insert(const RightsTable& t, const Values& values) { return insert(t, values, G()); }
    // Records a failure without stopping the test and returns 0 when no single row came back.
    // Callers that need the rid assert it is non-zero.
    std::int32_t add(const RightsTable& t, std::int32_t opr, int n) {
        Outcome added = insert(t, t.row(named_, opr, n));
        EXPECT_EQ(added.result, 1) << t.name << ": " << added.rststr;
        // Insert returns the stored row, so its rid is read from the recordset.
        return added.rowCount() == 1 ? added.rows()->value("rid").toInt32() : 0;
    }
    Outcome update(const RightsTable& t, std::int32_t rid, const Values& values) {
        Variant changes = bagOf(values);
        return callServer([&](auto& no, auto& str, auto& rs) { return t.update(G(), rid, changes, no, str, rs); });
    }
    Outcome matchBy(const RightsTable& t, const Values& values) {
        Variant conditions = bagOf(values);
        return callServer([&](auto& no, auto& str, auto& rs) { return t.matchBy(G(), conditions, no, str, rs); });
    }
    // Serves every function shaped as (global, conditions, out-parameters), such as locateByAK,
    // queryblurby, querymatchby and getdefault.
    template <typename Function>
    Outcome read(Function function, const Values& values) {
        Variant conditions = bagOf(values);
        return callServer([&](auto& no, auto& str, auto& rs) { return function(G(), conditions, no, str, rs); });
    }

    // Refreshed in SetUp, and again by the cascade test after each delete removes one of these
    // rows.
    Named named_;
};

TEST_P(OperatorRights, InsertReturnsTheWholeRowWithOrdernoOfItsRid) {
    for (const RightsTable* t : kTables) {
        SCOPED_TRACE(t->name);
        Values row = t->row(named_, named_.opr, 0);
        Outcome added = insert(*t, row);
        ASSERT_EQ(added.result, 1) << added.rststr;
        EXPECT_EQ(added.rstno, 0);
        EXPECT_EQ(added.rststr, "");
        ASSERT_EQ(added.rowCount(), 1u);
        std::vector<std::string> columns;
        for (const auto& field : added.rows()->fields()) columns.push_back(field.name);
        // The whole row comes back, not just the supplied columns, in the table's column order.
        EXPECT_EQ(columns, t->columns);
        // The insert overwrites orderno with the new rid, so display order starts at insertion
        // order.
        EXPECT_EQ(added.text("orderno"), added.text("rid"));
        // Each supplied value must be stored unchanged, compared as text.
        for (const auto& [column, value] : row) EXPECT_EQ(added.text(column.c_str()), value.toText()) << column;
    }
}

TEST_P(OperatorRights, TheKeyIsPerOperator) {
    for (const RightsTable* t : kTables) {
        SCOPED_TRACE(t->name);
        std::int32_t first = add(*t, named_.opr, 0);
        Outcome again = insert(*t, t->row(named_, named_.opr, 0));
        EXPECT_EQ(again.result, 0);
        EXPECT_EQ(again.rststr, duplicateKey(*t, "新增"));
        // The refused insert wrote nothing, so only the first row is left.
        EXPECT_EQ(count(t->name), 1);

        // The same key for another operator is another row.
        std::int32_t other = add(*t, named_.otherOpr, 0);
        ASSERT_NE(other, 0);

        // An update may not take the key of another row, whether it carries the whole key or
        // only the operator.
        Outcome whole = update(*t, other, t->row(named_, named_.opr, 0));
        EXPECT_EQ(whole.result, 0);
        EXPECT_EQ(whole.rststr, duplicateKey(*t, "修改"));
        // Changing only opr also collides, because the row already holds the same second key
        // column. The check must combine the carried values with the stored ones.
        Outcome operatorOnly = update(*t, other, {{"opr", id(named_.opr)}});
        EXPECT_EQ(operatorOnly.rststr, duplicateKey(*t, "修改"));
        // Both refused updates left the other row with otherOpr, so matching on opr finds only the
        // first row.
        EXPECT_EQ(matchBy(*t, {{"opr", id(named_.opr)}}).column("rid"), std::vector<std::string>{id(first)});
    }
}

// Each reference is located before the transaction begins, in the order of the settings, and
// the first that fails ends the call with its own message and nothing written.
TEST_P(OperatorRights, InsertLocatesItsReferencesBeforeAnyWrite) {
    struct Case {
        const char* behaviour;
        const RightsTable* table;
        std::function<Values(const Named&)> row;
        std::string message;
        // The referenced table left unread shows the order of the checks. For example, a missing
        // operator on an icon fails before sm_pgm is ever located.
        std::string neverRead;  // a referenced table the failure leaves unread
    };
    // Drops a column from the row, so the server sees it as absent rather than empty.
    auto without = [](Values values, const std::string& column) {
        std::erase_if(values, [&](const auto& value) { return value.first == column; });
        return values;
    };
    // Replaces the value of an existing column; a column not in the row is left absent.
    auto with = [](Values values, const std::string& column, const std::string& text) {
        for (auto& value : values)
            if (value.first == column) value.second = Variant(text);
        return values;
    };
    // A dropped reference is located as rid 0 and fails with an empty value in the message. A
    // non-numeric pgmid fails with the database's conversion error as the reason.
    const std::vector<Case> cases{
        {"icon of an operator that does not exist", &kDesktop,
         [&](const Named& n) { return with(kDesktop.row(n, n.opr, 0), "opr", "999999"); },
         referenceRefused("操作员常用桌面(sm_opr_desktop)", "操作员", "999999", kNoOperator), "sm_pgm"},
        {"icon without an operator counts it as rid 0", &kDesktop,
         [&](const Named& n) { return without(kDesktop.row(n, n.opr, 0), "opr"); }, referenceRefused("操作员常用桌面(sm_opr_desktop)", "操作员", "", kNoOperator),
         "sm_pgm"},
        {"icon without a program counts it as rid 0", &kDesktop,
         [&](const Named& n) { return without(kDesktop.row(n, n.opr, 0), "pgmid"); }, referenceRefused("操作员常用桌面(sm_opr_desktop)", "功能", "", kNoProgram),
         ""},
        {"icon of a program that does not exist", &kDesktop,
         [&](const Named& n) { return with(kDesktop.row(n, n.opr, 0), "pgmid", "999999"); },
         referenceRefused("操作员常用桌面(sm_opr_desktop)", "功能", "999999", kNoProgram), ""},
        {"icon whose program is no whole number", &kDesktop,
         [&](const Named& n) { return with(kDesktop.row(n, n.opr, 0), "pgmid", "7x"); },
         referenceRefused("操作员常用桌面(sm_opr_desktop)", "功能", "7x", "Conversion failed when converting the varchar value '7x' to data type int."),
         ""},
        {"tool without an operator", &kTools,
         [&](const Named& n) { return without(kTools.row(n, n.opr, 0), "opr"); }, referenceRefused("操作员常用工具(sm_opr_tools)", "操作员", "", kNoOperator),
         ""},
        {"tool of an operator that does not exist", &kTools,
         [&](const Named& n) { return with(kTools.row(n, n.opr, 0), "opr", "999999"); },
         referenceRefused("操作员常用工具(sm_opr_tools)", "操作员", "999999", kNoOperator), ""},
        {"right of an operator that does not exist", &kRights,
         [&](const Named& n) { return with(kRights.row(n, n.opr, 0), "opr", "999999"); },
         referenceRefused("角色对业务系统权限(sm_opr_subsystem)", "人员", "999999", kNoOperator), "sm_subsystem"},
        {"right without a subsystem counts it as rid 0", &kRights,
         [&](const Named& n) { return without(kRights.row(n, n.opr, 0), "subsystemid"); },
         referenceRefused("角色对业务系统权限(sm_opr_subsystem)", "子系统", "", kNoSubsystem), ""},
        {"right on a subsystem that does not exist", &kRights,
         [&](const Named& n) { return with(kRights.row(n, n.opr, 0), "subsystemid", "999999"); },
         referenceRefused("角色对业务系统权限(sm_opr_subsystem)", "子系统", "999999", kNoSubsystem), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Tracing starts after the fixture's own setup, so only statements of this insert are
        // examined.
        trace();
        Outcome refused = insert(*c.table, c.row(named_));
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, c.message);
        // A refused call returns no recordset.
        EXPECT_FALSE(refused.rstrs.isRecordset());
        std::vector<std::string> ran = statements();
        // No "begin" statement at all shows the reference checks run before any transaction, not
        // inside one that is then rolled back.
        EXPECT_EQ(std::count(ran.begin(), ran.end(), "begin"), 0) << "no transaction may begin";
        // An empty neverRead skips this check: tools have a single reference, and a failing second
        // reference leaves nothing unread.
        if (!c.neverRead.empty()) {
            EXPECT_FALSE(located(c.neverRead));
        }
        // The table is emptied nowhere in this loop, so a count of 0 holds only because every case
        // in the list is refused.
        EXPECT_EQ(count(c.table->name), 0);
    }
}

TEST_P(OperatorRights, UpdateLocatesOnlyTheReferencesItCarries) {
    struct Case {
        const char* behaviour;
        const RightsTable* table;
        Values changes;
        // An empty message means the update must succeed and return the changed columns.
        std::string message;  // empty: the update is done
        // Referenced tables that this update must not locate, because it does not carry their
        // column.
        std::vector<std::string> unread;
    };
    const std::vector<Case> cases{
        {"icon moved: nothing to locate", &kDesktop, {{"coordx", "5"}, {"orderno", "3"}}, "", {"sm_opr", "sm_pgm"}},
        {"icon given to a missing operator", &kDesktop, {{"opr", "999999"}},
         referenceRefused("操作员常用桌面(sm_opr_desktop)", "操作员", "999999", kNoOperator), {"sm_pgm"}},
        {"icon pointed at a missing program", &kDesktop, {{"pgmid", "999999"}},
         referenceRefused("操作员常用桌面(sm_opr_desktop)", "功能", "999999", kNoProgram), {"sm_opr"}},
        {"tool's command line changed", &kTools, {{"cmdline", "notepad.exe"}}, "", {"sm_opr"}},
        {"tool given to a missing operator", &kTools, {{"opr", "999999"}}, referenceRefused("操作员常用工具(sm_opr_tools)", "操作员", "999999", kNoOperator),
         {}},
        {"right reordered: nothing to locate", &kRights, {{"orderno", "3"}}, "", {"sm_opr", "sm_subsystem"}},
        {"right moved to a missing subsystem", &kRights, {{"subsystemid", "999999"}},
         referenceRefused("角色对业务系统权限(sm_opr_subsystem)", "子系统", "999999", kNoSubsystem), {"sm_opr"}},
        {"right moved to another subsystem", &kRights, {{"subsystemid", id(named_.subsystems[1])}}, "", {"sm_opr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Emptying the table first keeps the fresh row from colliding with the previous case's row
        // on the key.
        run("delete from " + c.table->name);
        std::int32_t rid = add(*c.table, named_.opr, 0);
        // The trace begins after add, so the locates done by the insert are not counted against
        // the update.
        trace();
        Outcome changed = update(*c.table, rid, c.changes);
        for (const std::string& table : c.unread) EXPECT_FALSE(located(table)) << table;
        if (c.message.empty()) {
            ASSERT_EQ(changed.result, 1) << changed.rststr;
            // The returned row reflects each change, including an orderno set directly by the
            // changes.
            for (const auto& [column, value] : c.changes) EXPECT_EQ(changed.text(column.c_str()), value.toText());
        } else {
            EXPECT_EQ(changed.result, 0);
            EXPECT_EQ(changed.rststr, c.message);
            // A refused update leaves the stored row intact: its opr is still the original and
            // orderno still equals the rid set at insert.
            auto stored = select("select opr, orderno from " + c.table->name);
            EXPECT_EQ(stored->value("opr").toInt32(), named_.opr);
            EXPECT_EQ(stored->value("orderno").toInt32(), rid);
        }
    }
}

TEST_P(OperatorRights, MissingRowsAndKeysFailWithTheTablesMessages) {
    for (const RightsTable* t : kTables) {
        SCOPED_TRACE(t->name);
        // rid + 100 below is taken to name no row, since each table holds only this one row of the
        // test.
        std::int32_t rid = add(*t, named_.opr, 0);

        Outcome found = callServer([&](auto& no, auto& str, auto& rs) { return t->locate(G(), rid, no, str, rs); });
        EXPECT_EQ(found.result, 1) << found.rststr;
        Outcome missing =
            callServer([&](auto& no, auto& str, auto& rs) { return t->locate(G(), rid + 100, no, str, rs); });
        EXPECT_EQ(missing.result, 0);
        EXPECT_EQ(missing.rststr, notLocated(t->tableName()));

        Outcome byKey = read(t->locateByAK, t->row(named_, named_.opr, 0));
        ASSERT_EQ(byKey.result, 1) << byKey.rststr;
        EXPECT_EQ(byKey.text("rid"), id(rid));
        // Only half of the two-column key is supplied, which is refused before any lookup with the
        // "must assign" message.
        Outcome halfKey = read(t->locateByAK, {{"opr", id(named_.opr)}});
        EXPECT_EQ(halfKey.result, 0);
        EXPECT_EQ(halfKey.rststr,
                  "在记录[按唯一关键字进行记录定位]时必须对[" + t->tableName() + "]的唯一关键字字段进行赋值!");
        // A full key that no row has: with n = 1 the caption or subsystem differs from the stored
        // row.
        Outcome otherKey = read(t->locateByAK, t->row(named_, named_.opr, 1));
        EXPECT_EQ(otherKey.rststr,
                  "按唯一关键字进行[" + t->tableName() + "]的记录定位时，未定位到记录，可能记录已被别人删除!");

        // Updating a missing rid has its own message, which differs from the locate message.
        Outcome vanished = update(*t, rid + 100, {{"orderno", "1"}});
        EXPECT_EQ(vanished.result, 0);
        EXPECT_EQ(vanished.rststr,
                  "按照主键进行[" + t->tableName() + "]表的记录更新时，未更新到记录，可能记录已被别人删除!");

        // Deletes are called twice on the same rid, so the call is wrapped once.
        auto remove = [&](std::int32_t which) {
            return callServer([&](auto& no, auto& str, auto& rs) { return t->remove(G(), which, no, str, rs); });
        };
        Outcome deleted = remove(rid);
        EXPECT_EQ(deleted.result, 1) << deleted.rststr;
        // A successful delete returns no recordset.
        EXPECT_FALSE(deleted.rstrs.isRecordset());
        // The second delete finds no row in the query it runs before deleting, and fails with that
        // message.
        Outcome twice = remove(rid);
        EXPECT_EQ(twice.result, 0);
        EXPECT_EQ(twice.rststr, "在按主键进行[" + t->tableName() +
                                    "]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");
    }
}

TEST_P(OperatorRights, OnlyTheSuperUserWrites) {
    // A global for a user who is not the super user; globalFor comes from the fixture.
    Variant clerk = globalFor("clerk", "操作员");
    for (const RightsTable* t : kTables) {
        SCOPED_TRACE(t->name);
        // The row is added with G(), so only the clerk's own writes are refused.
        std::int32_t rid = add(*t, named_.opr, 0);
        Outcome inserted = insert(*t, t->row(named_, named_.opr, 1), clerk);
        EXPECT_EQ(inserted.result, 0);
        EXPECT_EQ(inserted.rststr, orvex::server::kSuperUserOnly);
        Outcome deleted =
            callServer([&](auto& no, auto& str, auto& rs) { return t->remove(clerk, rid, no, str, rs); });
        // A refused delete leaves the row, so the count is still 1 below.
        EXPECT_EQ(deleted.rststr, orvex::server::kSuperUserOnly);
        EXPECT_EQ(count(t->name), 1);
        // Reading stays open to every operator.
        Outcome read = callServer([&](auto& no, auto& str, auto& rs) { return t->locate(clerk, rid, no, str, rs); });
        EXPECT_EQ(read.result, 1) << read.rststr;
    }
}

// What the deletes of operators, programs and subsystems run on these tables.
TEST_P(OperatorRights, DeleteByRefRemovesTheRowsThatNameTheDeletedRow) {
    struct Case {
        const RightsTable* table;
        Values assigned;
        std::string statement;  // empty: nothing runs
        // Rows left of the four after the delete.
        long long left;
    };
    const std::string opr = id(named_.opr);
    // All icons share one program, so deleting by pgmid leaves none. A subsystem names only the n
    // = 0 row of each operator, so two remain. A caption, or no assignment at all, is no reference
    // and runs nothing. A rid that no row names runs the delete but removes nothing.
    const std::vector<Case> cases{
        {&kDesktop, {{"opr", opr}}, "delete from sm_opr_desktop where opr =:H_opr", 2},
        {&kDesktop, {{"pgmid", id(named_.pgm)}}, "delete from sm_opr_desktop where pgmid =:H_pgmid", 0},
        {&kDesktop,
         {{"opr", opr}, {"pgmid", id(named_.pgm)}},
         "delete from sm_opr_desktop where opr =:H_opr and pgmid =:H_pgmid",
         2},
        {&kDesktop, {{"caption", "记事本0"}}, "", 4},
        {&kTools, {{"opr", opr}}, "delete from sm_opr_tools where opr =:H_opr", 2},
        {&kTools, {}, "", 4},
        {&kRights, {{"opr", opr}}, "delete from sm_opr_subsystem where opr =:H_opr", 2},
        {&kRights,
         {{"subsystemid", id(named_.subsystems[0])}},
         "delete from sm_opr_subsystem where subsystemid =:H_subsystemid",
         2},
        {&kRights, {{"opr", "999999"}}, "delete from sm_opr_subsystem where opr =:H_opr", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.empty() ? c.table->name + " with no reference" : c.statement);
        // Refilling from empty gives each case the same four rows.
        run("delete from " + c.table->name);
        for (std::int32_t operatorRid : {named_.opr, named_.otherOpr})
            for (int n : {0, 1}) add(*c.table, operatorRid, n);

        {
            // A separate connection, scoped to this block, so that the object and its connection
            // end before the statements and counts are checked.
            orvex::ado::Connection connection(connectionString());
            orvex::server::TEntityDataObject references(c.table->settings(), connection);
            // Clearing first means only the case's own columns are set when DeleteByRef reads
            // them.
            references.Clear();
            for (const auto& [column, value] : c.assigned) references.Set(column, value);
            // Traced only after the object is built and filled, so the one recorded statement is
            // the delete itself.
            trace();
            references.DeleteByRef();
        }
        std::vector<std::string> ran = statements();
        // Exactly one statement, or none at all; no select or locate may run alongside the delete.
        EXPECT_EQ(ran, c.statement.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.statement});
        EXPECT_EQ(count(c.table->name), c.left);
        // The next case's refill then runs untraced until trace() enables it again.
        StatementTrace::setEnabled(false);
    }
}

TEST_P(OperatorRights, DeletingAnOperatorProgramOrSubsystemTakesItsRowsAlong) {
    struct Case {
        const char* behaviour;
        decltype(&blo_sm_opr_delete) remove;
        std::int32_t (*rid)(const Named&);
        // How many of each table's four rows are left after the delete.
        long long icons, tools, rights;  // left of the four rows of each table
    };
    // An operator owns half of each table. The program is named only by icons, all four of them.
    // The first subsystem is named only by the n = 0 right of each operator.
    const std::vector<Case> cases{
        {"an operator", blo_sm_opr_delete, [](const Named& n) { return n.opr; }, 2, 2, 2},
        {"a program", blo_sm_pgm_delete, [](const Named& n) { return n.pgm; }, 0, 4, 4},
        {"a subsystem", blo_sm_subsystem_delete, [](const Named& n) { return n.subsystems[0]; }, 4, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The previous case deleted one of the named rows, so rowOf inserts it again and its new
        // rid is read.
        nameRows();
        for (const RightsTable* t : kTables) {
            // Each table is refilled from empty with two rows per operator.
            run("delete from " + t->name);
            for (std::int32_t operatorRid : {named_.opr, named_.otherOpr})
                for (int n : {0, 1}) add(*t, operatorRid, n);
        }
        std::int32_t rid = c.rid(named_);
        // These are the delete functions of the referenced tables themselves, not of the rights
        // tables.
        Outcome deleted = callServer([&](auto& no, auto& str, auto& rs) { return c.remove(G(), rid, no, str, rs); });
        ASSERT_EQ(deleted.result, 1) << deleted.rststr;
        EXPECT_EQ(count(kDesktop.name), c.icons);
        EXPECT_EQ(count(kTools.name), c.tools);
        EXPECT_EQ(count(kRights.name), c.rights);
    }
}

TEST_P(OperatorRights, AnIconNeedsItsReferencesAndDefaultsTheRest) {
    // Only the two references are given. Caption and remark default to empty text and the
    // coordinates to 0.
    Outcome bare = insert(kDesktop, {{"opr", id(named_.opr)}, {"pgmid", id(named_.pgm)}});
    ASSERT_EQ(bare.result, 1) << bare.rststr;
    EXPECT_EQ(bare.text("caption"), "");
    EXPECT_EQ(bare.text("coordx"), "0");
    EXPECT_EQ(bare.text("coordy"), "0");
    EXPECT_EQ(bare.text("remark"), "");
    // The empty title is a title like any other.
    Outcome again = insert(kDesktop, {{"opr", id(named_.opr)}, {"pgmid", id(named_.pgm)}});
    EXPECT_EQ(again.rststr, duplicateKey(kDesktop, "新增"));
    EXPECT_EQ(insert(kDesktop, {{"opr", id(named_.otherOpr)}, {"pgmid", id(named_.pgm)}}).result, 1);
}

TEST_P(OperatorRights, IconQueriesCompareTitlesByPartAndRemarksOnlyWhenMatching) {
    auto icon = [&](const char* caption, const char* remark) {
        return insert(kDesktop, {{"opr", id(named_.opr)}, {"pgmid", id(named_.pgm)}, {"caption", caption},
                                 {"remark", remark}});
    };
    // Four icons in this order, which is their display order, since orderno is each icon's rid.
    ASSERT_EQ(icon("文件管理", "甲").result, 1);
    ASSERT_EQ(icon("记事本", "乙").result, 1);
    ASSERT_EQ(icon("公文", "乙").result, 1);
    ASSERT_EQ(icon("它's", "甲").result, 1);

    struct Case {
        const char* behaviour;
        std::function<Outcome()> call;
        std::vector<std::string> captions;
        // When false, the captions are compared sorted, because the function promises no order.
        bool ordered = true;  // in display order; else in any order
    };
    // The calls run later in the loop, so the bags are captured by value.
    auto blur = [&](Values v) { return [this, v] { return read(blo_sm_opr_desktop_queryblurby, v); }; };
    auto match = [&](Values v) { return [this, v] { return read(blo_sm_opr_desktop_querymatchby, v); }; };
    auto search = [&](std::string text, Values v) {
        return [this, text, v] {
            Variant conditions = bagOf(v);
            return callServer([&](auto& no, auto& str, auto& rs) {
                return blo_sm_opr_desktop_search(G(), text, conditions, no, str, rs);
            });
        };
    };
    const std::vector<std::string> all{"文件管理", "记事本", "公文", "它's"};
    // blur compares the caption by part and ignores both the remark and empty values. match
    // compares remark and caption whole, so "文" matches no caption. search looks for the text
    // inside the caption, and a quote in it is taken literally. getdefault ignores the operator in
    // the bag here.
    const std::vector<Case> cases{
        {"blur: a part of the title", blur({{"caption", "文"}}), {"文件管理", "公文"}},
        {"blur: the remark is no condition", blur({{"remark", "甲"}}), all},
        {"blur: an empty value is no condition", blur({{"caption", ""}, {"pgmid", id(named_.pgm)}}), all},
        {"match: the remark compared", match({{"remark", "甲"}}), {"文件管理", "它's"}},
        {"match: the title compared whole", match({{"caption", "文"}}), {}},
        {"search: the title contains the text", search("本", {}), {"记事本"}, false},
        {"search: a quote in the text", search("'s", {}), {"它's"}, false},
        {"search: match conditions and the text", search("文", {{"remark", "乙"}, {"caption", "公文"}}), {"公文"},
         false},
        {"default: every icon, whatever the bag",
         [this] { return read(blo_sm_opr_desktop_getdefault, {{"opr", "999999"}}); }, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome found = c.call();
        ASSERT_EQ(found.result, 1) << found.rststr;
        if (c.ordered) {
            EXPECT_EQ(found.column("caption"), c.captions);
        } else {
            EXPECT_EQ(sorted(found.column("caption")), sorted(c.captions));
        }
    }
}

TEST_P(OperatorRights, ToolsKeepTheirCommandLineOutOfTheLooseQueries) {
    // A tool needs only its operator. The caption, cmdline and remark default to empty and coordx
    // to 0.
    Outcome bare = insert(kTools, {{"opr", id(named_.opr)}});
    ASSERT_EQ(bare.result, 1) << bare.rststr;
    EXPECT_EQ(bare.text("caption"), "");
    EXPECT_EQ(bare.text("cmdline"), "");
    EXPECT_EQ(bare.text("coordx"), "0");
    EXPECT_EQ(bare.text("remark"), "");
    // Two bare tools of one operator share the empty caption and so collide on the key.
    EXPECT_EQ(insert(kTools, {{"opr", id(named_.opr)}}).rststr, duplicateKey(kTools, "新增"));
    // A tool may share its title with an icon of the same operator.
    ASSERT_EQ(insert(kDesktop, kDesktop.row(named_, named_.opr, 0)).result, 1);
    ASSERT_EQ(insert(kTools, {{"opr", id(named_.opr)}, {"caption", "记事本0"}, {"cmdline", "notepad.exe"}}).result, 1);

    // Both tools come back, so queryblurby does not filter on cmdline at all.
    EXPECT_EQ(read(blo_sm_opr_tools_queryblurby, {{"cmdline", "notepad.exe"}}).rowCount(), 2u);
    // querymatchby does compare cmdline, so only the tool with that command line is found.
    EXPECT_EQ(read(blo_sm_opr_tools_querymatchby, {{"cmdline", "notepad.exe"}}).column("caption"),
              std::vector<std::string>{"记事本0"});
    // getdefault returns both tools of named_.opr even though otherOpr was asked for.
    EXPECT_EQ(read(blo_sm_opr_tools_getdefault, {{"opr", id(named_.otherOpr)}}).rowCount(), 2u);
}

// The coordinates are searched only with a whole number, so that every database answers alike.
TEST_P(OperatorRights, ToolSearchComparesCoordinatesWithWholeNumbersOnly) {
    // ASSERT_EQ inside the lambda returns only from the lambda, so a failed insert stops this
    // helper but not the test.
    auto tool = [&](const char* caption, const char* x, const char* y) {
        Outcome added = insert(kTools, {{"opr", id(named_.opr)}, {"caption", caption}, {"coordx", x}, {"coordy", y}});
        ASSERT_EQ(added.result, 1) << added.rststr;
    };
    // The first two tools match 30 only by a coordinate, and the third only by its caption.
    tool("计算器", "30", "0");
    tool("画图", "0", "30");
    tool("版本30", "1", "1");
    tool("记事本", "5", "6");

    struct Case {
        std::string text;
        Values conditions;
        std::vector<std::string> captions;
    };
    // "30" matches by caption or by either coordinate. Texts that are not whole numbers within int
    // range, such as "1.5", "3 0" and "99999999999", are never compared with the coordinates, and
    // nothing matches their captions, so they find no tool rather than fail. The match conditions
    // narrow the search further: with coordy 30, only 画图 is left.
    const std::vector<Case> cases{
        {"30", {}, {"版本30", "画图", "计算器"}},
        {"-1", {}, {}},
        {"本", {}, {"版本30", "记事本"}},
        {"1.5", {}, {}},
        {"3 0", {}, {}},
        {"99999999999", {}, {}},
        {"", {{"coordx", "5"}}, {"记事本"}},
        {"30", {{"coordy", "30"}}, {"画图"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("search text \"" + c.text + "\"");
        Variant conditions = bagOf(c.conditions);
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_opr_tools_search(G(), c.text, conditions, no, str, rs);
        });
        ASSERT_EQ(found.result, 1) << found.rststr;
        EXPECT_EQ(sorted(found.column("caption")), sorted(c.captions));
    }
}

TEST_P(OperatorRights, RightsAreReadPerOperatorAsTheRightsWindowDoes) {
    // The operator holds rights on both subsystems, and otherOpr holds one on the first.
    std::int32_t first = add(kRights, named_.opr, 0);
    std::int32_t second = add(kRights, named_.opr, 1);
    std::int32_t other = add(kRights, named_.otherOpr, 0);
    const std::vector<std::string> all{id(first), id(second), id(other)};

    struct Case {
        const char* behaviour;
        std::function<Outcome()> call;
        std::vector<std::string> rids;
        bool ordered = true;  // in display order; else in any order
    };
    // Builds a deferred read with the function and bag captured by value.
    auto with = [this](auto function, Values v) { return [this, function, v] { return read(function, v); }; };
    auto search = [this](std::string text, Values v) {
        return [this, text, v] {
            Variant conditions = bagOf(v);
            return callServer([&](auto& no, auto& str, auto& rs) {
                return blo_sm_opr_subsystem_search(G(), text, conditions, no, str, rs);
            });
        };
    };
    // getdefault filters on the operator only when one is given. blur skips the empty opr and
    // keeps the subsystem condition. A search text on rights filters nothing, so only the opr
    // condition applies.
    const std::vector<Case> cases{
        {"default: the operator's rights", with(blo_sm_opr_subsystem_getdefault, {{"opr", id(named_.opr)}}),
         {id(first), id(second)}},
        {"default: without an operator, every right", with(blo_sm_opr_subsystem_getdefault, {}), all},
        {"blur: an empty bag gives every right", with(blo_sm_opr_subsystem_queryblurby, {}), all},
        {"blur: an empty value is no condition",
         with(blo_sm_opr_subsystem_queryblurby, {{"opr", ""}, {"subsystemid", id(named_.subsystems[0])}}),
         {id(first), id(other)}},
        {"match: a granted pair", with(blo_sm_opr_subsystem_querymatchby, kRights.row(named_, named_.otherOpr, 0)),
         {id(other)}},
        {"match: a pair not granted",
         with(blo_sm_opr_subsystem_querymatchby, kRights.row(named_, named_.otherOpr, 1)), {}},
        {"search: a search text has nothing to compare with", search("财务", {{"opr", id(named_.opr)}}),
         {id(first), id(second)}, false},
        {"search: no text, no condition", search("", {}), all, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome found = c.call();
        ASSERT_EQ(found.result, 1) << found.rststr;
        if (c.ordered) {
            EXPECT_EQ(found.column("rid"), c.rids);
        } else {
            EXPECT_EQ(sorted(found.column("rid")), sorted(c.rids));
        }
    }

    // Revoking as the window does: the pair's rid from a match, then a delete of it.
    Outcome pair = matchBy(kRights, kRights.row(named_, named_.opr, 1));
    ASSERT_EQ(pair.rowCount(), 1u);
    std::int32_t rid = pair.rows()->value("rid").toInt32();
    Outcome revoked =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_opr_subsystem_delete(G(), rid, no, str, rs); });
    EXPECT_EQ(revoked.result, 1) << revoked.rststr;
    // After the delete the pair no longer matches.
    EXPECT_EQ(matchBy(kRights, kRights.row(named_, named_.opr, 1)).rowCount(), 0u);
}

TEST_P(OperatorRights, ARightsDisplayOrderStartsAtItsRidAndOrdersTheOperatorsRights) {
    // The bag's orderno is overwritten by the rid, as in every table with display order.
    Outcome granted = insert(kRights, {{"opr", id(named_.opr)}, {"subsystemid", id(named_.subsystems[0])},
                                       {"orderno", "42"}});
    ASSERT_EQ(granted.result, 1) << granted.rststr;
    EXPECT_EQ(granted.text("orderno"), granted.text("rid"));

    // Out-parameters that receive the two new display orders.
    std::int32_t ord0 = 0, ord1 = 0;
    std::int32_t second = add(kRights, named_.opr, 1);
    std::int32_t first = granted.rows()->value("rid").toInt32();
    Outcome swapped = callServer([&](auto& no, auto& str, auto& rs) {
        // Swaps the display orders of the two rows: ord0 receives first's new orderno and ord1
        // second's.
        return blo_sm_opr_subsystem_exchgordno(G(), first, second, ord0, ord1, no, str, rs);
    });
    ASSERT_EQ(swapped.result, 1) << swapped.rststr;
    // Each row takes the other's old orderno. First had its rid and now has second's rid, and the
    // reverse for second.
    EXPECT_EQ(ord0, second);
    EXPECT_EQ(ord1, first);
    // With first's rid below second's, the operator's rights now read back second before first, so
    // getdefault orders by orderno.
    EXPECT_EQ(read(blo_sm_opr_subsystem_getdefault, {{"opr", id(named_.opr)}}).column("rid"),
              (std::vector<std::string>{id(second), id(first)}));
}

// Instantiates every TEST_P of the fixture for both databases the macro sets up.
INSTANTIATE_ON_BOTH_DATABASES(OperatorRights);

}  // namespace
