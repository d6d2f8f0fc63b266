// The dossier window against a real dossier server: SQLite in this process and PostgreSQL through
// orvex-host. Each flow is checked by what the server's database holds afterwards, the exact
// texts the window shows, and the rows the two grids show.
#include <dlfcn.h>

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovfloatedit.h"
#include "client/desktop/desktop.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/forms/application.h"
#include "client/reports/report_preview.h"
#include "tests/client/do/dossier_window_fixture.h"

using orvex::Variant;

namespace {

class DossierWindow : public DossierWindowTest {
protected:
    // Runs a one-cell query such as "select count(*) ..." and returns the first row's first column
    // as a long, so the query must return at least one row.
    long count(const std::string& sql) { return static_cast<long>(rows(sql)->cell(0, 0).toInt32()); }

    // Reads the grid's whole data node as a recordset and returns one field's text at a zero-based
    // row, unlike tick and pick, which the tests call with 1 to _RowCount().
    std::string cell(TOVDBGrids* grid, int row, const char* field) const {
        Variant all;
        grid->GetDataNode(all);
        const auto& set = *all.recordset();
        return set.cell(static_cast<std::size_t>(row), set.fieldIndex(field)).toText();
    }
    // Names in the order the grid shows them, so comparing the vectors also checks the grid's row
    // order.
    std::vector<std::string> dossierNames() const {
        std::vector<std::string> names;
        for (int row = 0; row < dossiers()->_RowCount(); ++row) names.push_back(cell(dossiers(), row, "do_dossier_catalog_name"));
        return names;
    }
    // Makes the record current and sets its selectcol to true; destroy and merge act on these
    // ticked rows, which is why tests tick and pick separately.
    void tick(int record) {
        dossiers()->set_row(record);
        dossiers()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }
    // Reads the database side in rid order, which is insertion order, so a merge target created
    // later sorts after the dossiers that survive.
    std::vector<std::string> storedNames() {
        auto all = rows("select name from do_dossier_catalog order by rid");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < all->recordCount(); ++i) names.push_back(all->cell(i, 0).toText());
        return names;
    }
};

// Each TEST_P below runs twice, once against SQLite in this process and once against PostgreSQL
// through the host, with BackendTestName naming the two runs.
INSTANTIATE_TEST_SUITE_P(Backends, DossierWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(DossierWindow, OpensWithItsButtonsStatusBarPagesAndSplitterLimits) {
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_EQ(frm_->windowTitle(), QStringLiteral("案卷维护"));
    const std::vector<std::tuple<const char*, const char*, const char*>> expected = {
        {"btn_dotype", "分类", "创建一个新的案卷分类"},
        {"btn_insert", "立卷", "创建一个新的案卷"},
        {"btn_update", "属性", "显示或修改案卷内容"},
        {"btn_delete", "销毁", "把一个卷整卷删除"},
        {"btn_hb", "合并", "把选中的所有的案卷合并到一个新的案卷中"},
        {"btn_print", "案卷", "打印案卷目录"},
        {"btn_fileadd", "组卷", "添加文件到当前案卷中"},
        {"btn_fileupdate", "修改", "修改文件的属性"},
        {"btn_filedelete", "删除", "选择一个文件，把它从案卷中删除"},
        {"btn_fileprint", "卷内", "打印本案卷的卷内目录"},
        {"btn_outreg", "借阅", "文件的借阅登记"},
        {"btn_inreg", "归还", "文件的借阅归还登记"},
        {"btn_move", "转移", "把未归还的文件转移给其他借阅人"},
        {"btn_help", "帮助", "查看帮助(F1)"},
        {"btn_exit", "退出", "按ESC退出"},
    };
    auto* bar = frm_->findChild<QWidget*>(QStringLiteral("pnl_button"));
    ASSERT_NE(bar, nullptr);
    const auto buttons = bar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children of pnl_button are counted, and findChildren returns them in child
    // order, so the loop checks the buttons' order as well as their names, captions and tooltips.
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, caption, hint] = expected[i];
        EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->objectName(), QLatin1String(name));
        EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->text(), QString::fromUtf8(caption));
        EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->toolTip(), QString::fromUtf8(hint));
    }
    // The dossier grid above the notebook whose first page is the file grid.
    EXPECT_EQ(frm_->FileSplitter()->indexOf(dossiers()->parentWidget()), 0);
    EXPECT_EQ(frm_->FileHintPages()->widget(0), files());
    EXPECT_EQ(frm_->StatusPanel(0)->text(), QStringLiteral("系统提示:"));
    // The four status panels have fixed widths; only panel 0 carries a label text.
    EXPECT_EQ(frm_->StatusPanel(0)->width(), 190);
    EXPECT_EQ(frm_->StatusPanel(1)->width(), 210);
    EXPECT_EQ(frm_->StatusPanel(2)->width(), 192);
    EXPECT_EQ(frm_->StatusPanel(3)->width(), 50);
    QTabBar* tabs = frm_->FileHintTabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("卷内目录"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("借阅历史"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("归还提醒"));
    // Walking the tabs backwards from 2 makes every step a real change of tab, including the
    // return to page 0, and checks the stacked pages follow each one.
    for (int page : {2, 1, 0}) {
        tabs->setCurrentIndex(page);
        EXPECT_EQ(frm_->FileHintPages()->currentIndex(), page);
    }
    EXPECT_EQ(frm_->FileHintPages()->widget(2)->findChild<TOVDBGrids*>(QStringLiteral("grd_do_interior_hint")),
              frm_->HintGrid());
    // The type panel takes 66 to 699 pixels.
    QSplitter* types = frm_->TypeSplitter();
    auto* typePanel = frm_->findChild<QWidget*>(QStringLiteral("pnl_type"));
    // The window is fixed at 1200 wide so each asked pair fills the splitter; the type panel is
    // clamped, so asking 10 gives 66, asking 1000 gives 699 and 300 stays 300, after processEvents
    // lets the layout settle.
    frm_->resize(1200, 700);
    for (const auto& [asked, given] : {std::pair{10, 66}, std::pair{1000, 699}, std::pair{300, 300}}) {
        types->setSizes({asked, 1200 - asked});
        QApplication::processEvents();
        EXPECT_EQ(typePanel->width(), given) << asked;
    }
    // With no dossier picked, the row buttons wait.
    for (const char* name : {"btn_update", "btn_delete", "btn_hb", "btn_print", "btn_fileadd", "btn_fileupdate",
                             "btn_filedelete", "btn_fileprint", "btn_outreg", "btn_inreg", "btn_move"})
        EXPECT_FALSE(btn(name)->isEnabled()) << name;
}

TEST_P(DossierWindow, NewDossiersAtTheRootAreStoredWithAnEmptyTypeAndTheDialogStaysOpenAndEmpty) {
    ASSERT_NE(openWindow(), nullptr);
    // whenModal installs the handler before the click, because the insert button runs the dialog
    // modally and the click returns only after Cancel closes it.
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[案卷立卷]"));
        EXPECT_EQ(frm_->DossierHeading()->text(), QStringLiteral("案卷分类:所有"));
        for (const auto& [name, number] : {std::pair{"一号卷", "A-1"}, std::pair{"二号卷", "A-2"}}) {
            dialog->Edit("name")->setValue(Variant(std::string(name)));
            dialog->Edit("fnumber")->setValue(Variant(std::string(number)));
            // In insert mode OK stores the row, empties the edits and keeps the dialog open, so
            // two passes store two dossiers.
            dialog->OkButton()->click();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->Edit("name")->value().isEmpty());
            EXPECT_TRUE(dialog->Edit("fnumber")->value().isEmpty());
            EXPECT_EQ(frm_->DossierHeading()->text(), QStringLiteral("案卷分类:所有"));
        }
        dialog->CancelButton()->click();
    });
    btn("btn_insert")->click();
    auto stored = rows("select name, fnumber, dotype from do_dossier_catalog order by rid");
    ASSERT_EQ(stored->recordCount(), 2u);
    EXPECT_EQ(stored->cell(1, 1).toText(), "A-2");
    // No type node was chosen (the heading says all types), so dotype is stored as empty text.
    EXPECT_EQ(stored->cell(1, 2).toText(), "");
    EXPECT_EQ(dossierNames(), (std::vector<std::string>{"一号卷", "二号卷"}));
    // After inserting, no dossier is current, so the row buttons stay disabled.
    for (const char* name : {"btn_update", "btn_delete", "btn_print", "btn_hb", "btn_fileadd"})
        EXPECT_FALSE(btn(name)->isEnabled()) << name;
}

TEST_P(DossierWindow, PropertiesSendEmptiedEditsAsEmptyTextAndNeverTheType) {
    addDossier("旧题名", "B-1", "人事");
    ASSERT_NE(openWindow(), nullptr);
    pick(dossiers(), 1);
    EXPECT_TRUE(btn("btn_update")->isEnabled());
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[案卷属性]"));
        EXPECT_EQ(frm_->DossierHeading()->text(), QStringLiteral("案卷分类:人事"));
        EXPECT_EQ(dialog->Edit("descr")->value().toText(), "备注");
        dialog->Edit("name")->setValue(Variant(std::string("新题名")));
        // Clearing descr must store empty text rather than keep the old value, and the dotype of
        // 人事 must survive because the dialog does not send it.
        dialog->Edit("descr")->clear();
        dialog->OkButton()->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    btn("btn_update")->click();
    auto stored = rows("select name, descr, dotype from do_dossier_catalog");
    EXPECT_EQ(stored->cell(0, 0).toText(), "新题名");
    EXPECT_EQ(stored->cell(0, 1).toText(), "");
    EXPECT_EQ(stored->cell(0, 2).toText(), "人事");
    EXPECT_EQ(dossierNames(), std::vector<std::string>{"新题名"});
}

TEST_P(DossierWindow, DestroyWithNothingTickedSaysSoAndCallsNothing) {
    addDossier("甲", "C-1");
    ASSERT_NE(openWindow(), nullptr);
    pick(dossiers(), 1);
    // Clearing the recorder drops any messages from opening, so shown() holds only what this click
    // produced.
    recorder->clear();
    btn("btn_delete")->click();
    // With nothing ticked there is a single information box and no confirmation question, and the
    // stored count stays at 1.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "案卷整卷删除");
    EXPECT_EQ(shown()[0].text, "没有案卷要销毁, 请选择需要销毁的案卷！");
    EXPECT_EQ(shown()[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
    EXPECT_EQ(count("select count(*) from do_dossier_catalog"), 1);
}

// All three dossiers are ticked and only the second holds a file; the destroy runs in grid order,
// removes the first, and stops at the second with an error, so the third is never reached.
TEST_P(DossierWindow, DestroyStopsAtADossierWithFilesAndOnlyTheDestroyedOneLeavesTheGrid) {
    addDossier("第一卷", "D-1");
    const std::int32_t second = addDossier("第二卷", "D-2");
    addDossier("第三卷", "D-3");
    addFile("还在卷内", "F-1", second);
    ASSERT_NE(openWindow(), nullptr);
    for (int record : {1, 2, 3}) tick(record);
    pick(dossiers(), 1);
    recorder->clear();
    btn("btn_delete")->click();
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, "案卷整卷删除");
    EXPECT_EQ(messages[0].text, "是否真的要销毁案卷?");
    EXPECT_EQ(messages[0].flags, orvex::ui::MB_OKCANCEL | orvex::ui::MB_ICONINFORMATION);
    // One error naming the dossier and why, in the window's words, and the files it holds.
    EXPECT_EQ(messages[1].text, "案卷:[第二卷]\r\n销毁失败: 卷内还有文件, 请先删除卷内文件后再销毁!\r\n[F-1]还在卷内");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"第二卷", "第三卷"}));
    EXPECT_EQ(dossierNames(), (std::vector<std::string>{"第二卷", "第三卷"}));
    // The root node's count is reloaded from the database, so it shows 2 after one of three is
    // destroyed.
    EXPECT_EQ(static_cast<TOvTreeNode*>(frm_->TypeTree()->topLevelItem(0))->Text(), QStringLiteral("所有(2)"))
        << "the tree counts what the database holds";
    // A progress bar is shown once during the destroy and removed afterwards; the status text is
    // cleared and the grid re-enabled.
    EXPECT_EQ(frm_->ProgressBarsShown(), 1);
    EXPECT_EQ(frm_->findChild<QProgressBar*>(), nullptr);
    EXPECT_TRUE(frm_->StatusPanel(0)->text().isEmpty());
    EXPECT_TRUE(dossiers()->isEnabled());
}

// The refusal names the file another desk filed since the load, and the window shows it in the
// dossier, which is current then: the advice can be followed without reopening.
TEST_P(DossierWindow, ADestroyRefusedForAFileAnotherDeskFiledSinceTheLoadNamesItAndShowsIt) {
    addDossier("第一卷", "D-1");
    const std::int32_t dossier = addDossier("第二卷", "D-2");
    ASSERT_NE(openWindow(), nullptr);
    // The file is added after the window loaded, so the window's own data does not know it; the
    // refusal has to come from the server's check.
    addFile("别处组卷", "F-9", dossier);
    tick(2);
    pick(dossiers(), 1);
    recorder->clear();
    // A real mouse click is sent rather than click(), so the button's press and release event path
    // runs.
    QTest::mouseClick(btn("btn_delete"), Qt::LeftButton);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"是否真的要销毁案卷?",
                                                      "案卷:[第二卷]\r\n销毁失败: 卷内还有文件, 请先删除卷内文件后再销毁!"
                                                      "\r\n[F-9]别处组卷"}));
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog where name = '第二卷'"), "1");
    // After the refusal the refused dossier is current and the file grid has reloaded, so it shows
    // the file that was filed elsewhere.
    EXPECT_EQ(frm_->Part(0).CurRid(), dossier) << "第二卷 is current";
    ASSERT_EQ(files()->_RowCount(), 1);
    pick(files(), 1);
    Variant name;
    files()->GetFieldValue(QStringLiteral("do_interior_catalog_name"), name);
    EXPECT_EQ(name.toText(), "别处组卷");
    // Its delete, then the destroy again.
    btn("btn_filedelete")->click();
    ASSERT_EQ(toolAnswer("select count(*) from do_interior_catalog"), "0");
    recorder->clear();
    tick(2);
    btn("btn_delete")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否真的要销毁案卷?"});
    EXPECT_EQ(toolAnswer("select name from do_dossier_catalog"), "第一卷");
}

TEST_P(DossierWindow, CancellingTheDestroyQuestionKeepsEveryDossier) {
    addDossier("甲", "E-1");
    ASSERT_NE(openWindow(), nullptr);
    tick(1);
    pick(dossiers(), 1);
    // The recorder answers the next confirmation with IDCANCEL, so neither the database nor the
    // grid loses a row.
    recorder->answer(orvex::ui::IDCANCEL);
    btn("btn_delete")->click();
    EXPECT_EQ(count("select count(*) from do_dossier_catalog"), 1);
    EXPECT_EQ(dossierNames().size(), 1u);
}

TEST_P(DossierWindow, MergeIntoANewNumberMovesTheFilesAndShowsTheTargetOnceAtTheEnd) {
    const std::int32_t a = addDossier("甲卷", "M-1");
    const std::int32_t b = addDossier("乙卷", "M-2");
    addDossier("丙卷", "M-3");
    addFile("甲文", "MF-1", a);
    addFile("乙文", "MF-2", b);
    ASSERT_NE(openWindow(), nullptr);
    // The first two dossiers are ticked and the first is current; the number M-9 matches no
    // dossier, so a new dossier is created, both ticked dossiers' files move into it, the ticked
    // dossiers are removed, and 丙卷 is untouched.
    tick(1);
    tick(2);
    pick(dossiers(), 1);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[案卷合并]"));
        dialog->Edit("name")->setValue(Variant(std::string("合并卷")));
        dialog->Edit("fnumber")->setValue(Variant(std::string("M-9")));
        dialog->OkButton()->click();
    });
    btn("btn_hb")->click();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"丙卷", "合并卷"}));
    EXPECT_EQ(dossierNames(), (std::vector<std::string>{"丙卷", "合并卷"}));
    // The new dossier's rid is read from the database by its number, then checked against both the
    // moved files and the window's result.
    const std::int32_t target = rows("select rid from do_dossier_catalog where fnumber = 'M-9'")->value("rid").toInt32();
    EXPECT_EQ(count("select count(*) from do_interior_catalog where dossier = " + std::to_string(target)), 2);
    Variant result;
    // The window's result parameters are loaded into a parameter bag, whose newrid must equal the
    // rid of the merge target.
    frm_->GetResultParamstr(result);
    TOvParameters bag;
    bag.SetData(result);
    EXPECT_EQ(bag.GetParam("newrid").toInt32(), target);
    // Picking the target shows the files of both.
    pick(dossiers(), 2);
    EXPECT_EQ(files()->_RowCount(), 2);
    EXPECT_EQ(frm_->ProgressBarsShown(), 1);
}

TEST_P(DossierWindow, MergeIntoATickedDossiersNumberKeepsItsRowAndAppendsNone) {
    const std::int32_t a = addDossier("甲卷", "N-1");
    const std::int32_t b = addDossier("乙卷", "N-2");
    addFile("甲文", "NF-1", a);
    addFile("乙文", "NF-2", b);
    ASSERT_NE(openWindow(), nullptr);
    tick(1);
    tick(2);
    pick(dossiers(), 1);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        // The dialog is prefilled with the current dossier's number; accepting N-1 merges into 甲卷,
        // which is itself ticked, so its row is kept, 乙卷 is removed and no new row is appended.
        EXPECT_EQ(dialog->Edit("fnumber")->value().toText(), "N-1");
        dialog->OkButton()->click();
    });
    btn("btn_hb")->click();
    EXPECT_EQ(storedNames(), std::vector<std::string>{"甲卷"});
    EXPECT_EQ(dossierNames(), std::vector<std::string>{"甲卷"});
    EXPECT_EQ(count("select count(*) from do_interior_catalog where dossier = " + std::to_string(a)), 2);
}

TEST_P(DossierWindow, MergeIntoAnExistingDossierNotTickedShowsItOnceAndCountsItOnce) {
    const std::int32_t a = addDossier("甲卷", "O-1");
    const std::int32_t b = addDossier("乙卷", "O-2");
    const std::int32_t target = addDossier("丙卷", "O-3");
    addFile("甲文", "OF-1", a);
    addFile("乙文", "OF-2", b);
    ASSERT_NE(openWindow(), nullptr);
    tick(1);
    tick(2);
    // The current dossier 丙卷 is not ticked; its number O-3 prefills the dialog, both ticked
    // dossiers are merged into it and removed, and it stays the only row.
    pick(dossiers(), 3);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->Edit("fnumber")->value().toText(), "O-3");
        dialog->OkButton()->click();
    });
    btn("btn_hb")->click();
    EXPECT_EQ(storedNames(), std::vector<std::string>{"丙卷"});
    EXPECT_EQ(dossierNames(), std::vector<std::string>{"丙卷"});
    // The root count reads 1, so the target is counted once even though it was both the merge
    // target and already in the grid.
    EXPECT_EQ(static_cast<TOvTreeNode*>(frm_->TypeTree()->topLevelItem(0))->Text(), QStringLiteral("所有(1)"));
    EXPECT_EQ(count("select count(*) from do_interior_catalog where dossier = " + std::to_string(target)), 2);
    EXPECT_TRUE(frm_->StatusPanel(0)->text().isEmpty());
    // After the merge 丙卷 is grid row 1, and picking it shows the two files moved in.
    pick(dossiers(), 1);
    EXPECT_EQ(files()->_RowCount(), 2);
}

TEST_P(DossierWindow, MergeWithNothingTickedSaysSo) {
    addDossier("甲卷", "P-1");
    ASSERT_NE(openWindow(), nullptr);
    pick(dossiers(), 1);
    recorder->clear();
    // The merge dialog still opens with nothing ticked; only after OK does the window report that
    // there is nothing to merge.
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) { dialog->OkButton()->click(); });
    btn("btn_hb")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"没有案卷需要合并, 请选择需要合并的案卷！"});
    EXPECT_EQ(count("select count(*) from do_dossier_catalog"), 1);
    EXPECT_TRUE(frm_->StatusPanel(0)->text().isEmpty()) << "a merge leaves no status text behind";
}

TEST_P(DossierWindow, FilesAreAddedOnTheShelfInTheCurrentDossierOnly) {
    const std::int32_t dossier = addDossier("甲卷", "Q-1");
    const std::int32_t other = addDossier("乙卷", "Q-2");
    addFile("别卷文件", "QF-0", other);
    ASSERT_NE(openWindow(), nullptr);
    // No dossier picked: the filter compares with rid 0 and no file shows.
    EXPECT_EQ(files()->GetFilter(), QStringLiteral("do_interior_catalog_dossier = '0'"));
    EXPECT_TRUE(files()->GetFiltered());
    EXPECT_EQ(files()->_RowCount(), 0);
    pick(dossiers(), 1);
    // After the pick the filter uses the current dossier's rid as quoted text.
    EXPECT_EQ(files()->GetFilter(), QString::fromStdString("do_interior_catalog_dossier = '" + std::to_string(dossier) + "'"));
    EXPECT_TRUE(btn("btn_fileadd")->isEnabled());
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[文件组卷]"));
        for (const auto& [name, number] : {std::pair{"通知", "QF-1"}, std::pair{"纪要", "QF-2"}}) {
            dialog->Edit("name")->setValue(Variant(std::string(name)));
            dialog->Edit("fnumber")->setValue(Variant(std::string(number)));
            dialog->OkButton()->click();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->Edit("name")->value().isEmpty());
        }
        dialog->CancelButton()->click();
    });
    btn("btn_fileadd")->click();
    // Each new file is stored in the current dossier with finter 0, fstate 未借 and ftimes 0.
    auto stored = rows("select name, dossier, finter, fstate, ftimes from do_interior_catalog where dossier = " +
                       std::to_string(dossier) + " order by rid");
    ASSERT_EQ(stored->recordCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(stored->cell(i, 2).toInt32(), 0);
        EXPECT_EQ(stored->cell(i, 3).toText(), "未借");
        EXPECT_EQ(stored->cell(i, 4).toInt32(), 0);
    }
    EXPECT_EQ(files()->_RowCount(), 2);
    // After the adds no file is current, so the file update button stays disabled.
    EXPECT_FALSE(btn("btn_fileupdate")->isEnabled());
    // The other dossier's file is still there, shown under its own dossier only.
    pick(dossiers(), 2);
    // 乙卷's own file is untouched and shows only when 乙卷 is current.
    EXPECT_EQ(files()->_RowCount(), 1);
    EXPECT_EQ(cell(files(), 0, "do_interior_catalog_name"), "别卷文件");
}

TEST_P(DossierWindow, TheDesktopsArchiveButtonOpensTheWindowOnTheDossiers) {
    addDossier("甲卷", "R-1");
    // The desktop is built on the fixture's session and initialised after show, as after a login,
    // before its archive button is used.
    Tfrm_DeskTop desktop(*session);
    desktop.show();
    desktop.InitAfterLogin();
    auto* item = desktop.findChild<QToolButton*>(QStringLiteral("sb_doss"));
    ASSERT_NE(item, nullptr);
    item->click();
    QApplication::processEvents();
    // The first message's text is streamed only when the expectation fails, that is, only when
    // some message was shown.
    EXPECT_TRUE(shown().empty()) << shown().front().text;
    auto* window = desktop.findChild<Tfrm_do_dossier_catalog_mtn*>();
    ASSERT_NE(window, nullptr);
    // Opened from the desktop, the window carries the desktop's title rather than the one it has
    // when opened directly.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("档案"));
    EXPECT_EQ(window->DossierGrid()->_RowCount(), 1);
}

// The file grid's Delete key is the pattern's delete loop, run by the conformance suite over the
// files part; the dossier grid's destroys the ticked dossier.
TEST_P(DossierWindow, OneDeleteKeystrokeInTheDossierGridAsksOnceAndDestroysOnceWhateverTheOrderOfItsEvents) {
    // Empty dossiers the dossier grid's Delete key destroys one at a time.
    for (int i = 1; i <= 3; ++i) addDossier("空卷" + std::to_string(i), "K-" + std::to_string(i));
    ASSERT_NE(openWindow(), nullptr);
    // Each entry of kDeleteKeystrokes is a different order of key events for one Delete press;
    // each pass destroys one of the empty dossiers.
    for (const DeleteKeystroke& keystroke : kDeleteKeystrokes) {
        SCOPED_TRACE(keystroke.what);
        // The last dossier picked and ticked.
        pick(dossiers(), dossiers()->_RowCount());
        tick(dossiers()->_RowCount());
        const int before = dossiers()->_RowCount();
        const long stored = count("select count(*) from do_dossier_catalog");
        recorder->clear();
        pressDelete(dossiers(), keystroke);
        // One keystroke must ask exactly once and remove exactly one dossier from both the
        // database and the grid, whatever the event order.
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否真的要销毁案卷?"});
        EXPECT_EQ(count("select count(*) from do_dossier_catalog"), stored - 1);
        EXPECT_EQ(dossiers()->_RowCount(), before - 1);
    }
}

TEST_P(DossierWindow, TheFileDialogsCountsAndTheTypeMenuHaveTheirControlNames) {
    ASSERT_NE(openWindow(), nullptr);
    // The file dialog's and the lending dialog's integer edits, and the type menu, must be found
    // by these object names.
    EXPECT_NE(frm_->FileDialog()->findChild<TOvIntegerEdit*>(QStringLiteral("int_pagecount")), nullptr);
    EXPECT_NE(frm_->OutregDialog()->findChild<TOvIntegerEdit*>(QStringLiteral("int_fjends")), nullptr);
    EXPECT_EQ(frm_->findChild<QMenu*>(QStringLiteral("pp_dotype")), frm_->TypeMenu());
}

TEST_P(DossierWindow, LentFilesAreDrawnInRed) {
    const std::int32_t dossier = addDossier("甲卷", "T-1");
    addFile("借出文件", "TF-1", dossier);
    addFile("在库文件", "TF-2", dossier);
    // TF-1 is marked lent directly in the database before the window loads, so the grid reads that
    // state.
    run("update do_interior_catalog set fstate = '已借' where fnumber = 'TF-1'");
    ASSERT_NE(openWindow(), nullptr);
    pick(dossiers(), 1);
    ASSERT_EQ(files()->_RowCount(), 2);
    files()->set_RowIsEmpty(true);
    QApplication::processEvents();
    // The grid's viewport is rendered to an image, so the colour test checks real drawn pixels.
    const QImage image = files()->viewport()->grab().toImage();
    // Counts pixels in a row's cells, clipped to the image, whose red is above 180 and whose green
    // and blue are below 90, so black or gray text does not count.
    auto redPixels = [&](int row) {
        int red = 0;
        for (int column = 0; column < files()->model()->columnCount(); ++column) {
            const QRect cell = files()->visualRect(files()->model()->index(row, column)).intersected(image.rect());
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
                }
        }
        return red;
    };
    // The lent file's row must hold more than 20 strongly red pixels, and the file still on the
    // shelf none.
    EXPECT_GT(redPixels(0), 20);
    EXPECT_EQ(redPixels(1), 0);
}

TEST_P(DossierWindow, BothListsPrintThroughTheirTemplates) {
    const std::int32_t a = addDossier("人事卷", "U-1", "人事");
    const std::int32_t b = addDossier("财务卷", "U-2", "财务");
    addFile("报销单", "UF-9", b);
    addFile("任命通知", "UF-1", a);
    addFile("考核纪要", "UF-2", a);
    ASSERT_NE(openWindow(), nullptr);
    // Clicks the print button, takes the last preview, answers the save prompt with a path in the
    // test folder, exports the PDF, deletes the preview, and returns the PDF's text with spaces
    // removed so words the layout split still match.
    auto print = [&](const char* button, const std::string& file) {
        btn(button)->click();
        TfrPreviewForm* preview = frm_->Report()->LastPreview();
        if (!preview) {
            ADD_FAILURE() << "no preview for " << button;
            // Returning empty text lets the following checks fail without touching a missing
            // preview.
            return std::string();
        }
        const auto pdf = folder() / file;
        recorder->answerText(pdf.string());
        EXPECT_TRUE(preview->ExportPdf());
        delete preview;
        std::string text = pdfText(pdf);
        std::erase(text, ' ');
        return text;
    };
    // 人事卷 is made current so that the file list printed later is of its two files.
    pick(dossiers(), 1);
    const std::string dossierList = print("btn_print", "dossiers.pdf");
    // The dossier list must name both dossiers, including the number U-2, and end with a total of
    // two dossiers.
    for (const char* expected : {"案卷一览表", "澄岳信息技术有限公司", "人事卷", "财务卷", "U-2", "合计2卷"})
        EXPECT_NE(dossierList.find(expected), std::string::npos) << expected << "\n" << dossierList;
    pick(files(), 1);
    const std::string fileList = print("btn_fileprint", "files.pdf");
    // The file list holds the current dossier's two files and a total of two files.
    for (const char* expected : {"文件一览表", "任命通知", "考核纪要", "UF-2", "合计2件"})
        EXPECT_NE(fileList.find(expected), std::string::npos) << expected << "\n" << fileList;
    // Only the current dossier's files.
    EXPECT_EQ(fileList.find("报销单"), std::string::npos) << fileList;
}

}  // namespace
