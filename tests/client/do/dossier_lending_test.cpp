// The dossier window's lending against a real dossier server: SQLite in this process and
// PostgreSQL through orvex-host. Lending, return and transfer are checked by the rows the server's
// database holds afterwards, the exact texts the window shows and the rows both grids show; the
// reminder tree's filters with the client's clock fixed; the history page by the PDF it prints.
#include <map>
#include <set>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include "client/calls/cio_do_interior_catalog.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovcombobox.h"
#include "client/forms/application.h"
#include "client/reports/report_preview.h"
#include "platform/clock.h"
#include "tests/client/do/dossier_window_fixture.h"

using orvex::Variant;
using Names = std::set<std::string>;

namespace {

class LendingWindow : public DossierWindowTest {
protected:
    // Clears the fixed clock before the fixture tears down, so a test that fixes the client's date
    // leaves the real clock to the tests after it.
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        DossierWindowTest::TearDown();
    }

    // The file's catalog row: finter holds the rid of its current lending (0 once returned),
    // fstate its lending state and ftimes how many lendings it has had.
    std::shared_ptr<orvex::Recordset> file(const std::string& fnumber) {
        return rows("select finter, fstate, ftimes from do_interior_catalog where fnumber = :H_f", {{"H_f", Variant(fnumber)}});
    }
    // Every lending row of one file, ordered by fntimes so that row 0 is the earliest; the
    // transfer test reads the closed lending there and the new one in row 1.
    std::shared_ptr<orvex::Recordset> lendings(const std::string& fnumber) {
        return rows("select fntimes, fjdate, fjperson, fjbdate, bkstatus, fdate, fbperson, rid from do_interior_his "
                    "where fnumber = :H_f order by fntimes",
                    {{"H_f", Variant(fnumber)}});
    }

    // Collects the name column from every row in the grid's data node; as a set it ignores row
    // order and duplicates, so a comparison checks only which files are listed.
    Names shownNames(TOVDBGrids* grid) const {
        Variant all;
        grid->GetDataNode(all);
        const auto& set = *all.recordset();
        Names names;
        for (std::size_t row = 0; row < set.recordCount(); ++row)
            names.insert(set.cell(row, set.fieldIndex("do_interior_catalog_name")).toText());
        return names;
    }
    // Processes events after the tab switch so the page's reload and button updates have run
    // before the test checks them.
    void showPage(int page) {
        frm_->FileHintTabs()->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // After any button's work the window must be back at rest: no progress bar left behind, an
    // empty status panel, both grids enabled again and no override cursor.
    void expectWalkEnded() {
        EXPECT_EQ(frm_->findChild<QProgressBar*>(), nullptr);
        EXPECT_TRUE(frm_->StatusPanel(0)->text().isEmpty());
        EXPECT_TRUE(files()->isEnabled());
        EXPECT_TRUE(hints()->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

// Every test in the suite runs twice: once with SQLite in this process and once with PostgreSQL
// through orvex-host.
INSTANTIATE_TEST_SUITE_P(Backends, LendingWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// A file is picked but none is ticked, so each of the three buttons must refuse with its own verb
// in the caption and text, and must open no dialog.
TEST_P(LendingWindow, WithNothingTickedEachButtonSaysSoAndOpensNoDialog) {
    addFile("甲文", "A-1", addDossier("甲卷", "A"));
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    pick(files(), 1);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"btn_outreg", "借阅"}, {"btn_inreg", "归还"}, {"btn_move", "转移"}};
    for (const auto& [button, verb] : cases) {
        // The recorder is cleared on each pass, so that exactly one box is counted for each
        // button.
        recorder->clear();
        EXPECT_FALSE(opensADialog(btn(button))) << button;
        ASSERT_EQ(shown().size(), 1u) << button;
        EXPECT_EQ(shown()[0].caption, verb);
        EXPECT_EQ(shown()[0].text, std::string("没有文件要") + verb + ", 请选择需要" + verb + "的文件！");
        EXPECT_EQ(shown()[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
        expectWalkEnded();
    }
}

// B-2 is lent before the window opens; ticking it together with two free files must refuse the
// whole lending before a dialog opens.
TEST_P(LendingWindow, ALentFileTickedAmongFreeOnesIsNamedAndNothingIsLent) {
    const std::int32_t dossier = addDossier("甲卷", "B");
    addFile("一号文", "B-1", dossier);
    addFile("二号文", "B-2", dossier);
    addFile("三号文", "B-3", dossier);
    lendInDatabase("B-2", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    for (const char* name : {"一号文", "二号文", "三号文"}) tick(files(), name);
    pick(files(), 1);
    recorder->clear();
    EXPECT_FALSE(opensADialog(btn("btn_outreg")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "借阅");
    EXPECT_EQ(shown()[0].text, "文件:[二号文]已经被借阅\r\n不允许借阅！");
    EXPECT_EQ(shown()[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
    // The one history row is B-2's own earlier lending, so the refusal added no row, and the two
    // free files stay 未借.
    EXPECT_EQ(rows("select count(*) from do_interior_his")->cell(0, 0).toInt32(), 1);
    for (const char* number : {"B-1", "B-3"}) EXPECT_EQ(file(number)->value("fstate").toText(), "未借") << number;
    expectWalkEnded();
}

// The picked row is the unticked 不借的文, yet only the ticked files are lent; lending works from the
// ticks, not from the current row.
TEST_P(LendingWindow, LendingTicksMarksBothFilesLentWithTheBorrowerAndReloadsTheReminders) {
    const std::int32_t dossier = addDossier("甲卷", "C");
    addFile("一号文", "C-1", dossier);
    addFile("二号文", "C-2", dossier);
    addFile("不借的文", "C-3", dossier);
    ASSERT_NE(openWindow(), nullptr);
    // No file is lent yet, so the reminder grid starts empty; after the lending it must list
    // exactly the two lent files.
    EXPECT_EQ(hints()->_RowCount(), 0);
    pick(frm_->DossierGrid(), 1);
    tick(files(), "一号文");
    tick(files(), "二号文");
    pick(files(), 3);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog, frm_->OutregDialog());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[文件借阅登记]"));
        // A lending on 2026-12-01 for 30 days gives the due date 2026-12-31 checked in fjbdate
        // below.
        confirmLending(dialog, "2026-12-01", "王五", 30);
    });
    btn("btn_outreg")->click();
    for (const char* number : {"C-1", "C-2"}) {
        auto stored = lendings(number);
        ASSERT_EQ(stored->recordCount(), 1u) << number;
        EXPECT_EQ(stored->value("fjperson").toText(), "王五");
        EXPECT_EQ(stored->value("fjbdate").toText(), "2026-12-31");
        // The catalog's finter must point at the new lending row, and ftimes counts it as the
        // file's first lending.
        EXPECT_EQ(file(number)->value("finter").toInt32(), stored->value("rid").toInt32());
        EXPECT_EQ(file(number)->value("fstate").toText(), "已借");
        EXPECT_EQ(file(number)->value("ftimes").toInt32(), 1);
    }
    EXPECT_EQ(file("C-3")->value("fstate").toText(), "未借");
    for (const char* name : {"一号文", "二号文"}) {
        EXPECT_EQ(shownField(files(), name, "do_interior_catalog_fstate"), "已借") << name;
        EXPECT_EQ(shownField(files(), name, "do_interior_his_fjperson"), "王五") << name;
        EXPECT_EQ(shownField(hints(), name, "do_interior_his_fjbdate"), "2026-12-31") << name;
    }
    EXPECT_EQ(shownField(files(), "不借的文", "do_interior_catalog_fstate"), "未借");
    EXPECT_EQ(shownNames(hints()), (Names{"一号文", "二号文"}));
    EXPECT_EQ(frm_->ProgressBarsShown(), 2);  // the check, then the walk
    expectWalkEnded();
}

// D-2 is deleted from the database while the dialog is open, so the server refuses it only when
// the lending is confirmed, after the window's own check has passed.
TEST_P(LendingWindow, AServerRefusalLendsNoneOfTheTickedFilesAndNamesTheRefusedOne) {
    const std::int32_t dossier = addDossier("甲卷", "D");
    addFile("一号文", "D-1", dossier);
    addFile("二号文", "D-2", dossier);
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    tick(files(), "一号文");
    tick(files(), "二号文");
    pick(files(), 1);
    recorder->clear();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        run("delete from do_interior_catalog where fnumber = 'D-2'");
        confirmLending(dialog, "2026-12-01", "王五", 3);
    });
    // The click runs inside orvex::client::Guarded, as in every test here where the server refuses
    // part of the walk.
    orvex::client::Guarded([&] { frm_->Button("btn_outreg")->click(); });
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{
                                "以下文件不能借阅，所选的文件都没有借阅：\r\n文件:[二号文]文件不存在，可能被删除，不能借阅！"}));
    // All or nothing: D-1 was not refused, yet it is not lent either, in the database or in the
    // grid.
    EXPECT_EQ(file("D-1")->value("fstate").toText(), "未借");
    EXPECT_EQ(shownField(files(), "一号文", "do_interior_catalog_fstate"), "未借");
    // After the reload the deleted file has no row in the file grid at all.
    EXPECT_EQ(shownField(files(), "二号文", "do_interior_catalog_fstate"), "<not shown>") << "deleted meanwhile";
    expectWalkEnded();
}

// Another client lends R-2 while this desk's dialog is open, so this desk's walk meets a file
// already out and must leave R-1 unlent too.
TEST_P(LendingWindow, ALendingRefusedBecauseAnotherDeskLentTheFileFirstShowsWhatTheDatabaseHolds) {
    const std::int32_t dossier = addDossier("甲卷", "R");
    addFile("空闲文", "R-1", dossier);
    addFile("争借文", "R-2", dossier);
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    tick(files(), "空闲文");
    tick(files(), "争借文");
    pick(files(), 1);
    recorder->clear();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        // Another desk lends the file through its own client object while this desk's dialog is open.
        Tcio_do_interior_catalog otherDesk(frm_->GlobalParams().GetParam("Server").toText());
        TOvParameters bag;
        // The rid passed to outreg is the catalog row's rid, read from the database.
        bag.SetParam("rid", Variant(rows("select rid from do_interior_catalog where fnumber = 'R-2'")->value("rid").toInt32()));
        bag.SetParam("fjdate", Variant(std::string("2026-12-02")));
        bag.SetParam("fjperson", Variant(std::string("李四")));
        bag.SetParam("fjdescr", Variant(std::string()));
        bag.SetParam("fjends", Variant(std::int32_t{7}));
        std::int32_t no = 0;
        std::string text;
        Variant answer;
        ASSERT_EQ(otherDesk.outreg(global(), bag.GetData(), no, text, answer), 1) << text;
        confirmLending(dialog, "2026-12-01", "王五", 3);
    });
    orvex::client::Guarded([&] { frm_->Button("btn_outreg")->click(); });
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{
                                "以下文件不能借阅，所选的文件都没有借阅：\r\n文件:[争借文]文件已经被借阅，不能借阅！"}));
    // The other desk's lending, as the database's own client reads it; both grids show the same.
    // The file lent with it in this desk's walk is not lent.
    EXPECT_EQ(file("R-1")->value("fstate").toText(), "未借");
    EXPECT_EQ(shownField(files(), "空闲文", "do_interior_catalog_fstate"), "未借");
    // Joins each file to its current lending through finter, so the query reads the lending the
    // catalog points at.
    const char* const stored = "select %s from do_interior_catalog c join do_interior_his h on c.finter = h.rid "
                               "where c.fnumber = '%s'";
    // toolAnswer prints a row joined by "|" with nulls as empty cells; the lambda builds the grid
    // row in the same shape, so the two can be compared directly.
    for (const auto& [fnumber, name] : {std::pair{"R-2", "争借文"}}) {
        SCOPED_TRACE(name);
        // The file lent before the refusal is this desk's lending, the refused one the other desk's.
        // The row as the grid shows it, an empty cell as psql and sqlite3 print a null.
        auto shown = [&](TOVDBGrids* grid, std::initializer_list<const char*> fields) {
            Variant all;
            grid->GetDataNode(all);
            const auto& set = *all.recordset();
            for (std::size_t row = 0; row < set.recordCount(); ++row) {
                if (set.cell(row, set.fieldIndex("do_interior_catalog_name")).toText() != name) continue;
                std::string line;
                for (const char* field : fields) {
                    const Variant& value = set.cell(row, set.fieldIndex(field));
                    line += std::string(line.empty() ? "" : "|") + (value.isNull() ? "" : value.toText());
                }
                return line;
            }
            return std::string("<not shown>");
        };
        EXPECT_EQ(toolAnswer(QString::asprintf(stored, "c.fstate, c.ftimes, h.fjperson", fnumber).toStdString()),
                  shown(files(), {"do_interior_catalog_fstate", "do_interior_catalog_ftimes", "do_interior_his_fjperson"}));
        EXPECT_EQ(toolAnswer(QString::asprintf(stored, "c.fstate, h.fjperson, h.fjdate, h.fjbdate", fnumber).toStdString()),
                  shown(hints(), {"do_interior_catalog_fstate", "do_interior_his_fjperson", "do_interior_his_fjdate",
                                  "do_interior_his_fjbdate"}));
    }
    // R-2 holds the other desk's lending by 李四 as its first lending, and only one history row
    // exists, so this desk's walk left no row for R-1.
    EXPECT_EQ(toolAnswer(QString::asprintf(stored, "c.fstate, c.ftimes, h.fjperson", "R-2").toStdString()), "已借|1|李四");
    EXPECT_EQ(toolAnswer("select count(*) from do_interior_his"), "1");
    expectWalkEnded();
}

// Three ticked files, the middle one refused (another desk acted on it while the dialog was open,
// or the date does not fit its history): none of the three changes, in the database or the grid,
// and the one box names the refused file and why. Then the two others go through together.
TEST_P(LendingWindow, AnActionOverThreeTickedFilesWithTheMiddleOneRefusedChangesNone) {
    // Each case is one button together with what the other desk does while the dialog is open, the
    // refusal text expected, and the state the two other files take when they go through alone.
    struct Case {
        const char* button;
        bool lent;                           // the files are out when the action starts
        std::function<void()> otherDesk;     // while the dialog is open
        std::function<void(TMaintenanceDialog*)> confirm;
        const char* box;
        const char* stateAfter;              // of the two others, when they go through alone
    };
    // Only the catalog state is set to 已借, with no history row, so the lending refusal comes from
    // the state alone.
    const auto lendMiddle = [&] {
        run("update do_interior_catalog set fstate = '已借' where fnumber = 'M-2'");
    };
    // Closes M-2's open lending and sets the file back at home, as a return made at another desk
    // would.
    const auto returnMiddle = [&] {
        run("update do_interior_his set bkstatus = '是', fdate = '2026-12-05' where fnumber = 'M-2'");
        run("update do_interior_catalog set finter = 0, fstate = '未借' where fnumber = 'M-2'");
    };
    const auto lend = [](const char* date) {
        return [date](TMaintenanceDialog* dialog) { confirmLending(dialog, date, "王五", 5); };
    };
    // Second case: M-2 came back on 2026-12-09, so a lending dated 2026-12-08 comes before its
    // last return and is refused; M-1 and M-3 have no history and go through.
    const std::vector<Case> cases = {
        {"btn_outreg", false, lendMiddle, lend("2026-12-08"),
         "以下文件不能借阅，所选的文件都没有借阅：\r\n文件:[二号文]文件已经被借阅，不能借阅！", "已借"},
        {"btn_outreg", false, [] {}, lend("2026-12-08"),
         "以下文件不能借阅，所选的文件都没有借阅：\r\n文件:[二号文]借阅日期[2026-12-08]早于这个文件上次归还的日期"
         "[2026-12-09]，不能借阅！",
         "已借"},
        {"btn_inreg", true, returnMiddle,
         [](TMaintenanceDialog* dialog) {
             // The return date 2026-12-10 is after the return that returnMiddle books for M-2 on
             // 2026-12-05, so the refusal rests on M-2 being back already, not on its date.
             dialog->Edit("fdate")->setValue(Variant(std::string("2026-12-10")));
             dialog->OkButton()->click();
         },
         "以下文件不能归还，所选的文件都没有归还：\r\n文件:[二号文]文件已经归还，不能归还！", "未借"},
        {"btn_move", true, returnMiddle, lend("2026-12-10"),
         "以下文件不能转移，所选的文件都没有转移：\r\n文件:[二号文]文件已经归还，不能转移！", "已借"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.box);
        // Drops the previous case's window before the tables are emptied, so that openWindow
        // builds a fresh one over the new rows.
        if (frm_) delete frm_.data();
        run("delete from do_interior_his");
        run("delete from do_interior_catalog");
        run("delete from do_dossier_catalog");
        const std::int32_t dossier = addDossier("甲卷", "M");
        for (const auto& [name, fnumber] : {std::pair{"一号文", "M-1"}, std::pair{"二号文", "M-2"}, std::pair{"三号文", "M-3"}}) {
            addFile(name, fnumber, dossier);
            // For the return and transfer cases all three files start out lent with due date
            // 2026-12-11.
            if (c.lent) lendInDatabase(fnumber, "张三", "2026-12-11");
        }
        if (!c.lent) {
            // The middle file's history: lent before and back on 2026-12-09.
            run("insert into do_interior_his(orderno,fntimes,fnumber,fjdate,fjperson,fjdescr,fjends,fjbdate,bkstatus,fdate,"
                "fbperson,ovstatus,ovdates) values(90,1,'M-2','2026-12-02','赵六','',3,'2026-12-05','是','2026-12-09','赵六','是',4)");
            run("update do_interior_catalog set ftimes = 1 where fnumber = 'M-2'");
        }
        ASSERT_NE(openWindow(), nullptr);
        pick(frm_->DossierGrid(), 1);
        for (const char* name : {"一号文", "二号文", "三号文"}) tick(files(), name);
        pick(files(), 1);
        // Counts the open lendings before the action, so the refused action can be shown to have
        // opened or closed none.
        const std::string historyBefore = toolAnswer("select count(*) from do_interior_his where bkstatus = '否'");
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            c.otherDesk();
            c.confirm(dialog);
        });
        orvex::client::Guarded([&] { btn(c.button)->click(); });
        EXPECT_EQ(shownTexts(), std::vector<std::string>{c.box});
        const char* const before = c.lent ? "已借" : "未借";
        for (const auto& [name, fnumber] : {std::pair{"一号文", "M-1"}, std::pair{"三号文", "M-3"}}) {
            EXPECT_EQ(file(fnumber)->value("fstate").toText(), before) << name;
            EXPECT_EQ(shownField(files(), name, "do_interior_catalog_fstate"), before) << name;
        }
        // In the lent cases returnMiddle closes M-2's lending at the other desk, so the count
        // drops by exactly one; in the lending cases it does not change.
        EXPECT_EQ(toolAnswer("select count(*) from do_interior_his where bkstatus = '否'"),
                  std::to_string(std::stoi(historyBefore) - (c.lent ? 1 : 0)))
            << "no lending opened or closed by the refused action";
        expectWalkEnded();
        // The two others, ticked alone, go through together.
        tick(files(), "二号文", false);
        pick(files(), 1);
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) { c.confirm(dialog); });
        orvex::client::Guarded([&] { btn(c.button)->click(); });
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        for (const auto& [name, fnumber] : {std::pair{"一号文", "M-1"}, std::pair{"三号文", "M-3"}}) {
            EXPECT_EQ(file(fnumber)->value("fstate").toText(), c.stateAfter) << name;
            EXPECT_EQ(shownField(files(), name, "do_interior_catalog_fstate"), c.stateAfter) << name;
        }
    }
}

// On the reminder page 归还 and 转移 work on its ticked rows: they are enabled while it lists
// files, though no file is picked on the 卷内目录 page; 借阅 still follows the file grid.
TEST_P(LendingWindow, OnTheReminderPageReturnAndTransferAreOfferedWithoutAFilePicked) {
    // The file is lent, but no dossier is picked, so the file grid is empty and all three buttons
    // start disabled.
    const std::int32_t dossier = addDossier("甲卷", "P");
    addFile("借出的文", "P-1", dossier);
    lendInDatabase("P-1", "张三", "2026-12-05");
    ASSERT_NE(openWindow(), nullptr);
    ASSERT_TRUE(files()->_RowIsEmpty());
    for (const char* name : {"btn_outreg", "btn_inreg", "btn_move"}) EXPECT_FALSE(btn(name)->isEnabled()) << name;
    // Page 2 lists the lent file, which is enough to enable 归还 and 转移 there.
    showPage(2);
    EXPECT_TRUE(btn("btn_inreg")->isEnabled());
    EXPECT_TRUE(btn("btn_move")->isEnabled());
    EXPECT_FALSE(btn("btn_outreg")->isEnabled());
    tick(hints(), "借出的文");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        dialog->Edit("fdate")->setValue(Variant(std::string("2026-12-06")));
        dialog->OkButton()->click();
    });
    btn("btn_inreg")->click();
    EXPECT_EQ(file("P-1")->value("fstate").toText(), "未借");
    showPage(0);
    // Back on page 0 the empty file grid disables 归还 again.
    EXPECT_FALSE(btn("btn_inreg")->isEnabled()) << "the file grid's rule on its own page";
}

// Two lent files in two dossiers are returned from the reminder page in one walk, while a third
// lent file is left out.
TEST_P(LendingWindow, ReturningFromTheReminderPageShowsTheFilesAtHomeInBothGrids) {
    const std::int32_t current = addDossier("甲卷", "E");
    const std::int32_t other = addDossier("乙卷", "F");
    addFile("本卷文件", "E-1", current);
    addFile("别卷文件", "F-1", other);
    addFile("仍借出的", "F-2", other);
    lendInDatabase("E-1", "张三", "2026-12-25");
    lendInDatabase("F-1", "李四", "2026-12-17");
    lendInDatabase("F-2", "赵六", "2026-12-17");
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    pick(files(), 1);
    showPage(2);
    EXPECT_EQ(shownNames(hints()), (Names{"本卷文件", "别卷文件", "仍借出的"}));
    tick(hints(), "本卷文件");
    tick(hints(), "别卷文件");
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog, frm_->InregDialog());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[文件归还]"));
        dialog->Edit("fdate")->setValue(Variant(std::string("2026-12-15")));
        dialog->OkButton()->click();
    });
    btn("btn_inreg")->click();
    // The reminder grid keeps the returned rows in sight, now at home.
    for (const char* name : {"本卷文件", "别卷文件"}) {
        // The returned rows stay listed in the reminder grid, now 未借, with no borrower shown.
        EXPECT_EQ(shownField(hints(), name, "do_interior_catalog_fstate"), "未借") << name;
        EXPECT_EQ(shownField(hints(), name, "do_interior_his_fjperson"), "") << name;
    }
    EXPECT_EQ(shownField(hints(), "仍借出的", "do_interior_catalog_fstate"), "已借");
    // The file grid shows the current dossier's file at home, and so is the other dossier's.
    EXPECT_EQ(shownNames(files()), Names{"本卷文件"});
    EXPECT_EQ(shownField(files(), "本卷文件", "do_interior_catalog_fstate"), "未借");
    EXPECT_EQ(shownField(files(), "本卷文件", "do_interior_his_fjperson"), "");
    // The second dossier's files were reloaded too: the returned one is at home, and the untouched
    // one still shows its borrower 赵六.
    pick(frm_->DossierGrid(), 2);
    EXPECT_EQ(shownField(files(), "别卷文件", "do_interior_catalog_fstate"), "未借");
    EXPECT_EQ(shownField(files(), "别卷文件", "do_interior_his_fjperson"), "");
    EXPECT_EQ(shownField(files(), "仍借出的", "do_interior_his_fjperson"), "赵六");
    // Booked as brought back by the borrower on the date given.
    for (const auto& [number, borrower] : {std::pair{"E-1", "张三"}, std::pair{"F-1", "李四"}}) {
        auto stored = lendings(number);
        EXPECT_EQ(stored->value("bkstatus").toText(), "是") << number;
        EXPECT_EQ(stored->value("fdate").toText(), "2026-12-15") << number;
        // The return is booked as made by the borrower of that lending, on the date entered, and
        // finter is reset to 0.
        EXPECT_EQ(stored->value("fbperson").toText(), borrower) << number;
        EXPECT_EQ(file(number)->value("fstate").toText(), "未借") << number;
        EXPECT_EQ(file(number)->value("finter").toInt32(), 0) << number;
    }
    EXPECT_EQ(file("F-2")->value("fstate").toText(), "已借");
    expectWalkEnded();
}

// A transfer that includes an unlent file is refused before a dialog opens and adds no lending
// row.
TEST_P(LendingWindow, TransferRefusesAFileAtHomeAndHandsALentOneToTheNewBorrower) {
    const std::int32_t dossier = addDossier("甲卷", "G");
    addFile("借出的文", "G-1", dossier);
    addFile("在库的文", "G-2", dossier);
    lendInDatabase("G-1", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    tick(files(), "借出的文");
    tick(files(), "在库的文");
    pick(files(), 1);
    recorder->clear();
    EXPECT_FALSE(opensADialog(btn("btn_move")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "转移");
    EXPECT_EQ(shown()[0].text, "文件:[在库的文]未借阅\r\n不允许转移！");
    EXPECT_EQ(lendings("G-1")->recordCount(), 1u);

    // With only the lent file ticked, the transfer closes 张三's lending and opens a new one for 李四,
    // due 2026-12-16 plus 5 days, which is 2026-12-21.
    tick(files(), "在库的文", false);
    pick(files(), 1);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[文件转移]"));
        confirmLending(dialog, "2026-12-16", "李四", 5);
    });
    btn("btn_move")->click();
    auto stored = lendings("G-1");
    ASSERT_EQ(stored->recordCount(), 2u);
    EXPECT_EQ(stored->cell(0, stored->fieldIndex("bkstatus")).toText(), "是");
    EXPECT_EQ(stored->cell(0, stored->fieldIndex("fbperson")).toText(), "张三");
    EXPECT_EQ(stored->cell(1, stored->fieldIndex("fjperson")).toText(), "李四");
    EXPECT_EQ(stored->cell(1, stored->fieldIndex("fjbdate")).toText(), "2026-12-21");
    // finter now points at the second row, the new lending, not at the closed one.
    EXPECT_EQ(file("G-1")->value("finter").toInt32(), stored->cell(1, stored->fieldIndex("rid")).toInt32());
    // Both grids show the new borrower.
    EXPECT_EQ(shownField(files(), "借出的文", "do_interior_his_fjperson"), "李四");
    EXPECT_EQ(shownField(hints(), "借出的文", "do_interior_his_fjperson"), "李四");
    EXPECT_EQ(shownField(hints(), "借出的文", "do_interior_catalog_fstate"), "已借");
    EXPECT_EQ(file("G-2")->value("fstate").toText(), "未借");
    expectWalkEnded();
}

// The borrower field remembers 张三 (the most used borrower). Entered by a click (借阅) or by Tab
// (转移), it suggests 张三 selected; Wang typed with key events replaces it: the lending is Wang's
// and the dictionary gains Wang, never a borrower joined to the typed letters.
TEST_P(LendingWindow, ABorrowerTypedOverTheSuggestionIsStoredAsTyped) {
    // A single dictionary entry for 借阅人员 is stored, so the borrower field has 张三 to suggest.
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(9,'借阅人员','张三')");
    const std::int32_t dossier = addDossier("甲卷", "W");
    addFile("一号文", "W-1", dossier);
    ASSERT_NE(openWindow(), nullptr);
    const struct {
        const char* button;
        bool byTab;
        const char* typed;
    } steps[] = {{"btn_outreg", false, "Wang"}, {"btn_move", true, "Zhao"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        pick(frm_->DossierGrid(), 1);
        tick(files(), "一号文");
        pick(files(), 1);
        QString suggested;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            dialog->Edit("fjdate")->setValue(Variant(std::string("2026-12-16")));
            dialog->Edit("fjends")->setValue(Variant(std::int32_t{5}));
            auto* person = qobject_cast<TOvMemoryEdit*>(dialog->Edit("fjperson")->control());
            if (step.byTab) {
                dialog->Edit("fjdate")->control()->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            } else {
                // Clicks the middle of the line edit, 4 pixels from its top.
                QTest::mouseClick(person->lineEdit(), Qt::LeftButton, {}, QPoint(person->lineEdit()->width() / 2, 4));
            }
            // Read before typing: the text selected on entry must be the suggested 张三, so that the
            // typed name replaces it instead of joining it.
            suggested = person->lineEdit()->selectedText();
            type(QApplication::focusWidget(), QString::fromUtf8(step.typed));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            // Cancels the dialog if OK left it open, so that the modal returns and the test can go
            // on to its checks.
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        btn(step.button)->click();
        EXPECT_EQ(suggested, QStringLiteral("张三"));
        auto stored = lendings("W-1");
        ASSERT_GT(stored->recordCount(), 0u);
        stored->last();
        // The last lending row belongs to the latest action; in the transfer step it is the new
        // lending opened for Zhao.
        EXPECT_EQ(stored->value("fjperson").toText(), step.typed);
    }
    // Three entries: 张三 plus the two typed names; only one contains 张, so no name joined to the
    // typed letters was added.
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '借阅人员'"), "3");
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '借阅人员' and name like '%张%'"), "1");
}

TEST_P(LendingWindow, AfterEachLendingAndTransferBothGridsShowWhatTheDatabaseHolds) {
    addFile("流转文", "H-1", addDossier("甲卷", "H"));
    ASSERT_NE(openWindow(), nullptr);
    pick(frm_->DossierGrid(), 1);
    // The file's row in each grid against its stored row and current lending.
    auto expectAsStored = [&](const char* step) {
        SCOPED_TRACE(step);
        auto stored = rows("select c.ftimes, c.fstate, h.fjperson, h.fjdate, h.fjbdate from do_interior_catalog c "
                           "left join do_interior_his h on c.finter = h.rid where c.fnumber = 'H-1'");
        EXPECT_EQ(shownField(files(), "流转文", "do_interior_catalog_ftimes"), stored->value("ftimes").toText());
        EXPECT_EQ(shownField(files(), "流转文", "do_interior_catalog_fstate"), stored->value("fstate").toText());
        EXPECT_EQ(shownField(files(), "流转文", "do_interior_his_fjperson"), stored->value("fjperson").toText());
        for (const char* column : {"fjperson", "fjdate", "fjbdate"}) {
            EXPECT_EQ(shownField(hints(), "流转文", (std::string("do_interior_his_") + column).c_str()),
                      stored->value(column).toText())
                << column;
        }
    };
    struct Step {
        const char* what;
        int page;
        const char* button;
        const char* date;
        const char* person;
        int days;
    };
    for (const Step& step : {Step{"lent from the file page", 0, "btn_outreg", "2026-12-01", "王五", 30},
                             Step{"handed on from the file page", 0, "btn_move", "2026-12-05", "李四", 5},
                             Step{"handed on from the reminder page", 2, "btn_move", "2026-12-08", "赵六", 12}}) {
        showPage(step.page);
        TOVDBGrids* grid = step.page == 0 ? files() : hints();
        tick(grid, "流转文");
        // Ticks are taken from the page's own grid; only the file page also needs a picked row.
        if (step.page == 0) pick(files(), 1);
        whenModal<TMaintenanceDialog>(
            [&](TMaintenanceDialog* dialog) { confirmLending(dialog, step.date, step.person, step.days); });
        btn(step.button)->click();
        expectAsStored(step.what);
    }
    // One lending and two transfers give ftimes 3, so each transfer counts as a further lending of
    // the file.
    EXPECT_EQ(file("H-1")->value("ftimes").toInt32(), 3);
    expectWalkEnded();
}

// With page 1 shown, 归还 and 转移 open their dialogs, but OK leaves them open and changes nothing,
// even with every field valid.
TEST_P(LendingWindow, OnTheHistoryPageReturnAndTransferOpenUncheckedAndTheirOkDoesNothing) {
    addFile("借出的文", "J-1", addDossier("甲卷", "J"));
    lendInDatabase("J-1", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    pick(dossiers(), 1);
    tick(files(), "借出的文");
    pick(files(), 1);
    showPage(1);
    const std::vector<std::pair<const char*, const char*>> cases = {{"btn_inreg", "[文件归还]"}, {"btn_move", "[文件转移]"}};
    recorder->clear();
    for (const auto& [button, caption] : cases) {
        bool stayedOpen = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(caption));
            // Every field filled, so that only the page keeps the OK from working.
            const std::map<std::string, Variant> values = {
                {"fdate", Variant(std::string("2026-12-20"))}, {"fjdate", Variant(std::string("2026-12-20"))},
                {"fjperson", Variant(std::string("李四"))}, {"fjends", Variant(std::int32_t{5})},
                {"fjdescr", Variant(std::string("转给李四"))}};
            // std::map::at throws for a column outside these five, so the map must cover every
            // edit in both dialogs.
            for (auto& edit : dialog->Edits()) edit.setValue(values.at(edit.declaration().column));
            // The edits pass the dialog's own check, so only the history page keeps OK from
            // working.
            EXPECT_TRUE(static_cast<TPlacedDialog*>(dialog)->CheckEdits());
            dialog->OkButton()->click();
            stayedOpen = dialog->isVisible();
            dialog->CancelButton()->click();
        });
        btn(button)->click();
        EXPECT_TRUE(stayedOpen) << button;
    }
    // 确认 says where to act.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{
                                "借阅历史页上没有要归还的文件，请在\"卷内目录\"或\"归还提醒\"页勾选文件后再归还。",
                                "借阅历史页上没有要转移的文件，请在\"卷内目录\"或\"归还提醒\"页勾选文件后再转移。"}));
    // The one lending stays open and still belongs to 张三, in the database and in the grid.
    auto stored = lendings("J-1");
    ASSERT_EQ(stored->recordCount(), 1u);
    EXPECT_EQ(stored->value("bkstatus").toText(), "否");
    EXPECT_EQ(file("J-1")->value("fstate").toText(), "已借");
    EXPECT_EQ(shownField(files(), "借出的文", "do_interior_his_fjperson"), "张三");
}

// Eight lent files with due dates around December 2026, plus one file at home that no node may
// list.
TEST_P(LendingWindow, EachReminderNodeFiltersByTheDueDateAgainstTheClientsToday) {
    const std::int32_t dossier = addDossier("甲卷", "H");
    const std::vector<std::pair<const char*, const char*>> due = {
        {"去年逾期", "2025-06-30"}, {"上月到期", "2026-11-30"}, {"上周六到期", "2026-12-12"}, {"周日到期", "2026-12-13"},
        {"周三到期", "2026-12-16"}, {"周六到期", "2026-12-19"}, {"下周日到期", "2026-12-20"}, {"明年到期", "2027-01-05"}};
    int n = 0;
    for (const auto& [name, date] : due) {
        const std::string number = "H-" + std::to_string(++n);
        addFile(name, number, dossier);
        lendInDatabase(number, "张三", date);
    }
    addFile("在库的文", "H-9", dossier);
    ASSERT_NE(openWindow(), nullptr);
    showPage(2);
    TOvCheckBoxTreeView* tree = frm_->HintTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // Root plus five children; the node lambda checks the root's own caption first, so 所有 is found
    // as the root.
    ASSERT_EQ(root->childCount(), 5);
    auto node = [&](const char* caption) -> QTreeWidgetItem* {
        if (root->text(0) == QString::fromUtf8(caption)) return root;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == QString::fromUtf8(caption)) return root->child(i);
        return nullptr;
    };
    struct Case {
        int day;  // of December 2026: 13 a Sunday, 16 a Wednesday, 19 a Saturday
        const char* node;
        Names shown;
    };
    // Overdue is a due date before today (on the 16th the 13th counts, the 16th does not), the
    // week runs Sunday to Saturday (the 13th to the 19th), the month is December and the year is
    // 2026.
    const std::vector<Case> cases = {
        {16, "所有", {"去年逾期", "上月到期", "上周六到期", "周日到期", "周三到期", "周六到期", "下周日到期", "明年到期"}},
        {16, "逾期", {"去年逾期", "上月到期", "上周六到期", "周日到期"}},
        {16, "今天", {"周三到期"}},
        {16, "本周", {"周日到期", "周三到期", "周六到期"}},
        {16, "本月", {"上周六到期", "周日到期", "周三到期", "周六到期", "下周日到期"}},
        {16, "本年", {"上月到期", "上周六到期", "周日到期", "周三到期", "周六到期", "下周日到期"}},
        {13, "本周", {"周日到期", "周三到期", "周六到期"}},
        {13, "逾期", {"去年逾期", "上月到期", "上周六到期"}},
        {19, "本周", {"周日到期", "周三到期", "周六到期"}},
        {19, "今天", {"周六到期"}},
        {20, "本周", {"下周日到期"}},
    };
    for (const Case& c : cases) {
        // The clock is fixed before each click, so the filter is built from that day and not from
        // the real date.
        orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, c.day));
        QTreeWidgetItem* item = node(c.node);
        ASSERT_NE(item, nullptr) << c.node;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
        QApplication::processEvents();
        EXPECT_EQ(shownNames(hints()), c.shown) << c.node << " on December " << c.day;
    }
    // On a Wednesday the week is the Sunday before to the Saturday after.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 16));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node("本周")).center());
    // The filter also requires fstate 已借, which is why 在库的文 never appears under any node, 所有
    // included.
    EXPECT_EQ(hints()->GetFilter().toStdString(),
              "do_interior_his_fjbdate >= '2026-12-13' and do_interior_his_fjbdate <= '2026-12-19' and "
              "do_interior_catalog_fstate = '已借' ");
    // The arrow keys pick the next node's filter as a click does.
    tree->setFocus();
    // From 本周 the Down key moves to 本月, whose filter on the 16th lists five files.
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem(), node("本月"));
    EXPECT_EQ(shownNames(hints()).size(), 5u);
}

TEST_P(LendingWindow, TheHistoryPageShowsTheCurrentFilesLendingsAndPrintsThem) {
    const std::int32_t dossier = addDossier("甲卷", "K");
    addFile("任命通知", "K-1", dossier);
    addFile("别的文件", "K-2", dossier);
    // K-1 is lent to 张三 and returned on 2026-12-04, then lent to 李四, so its history holds two
    // lendings; K-2's lending to 赵六 must not reach K-1's report.
    lendInDatabase("K-1", "张三", "2026-12-05");
    run("update do_interior_his set bkstatus = '是', fdate = '2026-12-04', fbperson = '张三' where fnumber = 'K-1'");
    run("update do_interior_catalog set finter = 0, fstate = '未借' where fnumber = 'K-1'");
    lendInDatabase("K-1", "李四", "2026-12-20");
    lendInDatabase("K-2", "赵六", "2026-12-20");
    ASSERT_NE(openWindow(), nullptr);
    // With no file picked the page asks for an empty file number: nothing to print.
    showPage(1);
    // No file is picked yet, so the report has no rows and printing stays disabled.
    EXPECT_EQ(frm_->HistoryReport()->model()->rowCount(), 0);
    EXPECT_FALSE(frm_->HistoryPrintButton()->isEnabled());
    showPage(0);
    pick(frm_->DossierGrid(), 1);
    pick(files(), 1);
    EXPECT_EQ(frm_->CurrentFileNumber(), "K-1");
    showPage(1);
    EXPECT_EQ(frm_->FileHintPages()->currentIndex(), 1);
    EXPECT_EQ(frm_->HistoryReport()->model()->rowCount(), 2);
    ASSERT_TRUE(frm_->HistoryPrintButton()->isEnabled());
    frm_->HistoryPrintButton()->click();
    TfrPreviewForm* preview = frm_->HistoryReport()->LastPreview();
    ASSERT_NE(preview, nullptr);
    const auto pdf = folder() / "history.pdf";
    // The recorder answers the next text prompt with the PDF path; pdfText then reads the file
    // ExportPdf wrote there.
    recorder->answerText(pdf.string());
    EXPECT_TRUE(preview->ExportPdf());
    delete preview;
    std::string text = pdfText(pdf);
    // Spaces are removed from the extracted text, so that strings such as 合计借阅2次 match however the
    // PDF spaces them.
    std::erase(text, ' ');
    for (const char* expected : {"借阅历史", "文件编号：K-1", "任命通知", "张三", "李四", "2026-12-04", "合计借阅2次"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("赵六"), std::string::npos) << text;
}

TEST_P(LendingWindow, AHistoryTemplateWithoutSectionsIsReportedWhenTheWindowIsPrepared) {
    // The history template's source is parsed and written back with an empty section list,
    // replacing the report the window loads from the server folder.
    QFile source(QString::fromUtf8(ORVEX_SOURCE_DIR "/client/do/reports/借阅历史.rept.txt"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const ReptSource rept = parseReptSource(QString::fromUtf8(source.readAll()));
    std::ofstream(serverFolder() / "Console" / "RunTimeData" / "Report" / "借阅历史.rept", std::ios::binary)
        << writeRept(rept.document, QStringList(), orvex::formats::encodeDate(2026, 1, 1));
    // The window is built by hand rather than with openWindow, so that InitForm runs under Guarded
    // and its message can be recorded.
    launcher_ = std::make_unique<TCallPgmFrm>(nullptr, "Tfrm_do_dossier_catalog_mtn");
    frm_ = qobject_cast<Tfrm_do_dossier_catalog_mtn*>(launcher_->Window());
    ASSERT_NE(frm_, nullptr);
    frm_->SetGlobalParamstr(global());
    recorder->clear();
    orvex::client::Guarded([&] { frm_->InitForm(); });
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"报表定义错误，请检查报表格式！"});
}

}  // namespace
