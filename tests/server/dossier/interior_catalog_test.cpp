// The catalogue of files and the lending history through their transaction functions, on SQLite
// and PostgreSQL: the families with their departures and the lending state machine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/statement_trace.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "tests/server/dossier/dossier_fixture.h"
#include "tests/server/statement_plans.h"

using orvex::Variant;

namespace {

// The refusal a call returns when a dossier key names no row. The cases below build the full text
// by passing this to referenceRefused together with the table, the field caption and the key.
const char* const kDossierMissing =
    "按照主键进行[案卷(do_dossier_catalog)]的记录定位时，未定位到记录，可能记录已被别人删除!";
// The refusal for a lending key that names no row. The update cases expect it for a file whose
// finter points at an unknown lending, and the lending-history test expects it from a locate on a
// missing rid.
const char* const kLendingMissing =
    "按照主键进行[借阅历史(do_interior_his)]的记录定位时，未定位到记录，可能记录已被别人删除!";
// The text expected when a file is inserted without finter. The column has no default, so leaving
// it out is refused rather than filled in.
const char* const kFinterNull = "在记录[新增]时[文件(do_interior_catalog)]的[借阅历史]字段不能为空，必须进行赋值!";
// The text expected when a second file is inserted under a number that is already taken.
const char* const kFileDuplicate = "在记录[新增]时，[文件(do_interior_catalog)]的唯一关键字重复，不可以进行记录的[新增]!";
// The text expected when a lending is deleted while a file's finter still points at it.
const char* const kLendingInUse =
    "[文件(do_interior_catalog)]的[finter]字段已经使用了您要删除的记录的值,删除[文件(do_interior_catalog)]的相关记录后再删除!";

// Runs the lending calls through the server inside the fixture's session and reads the file row
// and the lending history straight from the database. This lets each test compare what a call
// answered with what it wrote.
class InteriorCatalog : public DossierDatabaseTest {
protected:
    // Some tests pin the server's clock to a fixed day. Clearing it here means the next test, on
    // either database, judges "today" by the real clock again.
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        DossierDatabaseTest::TearDown();
    }
    // Lends a file out with fjdate as the lending date and fjends as the loan period in days. The
    // cases below show that the due date is fjdate plus fjends, for example 2005-03-01 with 30
    // days gives 2005-03-31.
    Outcome outreg(std::int32_t file, const char* fjdate, std::int32_t fjends, const char* fjperson = "张三") {
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_outreg(G(),
                                                  bag({{"rid", Variant(file)},
                                                       {"fjdate", fjdate},
                                                       {"fjperson", fjperson},
                                                       {"fjdescr", "查阅"},
                                                       {"fjends", Variant(fjends)}}),
                                                  no, str, rs);
        });
    }
    // A return or a hand-on; seen, when given, names the lending the caller saw ("finter").
    Outcome inreg(std::int32_t file, const char* fdate, const char* fbperson = "李四",
                  std::optional<std::int32_t> seen = std::nullopt) {
        // The return date goes in fdate and the person taking the file back in fbperson. The
        // lending history shows the server storing these on the file's open lending.
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_inreg(
                G(), withSeen(bag({{"rid", Variant(file)}, {"fdate", fdate}, {"fbperson", fbperson}}), seen), no, str, rs);
        });
    }
    // Hands a lent file on to fjperson. The history shows this closes the open lending on fjdate
    // and opens a new one due fjends days later.
    Outcome move(std::int32_t file, const char* fjdate, std::int32_t fjends, const char* fjperson,
                 std::optional<std::int32_t> seen = std::nullopt) {
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_move(
                G(),
                withSeen(bag({{"rid", Variant(file)}, {"fjdate", fjdate}, {"fjperson", fjperson}, {"fjends", Variant(fjends)}}),
                         seen),
                no, str, rs);
        });
    }
    // Leaves the bag as it is when the caller saw no lending. The server then acts on whatever the
    // file holds now; otherwise finter is added as a parameter so the server can compare it with
    // the file's current lending.
    static Variant withSeen(const Variant& data, std::optional<std::int32_t> seen) {
        if (!seen) return data;
        TOvParameters request;
        request.SetData(data);
        request.SetParam("finter", Variant(*seen));
        return request.GetData();
    }
    // "finter|fstate|ftimes" of the file.
    std::string fileState(std::int32_t file) {
        // Reads only the first row the query returns, so the file is expected to exist when this
        // is called.
        auto rows = select("select finter,fstate,ftimes from do_interior_catalog where rid=" + std::to_string(file));
        // Joins finter, fstate and ftimes with bars, so one string comparison checks the file's
        // lending pointer, state and lending count together.
        return rows->value("finter").toText() + "|" + rows->value("fstate").toText() + "|" + rows->value("ftimes").toText();
    }
    // "fntimes|fjperson|fjbdate|bkstatus|fdate|fbperson|ovstatus|ovdates" of each lending, oldest first.
    std::vector<std::string> lendings() {
        // Sorting by rid lists the lendings in the order they were written. The expected vectors
        // in the tests depend on that order.
        auto rows = select("select fntimes,fjperson,fjbdate,bkstatus,fdate,fbperson,ovstatus,ovdates from do_interior_his order by rid");
        std::vector<std::string> found;
        for (std::size_t r = 0; r < rows->recordCount(); ++r) {
            std::string line;
            // The eight columns match the eight fields in the select list. A null cell reads as
            // empty text, which is why an open lending shows an empty return date and returner, as
            // in "1|...|否|||否|0".
            for (std::size_t f = 0; f < 8; ++f) line += (f ? "|" : "") + rows->cell(r, f).toText();
            found.push_back(line);
        }
        return found;
    }
};

// The cases run in order on one shared database. The fourth case inserts F-1, so the fifth hits
// the unique number; the first three show the dossier is checked before finter.
TEST_P(InteriorCatalog, InsertChecksTheDossierThenTheLendingStateAndTheNumber) {
    const std::int32_t dossier = addDossier("A-01");
    struct Case {
        const char* behaviour;
        Variant bag;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"a missing dossier is refused first", bag({{"fnumber", "F-1"}, {"dossier", Variant(dossier + 100)}}), 0,
         referenceRefused("文件(do_interior_catalog)", "案卷目录", std::to_string(dossier + 100), kDossierMissing)},
        {"no dossier names row 0", bag({{"fnumber", "F-1"}, {"finter", Variant(std::int32_t{0})}}), 0,
         referenceRefused("文件(do_interior_catalog)", "案卷目录", "", kDossierMissing)},
        {"finter has no default", bag({{"fnumber", "F-1"}, {"dossier", Variant(dossier)}}), 0, kFinterNull},
        {"finter 0 is a file on the shelf",
         bag({{"fnumber", "F-1"}, {"dossier", Variant(dossier)}, {"finter", Variant(std::int32_t{0})}, {"limter", "十年"}, {"secretlvl", "秘密"}}),
         1, ""},
        {"the number is unique across dossiers",
         bag({{"fnumber", "F-1"}, {"dossier", Variant(dossier)}, {"finter", Variant(std::int32_t{0})}, {"limter", "永久"}}), 0,
         kFileDuplicate},
    };
    // Each refused case must leave nothing behind. Only the single accepted insert counts, which
    // the row count after the loop confirms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The bag is passed to the insert as given, so a field the case leaves out is missing from
        // the call rather than defaulted by the fixture.
        Outcome added = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_catalog_insert(G(), c.bag, no, str, rs); });
        EXPECT_EQ(added.result, c.result);
        EXPECT_EQ(added.rststr, c.message);
    }
    // One row means that none of the four refused inserts left a file behind.
    EXPECT_EQ(count("do_interior_catalog"), 1);
    // The accepted insert records its dictionary values, each with a use count of "0".
    EXPECT_EQ(uses("文件期限", "十年"), "0");
    EXPECT_EQ(uses("文件密级", "秘密"), "0");
    // The duplicate insert also named a new period value. It comes back empty here, so the
    // dictionary entry was undone together with the refused call.
    EXPECT_EQ(uses("文件期限", "永久"), "");
}

// The cases share one file. The first case renames it, and the later refusals must not undo the
// rename, which the check after the loop confirms.
TEST_P(InteriorCatalog, UpdateLetsFinterZeroPassAndLocatesAnyOtherLending) {
    const std::int32_t dossier = addDossier("A-01");
    const std::int32_t file = addFile(dossier, "F-1");
    struct Case {
        const char* behaviour;
        Variant bag;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"only the name checks nothing", bag({{"name", "新名"}}), 1, ""},
        {"finter 0 names no lending", bag({{"finter", Variant(std::int32_t{0})}}), 1, ""},
        {"an unknown lending is refused", bag({{"finter", Variant(std::int32_t{77})}}), 0,
         referenceRefused("文件(do_interior_catalog)", "借阅历史", "77", kLendingMissing)},
        {"an unknown dossier is refused", bag({{"dossier", Variant(dossier + 100)}}), 0,
         referenceRefused("文件(do_interior_catalog)", "案卷目录", std::to_string(dossier + 100), kDossierMissing)},
    };
    // A bag that leaves out dossier and finter, like the name-only case, triggers no reference
    // check. Only the fields it carries are checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome updated =
            callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_catalog_update(G(), file, c.bag, no, str, rs); });
        EXPECT_EQ(updated.result, c.result);
        EXPECT_EQ(updated.rststr, c.message);
    }
    // Confirms the rename from the first case survived the three calls that followed it, including
    // the two refusals.
    EXPECT_EQ(value("select name from do_interior_catalog"), "新名");
    // A spreadsheet row of a file on the shelf loads too.
    Outcome loaded = callServer([&](auto& no, auto& str, auto& rs) {
        // The spreadsheet load accepts finter 0 just as the catalogue insert does, so a file
        // imported from a sheet can start on the shelf.
        return blo_do_interior_catalog_loadexcel(
            G(), bag({{"fnumber", "F-2"}, {"dossier", Variant(dossier)}, {"finter", Variant(std::int32_t{0})}}), no, str, rs);
    });
    EXPECT_EQ(loaded.result, 1) << loaded.rststr;
}

// Two files in one dossier, only one of which has an author. That split separates the author match
// from the dossier and state conditions.
TEST_P(InteriorCatalog, FileQueriesMatchAuthorsAnywhereAndIgnoreTheState) {
    const std::int32_t dossier = addDossier("A-01");
    addFile(dossier, "F-1");
    addFile(dossier, "F-2");
    // Sets duty directly in SQL because addFile passes no author.
    run("update do_interior_catalog set duty='王小明' where fnumber='F-1'");
    struct Case {
        const char* behaviour;
        Variant conditions;
        std::vector<std::string> numbers;
    };
    // The "小" condition sits inside the author's name, so it matches only if the query searches
    // for the text anywhere in duty. The fstate case expects both files, although neither is lent,
    // because the state is not used as a condition.
    const Case cases[] = {
        {"an author contains the text", bag({{"duty", "小"}}), {"F-1"}},
        {"the state is no condition", bag({{"fstate", "已借"}}), {"F-1", "F-2"}},
        {"the dossier lists its files", bag({{"dossier", Variant(dossier)}}), {"F-1", "F-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_queryblurby(G(), c.conditions, no, str, rs);
        });
        ASSERT_EQ(found.result, 1) << found.rststr;
        // The numbers are compared in the order the query returns them, so F-1 has to come before
        // F-2.
        EXPECT_EQ(found.column("fnumber"), c.numbers);
    }
}

// Walks one file through an on-time return and a late one. The lending row and the file row are
// both checked at each step.
TEST_P(InteriorCatalog, LendingOutBackOnTimeAndBackLate) {
    const std::int32_t file = addFile(addDossier("A-01"), "F-1");
    Outcome out = outreg(file, "2005-03-01", 30);
    ASSERT_EQ(out.result, 1) << out.rststr;
    ASSERT_EQ(out.rowCount(), 1u);
    const std::string first = value("select rid from do_interior_his");
    // The call answers with the file row, whose finter is the rid of the lending just written.
    EXPECT_EQ(out.text("finter"), first);
    EXPECT_EQ(out.text("fstate"), "已借");
    EXPECT_EQ(out.text("fjperson"), "张三");
    // The file now points at its open lending, and its lending count goes from 0 to 1.
    EXPECT_EQ(fileState(file), first + "|已借|1");
    // Lent 2005-03-01 for 30 days, so it is due 2005-03-31. It is not yet back, so there is no
    // return date or returner, and the lending is not late, with 0 days.
    EXPECT_EQ(lendings(), (std::vector<std::string>{"1|张三|2005-03-31|否|||否|0"}));
    EXPECT_EQ(uses("借阅人员", "张三"), "0");

    Outcome back = inreg(file, "2005-03-31");  // on the due date: not late
    ASSERT_EQ(back.result, 1) << back.rststr;
    // After the return, finter is back to 0, which is the shelf value the insert test accepts.
    EXPECT_EQ(back.text("finter"), "0");
    EXPECT_EQ(back.text("fstate"), "未借");
    EXPECT_TRUE(back.rows()->value("fjperson").isNull());  // no open lending to join
    EXPECT_EQ(fileState(file), "0|未借|1");
    EXPECT_EQ(uses("借阅人员", "李四"), "");  // nothing is recorded on return

    // A period of 0 days makes the due date the lending date itself, 2005-04-01.
    ASSERT_EQ(outreg(file, "2005-04-01", 0).result, 1);  // no period: due the same day
    Outcome late = inreg(file, "2005-04-04");
    ASSERT_EQ(late.result, 1) << late.rststr;
    // The first lending came back on its due date, so it is not late and has 0 days. The second
    // was due 2005-04-01 and came back 2005-04-04, so it is late by 4 − 1 = 3 days.
    EXPECT_EQ(lendings(), (std::vector<std::string>{"1|张三|2005-03-31|是|2005-03-31|李四|否|0",
                                                    "2|张三|2005-04-01|是|2005-04-04|李四|是|3"}));
    // The file's count reaches 2 and it is on the shelf again.
    EXPECT_EQ(fileState(file), "0|未借|2");
}

// A hand-on is a return and a new lending in one call. The clock is pinned so that the closing
// date the server uses can be predicted.
TEST_P(InteriorCatalog, MoveClosesTheOpenLendingTodayAndOpensTheNext) {
    const std::int32_t file = addFile(addDossier("A-01"), "F-1");
    ASSERT_EQ(outreg(file, "2026-12-01", 10).result, 1);
    // The first lending was due 2026-12-01 + 10 = 2026-12-11. Handing it on on the 14th makes the
    // closed lending late by 14 − 11 = 3 days.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 14));  // four days late
    Outcome handed = move(file, "2026-12-14", 7, "王五");
    ASSERT_EQ(handed.result, 1) << handed.rststr;
    EXPECT_EQ(handed.text("fjperson"), "王五");
    EXPECT_EQ(handed.text("fstate"), "已借");
    // The closed lending records the earlier borrower as the person who handed the file back. The
    // new one, due 2026-12-14 + 7 = 2026-12-21, is open.
    EXPECT_EQ(lendings(), (std::vector<std::string>{"1|张三|2026-12-11|是|2026-12-14|张三|是|3",
                                                    "2|王五|2026-12-21|否|||否|0"}));
    // The file now points at the newest lending, and a hand-on raises its count from 1 to 2.
    EXPECT_EQ(fileState(file), value("select max(rid) from do_interior_his") + "|已借|2");
    EXPECT_EQ(uses("借阅人员", "王五"), "0");
}

// Sets up three files in three states: on the shelf, lent, and lent then returned. Each refusal
// below can then be checked against an unchanged snapshot.
TEST_P(InteriorCatalog, EveryLendingFailureSaysWhyAndWritesNothing) {
    const std::int32_t dossier = addDossier("A-01");
    const std::int32_t shelf = addFile(dossier, "F-1");
    const std::int32_t lent = addFile(dossier, "F-2");
    const std::int32_t returned = addFile(dossier, "F-3");
    ASSERT_EQ(outreg(lent, "2005-03-01", 30).result, 1);
    ASSERT_EQ(outreg(returned, "2005-03-01", 30).result, 1);
    ASSERT_EQ(inreg(returned, "2005-03-02").result, 1);
    // The snapshot is taken after the setup calls and before any case runs, so it is the state
    // every refused call has to leave intact.
    const std::string before = fileState(shelf) + "/" + fileState(lent) + "/" + fileState(returned);
    const std::vector<std::string> lendingsBefore = lendings();
    struct Case {
        const char* behaviour;
        Outcome outcome;
        std::string message;
    };
    // Each Outcome is computed while the array is built, so all the calls run in order before any
    // check. A refusal that wrote anything would change the state seen by the cases after it.
    const Case cases[] = {
        {"lend a missing file", outreg(lent + 100, "2005-03-01", 1), "文件不存在，可能被删除，不能借阅！"},
        {"take back a missing file", inreg(lent + 100, "2005-03-01"), "文件不存在，可能被删除，不能归还！"},
        {"hand on a missing file", move(lent + 100, "2005-03-01", 1, "王五"), "文件不存在，可能被删除，不能转移！"},
        {"take back a file on the shelf", inreg(shelf, "2005-03-01"), "借阅历史不存在，可能被删除，不能归还！"},
        {"hand on a file on the shelf", move(shelf, "2005-03-01", 1, "新人"), "借阅历史不存在，可能被删除，不能转移！"},
        {"take back a file already returned, naming no lending", inreg(returned, "2005-03-03"), "文件已经归还，不能归还！"},
        {"hand on a file already returned, naming no lending", move(returned, "2005-03-03", 1, "新人"),
         "文件已经归还，不能转移！"},
        {"lend a file that is lent out", outreg(lent, "2005-03-05", 1, "另一人"), "文件已经被借阅，不能借阅！"},
        {"a date that is none", outreg(shelf, "2005-13-45", 1, "另一人"), "借阅日期[2005-13-45]不是有效的日期，不能借阅！"},
        {"a loan whose due date is past the year 9999", outreg(shelf, "2005-03-01", 2147483647, "另一人"),
         "借阅天数[2147483647]超出了可以计算归还日期的范围，请重新输入借阅天数！"},
        {"a loan whose due date is before the year 1", outreg(shelf, "2005-03-01", -2147483647, "另一人"),
         "借阅天数[-2147483647]超出了可以计算归还日期的范围，请重新输入借阅天数！"},
        {"a hand-on whose due date is past the year 9999", move(lent, "2005-03-01", 2147483647, "新人"),
         "借阅天数[2147483647]超出了可以计算归还日期的范围，请重新输入借阅天数！"},
    };
    // rstrs stays empty, so no refusal hands back a row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(c.outcome.result, 0);
        EXPECT_EQ(c.outcome.rststr, c.message);
        EXPECT_TRUE(c.outcome.rstrs.isEmpty());
    }
    // A single comparison over all three files shows that not one refused call moved a pointer, a
    // state or a count.
    EXPECT_EQ(fileState(shelf) + "/" + fileState(lent) + "/" + fileState(returned), before);
    EXPECT_EQ(lendings(), lendingsBefore);
    // Borrower names from refused calls are absent from the dictionary. Recording a borrower
    // belongs to the same transaction as the lending.
    EXPECT_EQ(uses("借阅人员", "新人"), "");  // recorded borrowers roll back with the call
    EXPECT_EQ(uses("借阅人员", "另一人"), "");
}

// Every lending date is judged against the file's history in the call's own transaction: a lending
// begins no earlier than the last return, a return or hand-on ends its lending no earlier than it
// began and no later than today; an empty or impossible date is refused in Chinese. A refusal
// writes nothing; the dates that fit are taken.
TEST_P(InteriorCatalog, LendingDatesAreJudgedAgainstTheFilesHistory) {
    // The clock is pinned to 2026-12-17 so that the "later than today" refusals and the last
    // accepted return have a fixed today.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 17));
    const std::int32_t file = addFile(addDossier("A-01"), "F-1");
    // This earlier lending, due and returned on 2026-03-11, sets the last return date the first
    // case is judged against.
    ASSERT_EQ(outreg(file, "2026-03-01", 10).result, 1);
    ASSERT_EQ(inreg(file, "2026-03-11").result, 1);
    enum class Op { Lend, Return, HandOn };
    struct Case {
        Op op;
        const char* date;
        const char* refusal;  // "" where the date is taken
    };
    // The cases run in order on the one file, and the accepted ones change what the later ones are
    // judged against. After the hand-on on 2026-06-01, the return on 2026-05-31 is refused against
    // the new lending's date, not the first one.
    const Case cases[] = {
        {Op::Lend, "2026-03-10", "借阅日期[2026-03-10]早于这个文件上次归还的日期[2026-03-11]，不能借阅！"},
        {Op::Lend, "2024-02-30", "借阅日期[2024-02-30]不是有效的日期，不能借阅！"},
        {Op::Lend, "", "借阅日期不能为空，不能借阅！"},
        {Op::Lend, "2027-03-11", "借阅日期[2027-03-11]晚于今天[2026-12-17]，不能借阅！"},
        {Op::Lend, "2026-03-11", ""},  // lent again on the day it came back
        {Op::Return, "2026-03-10", "归还日期[2026-03-10]早于借阅日期[2026-03-11]，不能归还！"},
        {Op::Return, "2026-12-18", "归还日期[2026-12-18]晚于今天[2026-12-17]，不能归还！"},
        {Op::Return, "2027-04-01", "归还日期[2027-04-01]晚于今天[2026-12-17]，不能归还！"},
        {Op::Return, "2026-02-30", "归还日期[2026-02-30]不是有效的日期，不能归还！"},
        {Op::Return, "", "归还日期不能为空，不能归还！"},
        {Op::HandOn, "2026-03-10", "转移日期[2026-03-10]早于借阅日期[2026-03-11]，不能转移！"},
        {Op::HandOn, "2026-12-18", "转移日期[2026-12-18]晚于今天[2026-12-17]，不能转移！"},
        {Op::HandOn, "2026-13-01", "转移日期[2026-13-01]不是有效的日期，不能转移！"},
        {Op::HandOn, "", "转移日期不能为空，不能转移！"},
        {Op::HandOn, "2026-06-01", ""},
        {Op::Lend, "2026-12-01", "文件已经被借阅，不能借阅！"},
        {Op::Return, "2026-05-31", "归还日期[2026-05-31]早于借阅日期[2026-06-01]，不能归还！"},
        {Op::Return, "2026-12-17", ""},  // today
        {Op::Lend, "2026-12-16", "借阅日期[2026-12-16]早于这个文件上次归还的日期[2026-12-17]，不能借阅！"},
    };
    // Before and after are read around each call, so a refusal is shown to write nothing, however
    // far the file has moved on.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + (c.op == Op::Lend ? "借阅" : c.op == Op::Return ? "归还" : "转移"));
        const std::vector<std::string> before = lendings();
        const std::string stateBefore = fileState(file);
        // Lending and hand-on both use a 10-day period. That fixes the due dates in the history
        // checked at the end.
        const Outcome outcome = c.op == Op::Lend     ? outreg(file, c.date, 10, "王五")
                                : c.op == Op::Return ? inreg(file, c.date)
                                                     : move(file, c.date, 10, "赵六");
        // An empty refusal marks an accepted date. Its writes are not checked here; the full
        // history after the loop covers them.
        if (*c.refusal == '\0') {
            EXPECT_EQ(outcome.result, 1) << outcome.rststr;
            continue;
        }
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.rststr, c.refusal);
        EXPECT_EQ(lendings(), before) << "nothing written";
        EXPECT_EQ(fileState(file), stateBefore);
    }
    // Second lending: due 2026-03-11 + 10 = 03-21 and handed on 06-01, late by 10 + 30 + 31 + 1 =
    // 72 days. Third: due 06-11 and returned 12-17, late by 19 + 31 + 31 + 30 + 31 + 30 + 17 = 189
    // days.
    EXPECT_EQ(lendings(), (std::vector<std::string>{"1|张三|2026-03-11|是|2026-03-11|李四|否|0",
                                                    "2|王五|2026-03-21|是|2026-06-01|王五|是|72",
                                                    "3|赵六|2026-06-11|是|2026-12-17|李四|是|189"}));
}

// The dates a lending stores are "YYYY-MM-DD" whatever form the client sent, so that the reports'
// date conditions find them; the last day a date can have is still a due date.
// A return or a hand-on that names the lending its caller saw acts on that lending only: once the
// file was returned, or returned and lent to someone else, it is refused with where the file is
// now, and nothing is written; the lending seen still open goes through.
TEST_P(InteriorCatalog, AReturnOrHandOnActsOnlyOnTheLendingItsCallerSaw) {
    // Both files are lent on 12-01, and the pinned today of 12-14 lets the returns and hand-ons
    // below on that day pass the date checks.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 14));
    const std::int32_t dossier = addDossier("A-01");
    const std::int32_t relent = addFile(dossier, "F-1");
    const std::int32_t returned = addFile(dossier, "F-2");
    for (std::int32_t file : {relent, returned}) ASSERT_EQ(outreg(file, "2026-12-01", 10).result, 1);
    auto lendingOf = [&](std::int32_t file) {
        return select("select finter from do_interior_catalog where rid=" + std::to_string(file))->value("finter").toInt32();
    };
    // The lendings are read before the other desk acts, so these are the pointers an earlier
    // screen would still hold.
    const std::int32_t seenRelent = lendingOf(relent);
    const std::int32_t seenReturned = lendingOf(returned);
    // What the other desk did meanwhile.
    for (std::int32_t file : {relent, returned}) ASSERT_EQ(inreg(file, "2026-12-05").result, 1);
    ASSERT_EQ(outreg(relent, "2026-12-06", 10, "李四").result, 1);
    const std::string before = fileState(relent) + "/" + fileState(returned);
    const std::vector<std::string> lendingsBefore = lendings();
    struct Case {
        const char* behaviour;
        Outcome outcome;
        const char* message;
    };
    // Seen 0 means the caller thought the file was on the shelf. It now holds a different lending,
    // so the hand-on is refused in the same way as a stale pointer.
    const Case cases[] = {
        {"return a file lent again", inreg(relent, "2026-12-14", "张三", seenRelent), "文件现在由[李四]借阅，不能归还！"},
        {"hand on a file lent again", move(relent, "2026-12-14", 7, "王五", seenRelent), "文件现在由[李四]借阅，不能转移！"},
        {"return a returned file", inreg(returned, "2026-12-14", "张三", seenReturned), "文件已经归还，不能归还！"},
        {"hand on a returned file", move(returned, "2026-12-14", 7, "王五", seenReturned), "文件已经归还，不能转移！"},
        {"hand on a file seen on the shelf", move(relent, "2026-12-14", 7, "王五", 0), "文件现在由[李四]借阅，不能转移！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(c.outcome.result, 0);
        EXPECT_EQ(c.outcome.rststr, c.message);
        EXPECT_TRUE(c.outcome.rstrs.isEmpty());
    }
    // The refused calls change neither file row nor the history, and the would-be new borrower is
    // not recorded.
    EXPECT_EQ(fileState(relent) + "/" + fileState(returned), before);
    EXPECT_EQ(lendings(), lendingsBefore);
    EXPECT_EQ(uses("借阅人员", "王五"), "");
    // The lending the caller sees now.
    Outcome handed = move(relent, "2026-12-14", 7, "王五", lendingOf(relent));
    ASSERT_EQ(handed.result, 1) << handed.rststr;
    EXPECT_EQ(handed.text("fjperson"), "王五");
    Outcome back = inreg(relent, "2026-12-14", "王五", lendingOf(relent));
    ASSERT_EQ(back.result, 1) << back.rststr;
    // The count is 3 here: two lendings plus the hand-on, while the return leaves it unchanged.
    EXPECT_EQ(fileState(relent), "0|未借|3");
}

TEST_P(InteriorCatalog, LendingDatesAreStoredInOneForm) {
    // Today is 2005-04-02 at 09:00. That lets the returns up to 2005-04-02, and the hand-on on
    // that day, pass the check against today.
    orvex::clock::setFixedTime(orvex::formats::encodeDateTime({2005, 4, 2}, {9, 0, 0, 0}));
    const std::int32_t dossier = addDossier("A-01");
    struct Case {
        const char* behaviour;
        const char* lent;
        const char* returned;
        std::int32_t days;
        std::string stored;  // fjdate|fjbdate|fdate
    };
    // Each case takes its own file and lends it for `days` days. "2005/03/01" with 0 days is due
    // the same day, and "2005-03-01 10:30" with 1 day is due 2005-03-02, with the time dropped.
    const Case cases[] = {
        {"without leading zeros", "2005-3-1", "2005-4-1", 30, "2005-03-01|2005-03-31|2005-04-01"},
        {"with slashes", "2005/03/01", "2005/4/1", 0, "2005-03-01|2005-03-01|2005-04-01"},
        {"with a time of day", "2005-03-01 10:30", "2005-04-01 08:00:00", 1, "2005-03-01|2005-03-02|2005-04-01"},
        {"due on the last day of 9999", "2005-03-01", "2005-03-02", 2920053, "2005-03-01|9999-12-31|2005-03-02"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // A fresh file per case means each one starts on the shelf, so no earlier return date
        // holds back its lending.
        const std::int32_t file = addFile(dossier, ("F-" + std::to_string(++number)).c_str());
        Outcome lent = outreg(file, c.lent, c.days);
        ASSERT_EQ(lent.result, 1) << lent.rststr;
        Outcome back = inreg(file, c.returned);
        ASSERT_EQ(back.result, 1) << back.rststr;
        // The newest lending row is the one the current case just wrote.
        const std::string where = " from do_interior_his where rid=(select max(rid) from do_interior_his)";
        EXPECT_EQ(value("select fjdate" + where) + "|" + value("select fjbdate" + where) + "|" + value("select fdate" + where),
                  c.stored);
    }
    // A hand-on stores the new lending's date in the same form.
    const std::int32_t handed = addFile(dossier, "F-9");
    // Lent 2005-03-01 for 30 days, so the file is still out on 2005-04-02 and can be handed on.
    ASSERT_EQ(outreg(handed, "2005-3-1", 30).result, 1);
    Outcome moved = move(handed, "2005-4-2", 10, "王五");
    ASSERT_EQ(moved.result, 1) << moved.rststr;
    EXPECT_EQ(value("select fjdate from do_interior_his where rid=(select max(rid) from do_interior_his)"), "2005-04-02");
    // The first lending keeps the date it was given, which the hand-on's normalising did not
    // rewrite.
    EXPECT_EQ(value("select fjdate from do_interior_his where fnumber='F-9' and fntimes=1"), "2005-03-01");
}

// A date the client's date edit takes, put into the bag as a date, reaches the lending as that
// date, years before 1000 included.
TEST_P(InteriorCatalog, ALendingDateBeforeYearOneThousandComesThroughTheBag) {
    // Each date goes into the bag as an encoded date value, not as text, so the server formats it
    // itself. The stored text is padded to four year digits, as in "0001".
    const std::int32_t dossier = addDossier("A-01");
    const struct {
        orvex::formats::Date lent;
        const char* stored;  // fjdate|fjbdate
    } cases[] = {
        {{1, 1, 1}, "0001-01-01|0001-01-31"},
        {{999, 12, 31}, "0999-12-31|1000-01-30"},
        {{1000, 1, 1}, "1000-01-01|1000-01-31"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::int32_t file = addFile(dossier, ("F-" + std::to_string(++number)).c_str());
        Outcome lent = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_outreg(
                G(),
                bag({{"rid", Variant(file)},
                     {"fjdate", Variant(orvex::formats::encodeDate(c.lent.year, c.lent.month, c.lent.day))},
                     {"fjperson", "张三"},
                     {"fjends", Variant(std::int32_t{30})}}),
                no, str, rs);
        });
        ASSERT_EQ(lent.result, 1) << lent.rststr;
        const std::string where = " from do_interior_his where rid=(select max(rid) from do_interior_his)";
        EXPECT_EQ(value("select fjdate" + where) + "|" + value("select fjbdate" + where), c.stored);
    }
}

// A lent file and the lending its finter points at both refuse deletion. Once the file is returned
// they can be deleted, first the lending and then the file.
TEST_P(InteriorCatalog, ALentFileAndItsOpenLendingCannotBeDeleted) {
    const std::int32_t file = addFile(addDossier("A-01"), "F-1");
    ASSERT_EQ(outreg(file, "2005-03-01", 30).result, 1);
    const std::int32_t lending = std::stoi(value("select rid from do_interior_his"));
    Outcome fileRefused = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_catalog_delete(G(), file, no, str, rs); });
    EXPECT_EQ(fileRefused.result, 0);
    EXPECT_EQ(fileRefused.rststr, "文件已经被借阅，不能删除！");
    Outcome lendingRefused =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_delete(G(), lending, no, str, rs); });
    EXPECT_EQ(lendingRefused.result, 0);
    // The lending cannot be deleted while the file's finter still holds its rid.
    EXPECT_EQ(lendingRefused.rststr, kLendingInUse);
    // The return sets finter back to 0, which frees the lending to be deleted.
    ASSERT_EQ(inreg(file, "2005-03-02").result, 1);
    Outcome lendingGone = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_delete(G(), lending, no, str, rs); });
    EXPECT_EQ(lendingGone.result, 1) << lendingGone.rststr;
    Outcome fileGone = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_catalog_delete(G(), file, no, str, rs); });
    EXPECT_EQ(fileGone.result, 1) << fileGone.rststr;
}

// Lending numbers follow the file number, not the file row. The lending from the deleted F-1
// remains in the history and the new F-1 carries on from it.
TEST_P(InteriorCatalog, AReusedFileNumberContinuesTheNumberingOfItsOldLendings) {
    const std::int32_t dossier = addDossier("A-01");
    const std::int32_t old = addFile(dossier, "F-1");
    ASSERT_EQ(outreg(old, "2005-03-01", 30).result, 1);
    ASSERT_EQ(inreg(old, "2005-03-02").result, 1);
    ASSERT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_catalog_delete(G(), old, no, str, rs); }).result, 1);
    const std::int32_t renewed = addFile(dossier, "F-1");
    Outcome out = outreg(renewed, "2006-01-01", 5);
    ASSERT_EQ(out.result, 1) << out.rststr;
    // The old F-1 had lending 1, so the new one gets 1 + 1 = 2.
    EXPECT_EQ(value("select max(fntimes) from do_interior_his where fnumber='F-1'"), "2");
    // ftimes belongs to the file row, so the new file starts again from 0 and reaches 1.
    EXPECT_EQ(fileState(renewed), out.text("finter") + "|已借|1");
}

// A file entered again under the number of a deleted file is judged by its own history: the
// deleted file's return date does not hold back its first lending, while its own return does.
TEST_P(InteriorCatalog, AFileEnteredAgainIsJudgedByItsOwnHistoryNotADeletedFilesOfItsNumber) {
    // The deleted F-1 came back on 2026-03-20. The new F-1 is lent on 03-05, before that, and the
    // lending is accepted.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 17));
    const std::int32_t dossier = addDossier("A-01");
    const std::int32_t old = addFile(dossier, "F-1");
    ASSERT_EQ(outreg(old, "2026-03-01", 30).result, 1);
    ASSERT_EQ(inreg(old, "2026-03-20").result, 1);
    ASSERT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_catalog_delete(G(), old, no, str, rs); }).result, 1);
    const std::int32_t renewed = addFile(dossier, "F-1");
    const Outcome first = outreg(renewed, "2026-03-05", 5);
    ASSERT_EQ(first.result, 1) << first.rststr;
    ASSERT_EQ(inreg(renewed, "2026-03-08").result, 1);
    // The new file's own return on 03-08 now holds it back, so 03-07 is refused while 03-08 itself
    // is taken.
    const Outcome early = outreg(renewed, "2026-03-07", 5);
    EXPECT_EQ(early.result, 0);
    EXPECT_EQ(early.rststr, "借阅日期[2026-03-07]早于这个文件上次归还的日期[2026-03-08]，不能借阅！");
    const Outcome onTheDay = outreg(renewed, "2026-03-08", 5);
    EXPECT_EQ(onTheDay.result, 1) << onTheDay.rststr;
}

// A lending's number follows the file's last one, which is read from the index alone, not from
// every lending the file has had.
TEST_P(InteriorCatalog, TheLastLendingNumberOfAFileIsReadFromTheIndexAlone) {
    // The plan below is read from SQLite only.
    if (onPostgres()) GTEST_SKIP() << "the server's planner picks by the table's size";
    const std::int32_t file = addFile(addDossier("A-01"), "F-1");
    // Three closed lendings give the file several history rows, so an index-only read makes a
    // difference to the plan.
    for (const auto& [lent, back] : {std::pair{"2005-03-01", "2005-03-02"}, std::pair{"2005-03-03", "2005-03-04"},
                                     std::pair{"2005-03-05", "2005-03-06"}}) {
        ASSERT_EQ(outreg(file, lent, 30).result, 1);
        ASSERT_EQ(inreg(file, back).result, 1);
    }
    // Tracing covers this single lending alone, so only its statements are looked at for the plan.
    orvex::ado::StatementTrace::clear();
    orvex::ado::StatementTrace::setEnabled(true);
    const Outcome out = outreg(file, "2005-04-01", 30);
    orvex::ado::StatementTrace::setEnabled(false);
    ASSERT_EQ(out.result, 1) << out.rststr;
    // After three lendings the next number is 3 + 1 = 4.
    EXPECT_EQ(value("select max(fntimes) from do_interior_his where fnumber='F-1'"), "4");
    const std::vector<std::string> plans = sqlitePlansOf(connectionString(), "max(fntimes)");
    // Exactly one traced statement matches, and its SQLite plan has to read only the covering
    // index.
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_NE(plans[0].find("COVERING INDEX"), std::string::npos) << plans[0];
}

TEST_P(InteriorCatalog, TheLendingHistoryFamilyDepartsOnlyWhereItSays) {
    // The lending-history calls used on their own. An empty bag is accepted, fntimes starts at 0,
    // and orderno takes the new row's rid.
    Outcome empty = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_insert(G(), bag({}), no, str, rs); });
    ASSERT_EQ(empty.result, 1) << empty.rststr;
    EXPECT_EQ(empty.text("fntimes"), "0");
    EXPECT_EQ(empty.text("orderno"), empty.text("rid"));
    Outcome again = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_insert(G(), bag({}), no, str, rs); });
    // A second empty bag collides with the first on the table's unique key.
    EXPECT_EQ(again.rststr, "在记录[新增]时，[借阅历史(do_interior_his)]的唯一关键字重复，不可以进行记录的[新增]!");
    const std::int32_t rid = std::stoi(empty.text("rid"));
    std::string propstr = "stale";
    // propstr starts as "stale" so the check shows that the call overwrites it, here with empty
    // text.
    EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_getpropertystr(G(), rid, propstr, no, str, rs); }).result, 1);
    EXPECT_EQ(propstr, "");
    Outcome missing = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_locate(G(), rid + 100, no, str, rs); });
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.rststr, kLendingMissing);
    // A query for a rid that does not exist succeeds with no rows, whereas locate refuses it.
    Outcome none = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_interior_his_query(G(), rid + 100, no, str, rs); });
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.rowCount(), 0u);
    Outcome byPerson = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_interior_his_insert(G(), bag({{"fntimes", Variant(std::int32_t{1})}, {"fnumber", "X-9"}, {"fjperson", "赵六"}, {"bkstatus", "否"}}),
                                          no, str, rs);
    });
    ASSERT_EQ(byPerson.result, 1) << byPerson.rststr;
    // A lending written directly also records its borrower and return status in the dictionary.
    EXPECT_EQ(uses("借阅人员", "赵六"), "0");
    EXPECT_EQ(uses("归还状态", "否"), "0");
}

// Eight threads lend the same shelf file at once. Exactly one must succeed, and the others get the
// already-lent refusal.
TEST_P(InteriorCatalog, ConcurrentLendingsOfOneFileLeaveOneOpenLending) {
    const std::int32_t file = addFile(addDossier("A-01"), "F-1");
    // G() is read once on the test thread, and every worker gets a copy of that value.
    const Variant global = G();
    std::vector<Outcome> outcomes(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own slot, so the results need no lock. The join below
            // orders those writes before the reads.
            outcomes[i] = callServer([&](auto& no, auto& str, auto& rs) {
                return blo_do_interior_catalog_outreg(
                    global, bag({{"rid", Variant(file)}, {"fjdate", "2005-03-01"}, {"fjperson", Variant("借阅人" + std::to_string(i))}}),
                    no, str, rs);
            });
        });
    for (std::thread& thread : threads) thread.join();
    int lent = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.result == 1) ++lent;
        else EXPECT_EQ(outcome.rststr, "文件已经被借阅，不能借阅！");
    }
    // A single success with a single history row shows that no two calls both saw the file on the
    // shelf.
    EXPECT_EQ(lent, 1);
    EXPECT_EQ(count("do_interior_his"), 1);
    // The file points at that one lending and its count is 1.
    EXPECT_EQ(fileState(file), value("select rid from do_interior_his") + "|已借|1");
}

INSTANTIATE_ON_BOTH_DATABASES(InteriorCatalog);

}  // namespace

// Blanks typed into a borrower or a number, on every route the server takes them by: a text of
// blanks alone (spaces, the full-width space, a tab) is refused as the entry refuses an empty one,
// nothing written; blanks around a value are no part of it, so " 王五 " lends to 王五, listed once.
TEST_P(InteriorCatalog, BlanksAreNoBorrowerAndNoNumberAndNoPartOfOne) {
    // Today is pinned to 2026-12-14, so the lendings and hand-ons dated 12-02 and 12-03 below pass
    // the check against today.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 14));
    const std::int32_t dossier = addDossier("B-0");
    const std::int32_t lent = addFile(dossier, "BF-0");
    // The lent file gives each blank borrower a hand-on to be refused.
    ASSERT_EQ(outreg(lent, "2026-12-01", 10, "王五").result, 1);
    const struct {
        const char* blank;
        const char* what;
    } blanks[] = {{"   ", "spaces"}, {"\xE3\x80\x80\xE3\x80\x80", "full-width spaces"}, {"\t", "a tab"},
                  {" \t\xE3\x80\x80 ", "mixed blanks"}};
    int serial = 0;
    // Each kind of blank is tried on every route: lending, hand-on, new dossier, dossier
    // renumbering and new file.
    for (const auto& b : blanks) {
        SCOPED_TRACE(b.what);
        const std::string blank = b.blank;
        // A new shelf file for each kind of blank, so the refused lending is judged on a file that
        // has never been lent.
        const std::int32_t shelf = addFile(dossier, ("BF-" + std::to_string(++serial)).c_str());
        const std::size_t lendingsBefore = lendings().size();
        const Outcome out = outreg(shelf, "2026-12-02", 10, blank.c_str());
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.rststr, "借阅人员：不允许为空！");
        // The refused lending leaves the new file on the shelf, with a count of 0.
        EXPECT_EQ(fileState(shelf), "0|未借|0");
        const Outcome handed = move(lent, "2026-12-03", 10, blank.c_str());
        EXPECT_EQ(handed.result, 0);
        EXPECT_EQ(handed.rststr, "借阅人员：不允许为空！");
        EXPECT_EQ(lendings().size(), lendingsBefore) << "no lending written";
        // The counts taken before the dossier and file calls must be the same after them.
        const long long dossiers = count("do_dossier_catalog"), files = count("do_interior_catalog");
        const Outcome newDossier = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_insert(G(), bag({{"fnumber", blank.c_str()}, {"name", "空白卷"}}), no, str, rs);
        });
        EXPECT_EQ(newDossier.result, 0);
        EXPECT_EQ(newDossier.rststr, "案卷号：不允许为空！");
        const Outcome renumbered = callServer([&](auto& no, auto& str, auto& rs) {
            // Renaming the existing dossier to blanks is refused, and its number remains B-0.
            return blo_do_dossier_catalog_update(G(), dossier, bag({{"fnumber", blank.c_str()}}), no, str, rs);
        });
        EXPECT_EQ(renumbered.result, 0);
        EXPECT_EQ(renumbered.rststr, "案卷号：不允许为空！");
        const Outcome newFile = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_insert(G(),
                                                  bag({{"fnumber", blank.c_str()},
                                                       {"dossier", Variant(dossier)},
                                                       {"finter", Variant(std::int32_t{0})},
                                                       {"fstate", "未借"},
                                                       {"ftimes", Variant(std::int32_t{0})}}),
                                                  no, str, rs);
        });
        EXPECT_EQ(newFile.result, 0);
        EXPECT_EQ(newFile.rststr, "文件号：不允许为空！");
        EXPECT_EQ(count("do_dossier_catalog"), dossiers);
        EXPECT_EQ(count("do_interior_catalog"), files);
        EXPECT_EQ(value("select fnumber from do_dossier_catalog where rid = " + std::to_string(dossier)), "B-0");
    }
    // Blanks around a name or a number are dropped.
    const std::int32_t shelf = addFile(dossier, " \xE3\x80\x80" "BF-9\t");
    // Blanks on both sides of the number are dropped before it is stored.
    EXPECT_EQ(value("select fnumber from do_interior_catalog where rid = " + std::to_string(shelf)), "BF-9");
    const Outcome out = outreg(shelf, "2026-12-02", 10, " 王五\xE3\x80\x80");
    ASSERT_EQ(out.result, 1) << out.rststr;
    EXPECT_EQ(out.text("fjperson"), "王五");
    const Outcome handed = move(lent, "2026-12-03", 10, "\t李四 ");
    ASSERT_EQ(handed.result, 1) << handed.rststr;
    EXPECT_EQ(handed.text("fjperson"), "李四");
    // The trimmed borrower matches the name recorded at the first lending, so the dictionary keeps
    // a single entry for it.
    EXPECT_EQ(value("select count(*) from sm_datadic_desc where datadictype = '借阅人员' and name like '%王五%'"), "1");
    // trim in this SQL strips spaces only, and no stored borrower has spaces around it.
    EXPECT_EQ(value("select count(*) from do_interior_his where fjperson <> trim(fjperson)"), "0");
    // Tabs and spaces around a dossier number are dropped as well, so it is stored as B-7.
    const std::int32_t spaced = addDossier("\t B-7 ");
    EXPECT_EQ(value("select fnumber from do_dossier_catalog where rid = " + std::to_string(spaced)), "B-7");
    const Outcome again = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_insert(G(), bag({{"fnumber", "B-7\xE3\x80\x80"}}), no, str, rs);
    });
    // After trimming, this number is B-7 again, which is already taken, so the insert is refused.
    EXPECT_EQ(again.result, 0) << "B-7 with a blank after it is B-7 again";
    EXPECT_EQ(value("select count(*) from do_dossier_catalog where fnumber like 'B-7%'"), "1");
}
