// Two desks editing one row through the windows as their users open them, on SQLite in this
// process and on PostgreSQL through orvex-host: desk A saves a change, desk B's edit dialog still
// shows the row as it was, B changes another field and saves. B is refused with the server's
// message, shown once over the dialog, which stays open with B's entry; the database (read by
// sqlite3 or psql) holds A's change and nothing of B's. The same for a dossier and for a file in
// the dossier window, and for a delete of a row changed since it was shown. With ORVEX_SHOTS set
// (under xvfb-run), a picture of the refusal over the dialog.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include "client/controls/ovcombobox.h"
#include "client/controls/qt_ui_service.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/windows/maintenance_dialog.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

// What the changed-since-read refusal says for a table's update.
std::string refusal(const std::string& table, const std::string& columns, const std::string& action = "修改") {
    return "[" + table + "]的这条记录在您读取之后已被别人修改([" + columns + "])，本次" + action +
           "未执行，请重新读取后再" + action + "!";
}

// One desk: its own window of the class, on its own session.
struct Desk {
    std::unique_ptr<TCallPgmFrm> launcher;
    QPointer<TPartsWindow> window;

    TablePart& part(std::size_t index = 0) const { return window->Part(index); }
    QPushButton* button(const char* name) const { return window->Button(name); }
};

class TwoDesks : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
    void TearDown() override {
        for (Desk* desk : {&a_, &b_}) {
            if (desk->window) delete desk->window.data();
            desk->launcher.reset();
        }
        WindowTest::TearDown();
    }

    // Opens the window of the class at the desk, on the session of the global bag given.
    void openDesk(Desk& desk, const char* className, const Variant& global) {
        desk.launcher = std::make_unique<TCallPgmFrm>(nullptr, className);
        desk.window = qobject_cast<TPartsWindow*>(desk.launcher->Window());
        ASSERT_NE(desk.window, nullptr) << className;
        desk.window->SetGlobalParamstr(global);
        desk.window->InitForm();
        desk.window->show();
        QApplication::processEvents();
    }


    // B opens its edit dialog on its selected row (showing `column` as `read`); while it is open,
    // A opens its own on the same row, sets `aColumn` to `aValue` and saves. Then B sets only
    // `bColumn` to `bValue` and saves: what the desks were shown is returned, B's dialog is
    // left as the refusal left it and then closed. `update` names the parts' edit button.
    struct Edits {
        std::string readByB;
        std::vector<std::string> shownToB;
        std::string bGridWhileTold;  // `aColumn` in B's grid while the refusal's box is open
        bool bDialogOpenAfterSave = false;
        std::string bEntryAfterSave;
        bool aSaved = false;
    };
    Edits editTogether(const char* update, const std::string& aColumn, const std::string& aValue,
                       const std::string& bColumn, const std::string& bValue) {
        Edits edits;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* bDialog) {
            edits.readByB = bDialog->Edit(aColumn)->value().toText();
            whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* aDialog) {
                aDialog->Edit(aColumn)->setValue(Variant(aValue));
                aDialog->OkButton()->click();
                edits.aSaved = !aDialog->isVisible();
            });
            a_.button(update)->click();
            QApplication::setActiveWindow(bDialog);
            bDialog->Edit(bColumn)->setValue(Variant(bValue));
            recorder->clear();
            TablePart* bPart = nullptr;
            for (TablePart* part : b_.window->Parts())
                if (part->Declaration().names.update == update) bPart = part;
            recorder->onShown([&](const orvex::ui::RecordingUiService::Shown&) {
                if (bPart && edits.bGridWhileTold.empty()) edits.bGridWhileTold = bPart->FieldValue(aColumn).toText();
            });
            bDialog->OkButton()->click();
            recorder->onShown(nullptr);
            edits.shownToB = shownTexts();
            edits.bDialogOpenAfterSave = bDialog->isVisible();
            edits.bEntryAfterSave = bDialog->Edit(bColumn)->value().toText();
            bDialog->CancelButton()->click();
        });
        b_.button(update)->click();
        return edits;
    }

    // The contact 王老师 (电话 010-1, 手机 139-1) of the operator 张三, shown in 通讯录 at both
    // desks, each on its own session of 张三.
    void twoDesksShowOneContact() {
        const std::int32_t zhang = addServerOperator("zhang", "张三", "pw1");
        run("insert into sm_partaker(orderno,name,tel,mobile,creator) values(1,'王老师','010-1','139-1',:H_c)",
            {{"H_c", Variant(zhang)}});
        signIn("zhang", "pw1");
        openDesk(a_, "Tfrm_sm_partaker_mtn", global());
        signIn("zhang", "pw1");
        openDesk(b_, "Tfrm_sm_partaker_mtn", global());
        for (Desk* desk : {&a_, &b_}) {
            ASSERT_EQ(desk->part().Grid()->_RowCount(), 1);
            clickRowOf(desk->part().Grid(), 0);
        }
    }

    // The dossier 人事档案 (存放位置 A柜) with its file 任命书 (责任者 人事处), picked at both desks.
    void twoDesksShowOneDossierAndFile() {
        run("insert into do_dossier_catalog(orderno,name,fnumber,dotype,hposition,descr) "
            "values(1,'人事档案','D-1','','A柜','卷备注')");
        const std::int32_t dossier = rows("select rid from do_dossier_catalog")->value("rid").toInt32();
        run("insert into do_interior_catalog(orderno,name,fnumber,dossier,fstate,duty,descr) "
            "values(2,'任命书','F-1',:H_d,'未借','人事处','文件备注')",
            {{"H_d", Variant(dossier)}});
        openDesk(a_, "Tfrm_do_dossier_catalog_mtn", global());
        signIn("admin", kAdminPassword);
        openDesk(b_, "Tfrm_do_dossier_catalog_mtn", global());
        for (Desk* desk : {&a_, &b_}) {
            auto* frm = qobject_cast<Tfrm_do_dossier_catalog_mtn*>(desk->window.data());
            ASSERT_NE(frm, nullptr);
            pick(frm->DossierGrid(), 1);
            ASSERT_EQ(frm->FileGrid()->_RowCount(), 1);
            pick(frm->FileGrid(), 1);
        }
    }
    static void pick(TOVDBGrids* grid, int record) {
        grid->set_row(record);
        grid->set_RowIsEmpty(false);
        QApplication::processEvents();
    }

    Desk a_, b_;
};

TEST_P(TwoDesks, AContactsSavedChangeIsNotLostToADialogThatReadItBeforeAndIsKeptOnceItIsReadAgain) {
    twoDesksShowOneContact();
    const Edits edits = editTogether("btn_update", "tel", "010-A", "mobile", "139-B");
    EXPECT_EQ(edits.readByB, "010-1") << "B's dialog was filled before A saved";
    EXPECT_TRUE(edits.aSaved);
    EXPECT_EQ(edits.shownToB, std::vector<std::string>{refusal("通讯录(sm_partaker)", "电话")}) << "shown once";
    EXPECT_EQ(edits.bGridWhileTold, "010-A") << "the box stands over the row as stored";
    EXPECT_TRUE(edits.bDialogOpenAfterSave) << "B's dialog stays open";
    EXPECT_EQ(edits.bEntryAfterSave, "139-B") << "with B's entry in it";
    EXPECT_EQ(toolAnswer("select tel || '/' || mobile from sm_partaker"), "010-A/139-1");

    // Read again, B's dialog shows A's change and B's own is saved beside it.
    b_.part().Refresh();
    clickRowOf(b_.part().Grid(), 0);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->Edit("tel")->value().toText(), "010-A");
        dialog->Edit("mobile")->setValue(Variant("139-B"));
        recorder->clear();
        dialog->OkButton()->click();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        EXPECT_FALSE(dialog->isVisible());
    });
    b_.button("btn_update")->click();
    EXPECT_EQ(toolAnswer("select tel || '/' || mobile from sm_partaker"), "010-A/139-B");
}

TEST_P(TwoDesks, ADossiersSavedChangeIsNotLostToADialogThatReadItBefore) {
    twoDesksShowOneDossierAndFile();
    const Edits edits = editTogether("btn_update", "hposition", "B柜", "descr", "B的卷备注");
    EXPECT_EQ(edits.readByB, "A柜");
    EXPECT_TRUE(edits.aSaved);
    EXPECT_EQ(edits.shownToB, std::vector<std::string>{refusal("案卷(do_dossier_catalog)", "存放位置")});
    EXPECT_EQ(edits.bGridWhileTold, "B柜") << "the box stands over the row as stored";
    EXPECT_TRUE(edits.bDialogOpenAfterSave);
    EXPECT_EQ(edits.bEntryAfterSave, "B的卷备注");
    EXPECT_EQ(toolAnswer("select hposition || '/' || descr from do_dossier_catalog"), "B柜/卷备注");
}

TEST_P(TwoDesks, AFilesSavedChangeIsNotLostToADialogThatReadItBefore) {
    twoDesksShowOneDossierAndFile();
    const Edits edits = editTogether("btn_fileupdate", "duty", "办公室", "descr", "B的文件备注");
    EXPECT_EQ(edits.readByB, "人事处");
    EXPECT_TRUE(edits.aSaved);
    EXPECT_EQ(edits.shownToB, std::vector<std::string>{refusal("文件(do_interior_catalog)", "责任者")});
    EXPECT_EQ(edits.bGridWhileTold, "办公室") << "the box stands over the row as stored";
    EXPECT_TRUE(edits.bDialogOpenAfterSave);
    EXPECT_EQ(edits.bEntryAfterSave, "B的文件备注");
    EXPECT_EQ(toolAnswer("select duty || '/' || descr from do_interior_catalog"), "办公室/文件备注");
}

TEST_P(TwoDesks, AContactChangedSinceTheGridShowedItIsNotDeleted) {
    twoDesksShowOneContact();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        dialog->Edit("tel")->setValue(Variant("010-A"));
        dialog->OkButton()->click();
    });
    a_.button("btn_update")->click();
    recorder->clear();
    b_.button("btn_delete")->click();  // the question is answered with its first button, OK
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], refusal("通讯录(sm_partaker)", "电话", "删除"));
    EXPECT_EQ(b_.part().Grid()->_RowCount(), 1) << "B's grid keeps the row";
    EXPECT_EQ(toolAnswer("select tel || '/' || mobile from sm_partaker"), "010-A/139-1");

    // Read again, the row is B's to delete.
    b_.part().Refresh();
    clickRowOf(b_.part().Grid(), 0);
    b_.button("btn_delete")->click();
    EXPECT_EQ(toolAnswer("select count(*) from sm_partaker"), "0");
}

// The names a desk's grid shows, from the top.
std::vector<std::string> shownNames(const Desk& desk) {
    Variant all;
    desk.part().Grid()->GetDataNode(all);
    std::vector<std::string> names;
    for (std::size_t row = 0; row < all.recordset()->recordCount(); ++row)
        names.push_back(all.recordset()->cell(row, all.recordset()->fieldIndex("sm_partaker_name")).toText());
    return names;
}

// Desk A moves a contact while desk B still shows the contacts as they were: B's move, judged on
// the orders as stored, is refused with a word and B's grid shows what is stored; A's move is not
// lost, and B's next move, on what it now shows, is stored.
TEST_P(TwoDesks, AMoveAtAnotherDeskMeanwhileIsRefusedNeverLost) {
    const std::int32_t zhang = addServerOperator("zhang", "张三", "pw1");
    run("insert into sm_partaker(orderno,name,creator) values(1,'甲',:H_c),(2,'乙',:H_c),(3,'丙',:H_c)",
        {{"H_c", Variant(zhang)}});
    signIn("zhang", "pw1");
    openDesk(a_, "Tfrm_sm_partaker_mtn", global());
    signIn("zhang", "pw1");
    openDesk(b_, "Tfrm_sm_partaker_mtn", global());
    const std::string stored = "select name || '=' || orderno from sm_partaker where name = ";
    const auto orders = [&] {
        return toolAnswer(stored + "'甲'") + "," + toolAnswer(stored + "'乙'") + "," + toolAnswer(stored + "'丙'");
    };

    clickRowOf(a_.part().Grid(), 2);
    a_.button("btn_up")->click();
    ASSERT_EQ(shownNames(a_), (std::vector<std::string>{"甲", "丙", "乙"}));
    ASSERT_EQ(orders(), "甲=1,乙=3,丙=2");

    clickRowOf(b_.part().Grid(), 1);
    recorder->clear();
    b_.button("btn_down")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{refusal("通讯录(sm_partaker)", "记录顺序", "移动")});
    EXPECT_EQ(orders(), "甲=1,乙=3,丙=2") << "A's move stands";
    EXPECT_EQ(shownNames(b_), (std::vector<std::string>{"甲", "丙", "乙"})) << "B sees what is stored";

    // B's moved row is still current: moved up again, on what B now shows.
    ASSERT_TRUE(b_.button("btn_up")->isEnabled());
    recorder->clear();
    b_.button("btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(shownNames(b_), (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_EQ(orders(), "甲=1,乙=2,丙=3");
}

// After the stale-row refusal the dialog shows the row as stored; what the re-read fills in is the
// stored value, untouched until the user changes it, so a stored 称谓 outside the closed list
// neither blocks the next 确认 nor is rewritten by it: B's 手机 is saved beside it.
TEST_P(TwoDesks, ADialogReadAgainKeepsTheStoredValuesTheUserDidNotTouch) {
    run("insert into sm_datadic(name, canNew) values('称谓', '')");
    for (const char* value : {"先生", "Mr", "Ms"})
        run(std::string("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', '") + value + "')");
    twoDesksShowOneContact();
    const struct {
        const char* what;
        const char* symbol;    // stored before both desks read the row
        const char* meanwhile;  // another program's write while B's dialog is open; nullptr: A saves 电话
        const char* stored;    // 称谓 after B's save
    } cases[] = {
        {"desk A saves 电话 beside a stored Dr", "Dr", nullptr, "Dr"},
        {"another program writes Dr", "先生", "update sm_partaker set symbol = 'Dr'", "Dr"},
        {"another program writes mr", "先生", "update sm_partaker set symbol = 'mr'", "mr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run(std::string("update sm_partaker set tel = '010-1', mobile = '139-1', symbol = '") + c.symbol + "'");
        for (Desk* desk : {&a_, &b_}) {
            desk->part().Refresh();
            clickRowOf(desk->part().Grid(), 0);
        }
        std::vector<std::string> refused, second;
        bool hinted = true, saved = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* bDialog) {
            if (c.meanwhile) {
                run(c.meanwhile);
            } else {
                whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* aDialog) {
                    aDialog->Edit("tel")->setValue(Variant("010-A"));
                    aDialog->OkButton()->click();
                });
                a_.button("btn_update")->click();
            }
            QApplication::setActiveWindow(bDialog);
            bDialog->Edit("mobile")->setValue(Variant("139-B"));
            recorder->clear();
            bDialog->OkButton()->click();
            refused = shownTexts();
            recorder->clear();
            bDialog->OkButton()->click();
            second = shownTexts();
            auto* symbol = qobject_cast<TOvMemoryEdit*>(bDialog->Edit("symbol")->control());
            hinted = symbol == nullptr || symbol->HintShowing();
            saved = !bDialog->isVisible();
            if (!saved) bDialog->CancelButton()->click();
        });
        b_.button("btn_update")->click();
        EXPECT_EQ(refused.size(), 1u) << "the stale row is refused once";
        EXPECT_EQ(second, std::vector<std::string>{});
        EXPECT_FALSE(hinted) << "no hint under the 称谓 the user did not touch";
        EXPECT_TRUE(saved);
        EXPECT_EQ(toolAnswer("select symbol || '/' || mobile from sm_partaker"), std::string(c.stored) + "/139-B");
    }
}

// The refusal as a user sees it, under a virtual X server: skipped without ORVEX_SHOTS.
class TwoDesksPicture : public TwoDesks {
protected:
    void SetUp() override {
        TwoDesks::SetUp();
        folder_ = std::getenv("ORVEX_SHOTS") ? std::getenv("ORVEX_SHOTS") : "";
        if (folder_.empty()) GTEST_SKIP() << "ORVEX_SHOTS is not set";
    }
    std::string folder_;
};

// The message over B's dialog, B's window behind it.
TEST_P(TwoDesksPicture, TheRefusalOverTheDialog) {
    const std::string folder = folder_;
    twoDesksShowOneContact();
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    bool shot = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* bDialog) {
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* aDialog) {
            aDialog->Edit("tel")->setValue(Variant("010-A"));
            aDialog->OkButton()->click();
        });
        a_.button("btn_update")->click();
        bDialog->Edit("mobile")->setValue(Variant("139-B"));
        whenModal<QMessageBox>([&](QMessageBox* box) {
            QTest::qWait(300);
            const QPixmap screen = box->screen()->grabWindow(0);
            shot = screen.save(QString::fromStdString(folder + "/two_desks_refusal.png"));
            box->buttons().first()->click();
        });
        bDialog->OkButton()->click();
        bDialog->CancelButton()->click();
    });
    b_.window->move(40, 40);
    b_.button("btn_update")->click();
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shot);
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoDesks, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, TwoDesksPicture, testing::Values(Backend::SQLite), BackendTestName);

}  // namespace
