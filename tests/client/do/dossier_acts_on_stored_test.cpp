// Two desks in the dossier window, each on its own session, on one database: SQLite in this process
// and PostgreSQL through orvex-host. Desk B (its own window, its own client object, or a write by
// SQL) changes what desk A still shows; A then drags, returns, hands on, lends, edits or merges on
// its loaded rows. The action is judged on the row the database holds, nothing of B's is written
// over, a refusal gives the database's reason, and A's window then shows the stored row, so its
// next action works. Stored rows are read back by sqlite3 or psql. With ORVEX_SHOTS set (under
// xvfb-run on the xcb platform), pictures of the drag and of a refused return.
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

#include "client/calls/cio_do_interior_catalog.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/qt_ui_service.h"
#include "client/forms/application.h"
#include "tests/client/do/dossier_window_fixture.h"

using orvex::Variant;

namespace {

const char* const kFileQuestion = "是否真的要删除所选文件?";

// A return or a transfer, as the clerk starts and confirms it.
struct LendingKind {
    const char* button;
    const char* verb;
    // Fills the kind's dialog and confirms it.
    std::function<void(TMaintenanceDialog*)> confirm;
};

class ActsOnStored : public TwoDossierDesks {
protected:
    // The dossier's stored columns, as the database's own client prints them.
    std::string storedDossier(const std::string& fnumber) const {
        return toolAnswer("select name, dotype, hfyear, htyear, hposition, descr from do_dossier_catalog where fnumber = '" +
                          fnumber + "'");
    }
    // The same columns of the desk's dossier row, shown by the grid's filter or not.
    static std::string shownDossier(TOVDBGrids* grid, const std::string& fnumber) {
        Variant all;
        const bool filtered = grid->GetFiltered();
        grid->SetFiltered(false);
        grid->GetDataNode(all);
        grid->SetFiltered(filtered);
        const auto& set = *all.recordset();
        for (std::size_t row = 0; row < set.recordCount(); ++row) {
            if (set.cell(row, set.fieldIndex("do_dossier_catalog_fnumber")).toText() != fnumber) continue;
            std::string line;
            for (const char* column : {"name", "dotype", "hfyear", "htyear", "hposition", "descr"})
                line += std::string(line.empty() ? "" : "|") +
                        set.cell(row, set.fieldIndex(std::string("do_dossier_catalog_") + column)).toText();
            return line;
        }
        return "<not shown>";
    }
    // A dossier with every column the drag must keep.
    std::int32_t fullDossier(const std::string& name, const std::string& fnumber) {
        const std::int32_t rid = addDossier(name, fnumber);
        run("update do_dossier_catalog set hfyear = '2020', htyear = '2022', hposition = '一号柜' where rid = :H_rid",
            {{"H_rid", Variant(rid)}});
        return rid;
    }
    // Picks the desk's dossier row of the number, as a click does.
    static void pickDossier(Tfrm_do_dossier_catalog_mtn* desk, const std::string& fnumber) {
        TOVDBGrids* grid = desk->DossierGrid();
        ASSERT_TRUE(grid->Locate(QStringLiteral("do_dossier_catalog_fnumber"), Variant(fnumber))) << fnumber;
        grid->set_row(grid->_row());
        grid->set_RowIsEmpty(false);
        QApplication::processEvents();
    }
    // Desk A drags its current dossier onto the type node, as a drop on the tree does.
    void dragOnto(const QString& path) {
        TOvCheckBoxTreeView* tree = frm_->TypeTree();
        TOvTreeNode* target = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            auto* n = static_cast<TOvTreeNode*>(*it);
            if (n->path == path && n->Parent() != nullptr) target = n;
        }
        ASSERT_NE(target, nullptr) << path.toStdString();
        frm_->DoTreeDragDrop(tree, tree->viewport(), tree->visualItemRect(target).center(), dossiers());
    }
    // Desk B's own client object, for a lending made while desk A's dialog is open.
    int otherDesk(int (Tcio_do_interior_catalog::*call)(const Variant&, const Variant&, std::int32_t&, std::string&,
                                                           Variant&),
                  std::initializer_list<std::pair<const char*, Variant>> keys) {
        Tcio_do_interior_catalog desk(frm_->GlobalParams().GetParam("Server").toText());
        TOvParameters bag;
        for (const auto& [key, value] : keys) bag.SetParam(key, value);
        std::int32_t no = 0;
        std::string text;
        Variant answer;
        const int result = (desk.*call)(global(), bag.GetData(), no, text, answer);
        EXPECT_EQ(result, 1) << text;
        return result;
    }
    std::int32_t fileRid(const std::string& fnumber) {
        return rows("select rid from do_interior_catalog where fnumber = :H_f", {{"H_f", Variant(fnumber)}})
            ->value("rid")
            .toInt32();
    }
    // Desk B returns the file and lends it to 李四, by its client object as its window does.
    void returnedAndLentAgain(const std::string& fnumber) {
        const Variant rid(fileRid(fnumber));
        otherDesk(&Tcio_do_interior_catalog::inreg,
                  {{"rid", rid}, {"fdate", Variant(std::string("2026-12-05"))}, {"fbperson", Variant(std::string("张三"))}});
        otherDesk(&Tcio_do_interior_catalog::outreg, {{"rid", rid},
                                                     {"fjdate", Variant(std::string("2026-12-06"))},
                                                     {"fjperson", Variant(std::string("李四"))},
                                                     {"fjdescr", Variant(std::string())},
                                                     {"fjends", Variant(std::int32_t{10})}});
    }
    // Every lending of the file, oldest first: "fjperson,bkstatus,fbperson" each, ";" between.
    std::string storedLendings(const std::string& fnumber) const {
        const std::string line = "coalesce(fjperson, '') || ',' || bkstatus || ',' || coalesce(fbperson, '')";
        const std::string where = " from do_interior_his where fnumber = '" + fnumber + "'";
        return toolAnswer(GetParam() == Backend::SQLite
                              ? "select group_concat(line, ';') from (select " + line + " as line" + where + " order by rid)"
                              : "select string_agg(" + line + ", ';' order by rid)" + where);
    }
    // The file's state and its current borrower.
    std::string storedFile(const std::string& fnumber) const {
        return toolAnswer("select c.fstate, h.fjperson from do_interior_catalog c left join do_interior_his h "
                          "on c.finter = h.rid where c.fnumber = '" + fnumber + "'");
    }
    std::string shownFile(TOVDBGrids* grid, const std::string& name) const {
        return shownField(grid, name, "do_interior_catalog_fstate") + "|" +
               shownField(grid, name, "do_interior_his_fjperson");
    }
    // Desk A's file grid on the first dossier, the named file ticked.
    void tickFile(const std::string& name) {
        pick(dossiers(), 1);
        tick(files(), name);
        pick(files(), 1);
    }

    static std::vector<LendingKind> returnAndTransfer() {
        return {{"btn_inreg", "归还",
                 [](TMaintenanceDialog* dialog) {
                     dialog->Edit("fdate")->setValue(Variant(std::string("2026-12-15")));
                     dialog->OkButton()->click();
                 }},
                {"btn_move", "转移", [](TMaintenanceDialog* dialog) { confirmLending(dialog, "2026-12-15", "王五", 5); }}};
    }

};

INSTANTIATE_TEST_SUITE_P(Backends, ActsOnStored, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// ---- A drag onto a type ----

TEST_P(ActsOnStored, ADragChangesTheTypeAndKeepsWhatAnotherDeskChanged) {
    addTypes({"甲类", "乙类"});
    struct Case {
        const char* behaviour;
        const char* fnumber;
        std::function<void()> otherDesk;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {"a name and a note given in 属性 at desk B", "K-1",
         [&] {
             pickDossier(b(), "K-1");
             whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                 dialog->Edit("name")->setValue(Variant(std::string("甲卷B2")));
                 dialog->Edit("descr")->setValue(Variant(std::string("B的备注")));
                 dialog->OkButton()->click();
             });
             b()->Button("btn_update")->click();
         },
         "甲卷B2|甲类|2020|2022|一号柜|B的备注"},
        {"a note changed elsewhere", "K-2", [&] { run("update do_dossier_catalog set descr = '新备注' where fnumber = 'K-2'"); },
         "乙卷|甲类|2020|2022|一号柜|新备注"},
        {"a position changed elsewhere", "K-3",
         [&] { run("update do_dossier_catalog set hposition = '二号柜' where fnumber = 'K-3'"); },
         "丙卷|甲类|2020|2022|二号柜|备注"},
        {"a year changed elsewhere", "K-4", [&] { run("update do_dossier_catalog set hfyear = '2019' where fnumber = 'K-4'"); },
         "丁卷|甲类|2019|2022|一号柜|备注"},
    };
    const char* const names[] = {"甲卷", "乙卷", "丙卷", "丁卷"};
    for (std::size_t i = 0; i < cases.size(); ++i) fullDossier(names[i], cases[i].fnumber);
    openDesks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        c.otherDesk();
        recorder->clear();
        pickDossier(frm_, c.fnumber);
        dragOnto(QStringLiteral("甲类"));
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        EXPECT_EQ(storedDossier(c.fnumber), c.stored);
        EXPECT_EQ(shownDossier(dossiers(), c.fnumber), c.stored) << "desk A shows the stored row";
    }
}

TEST_P(ActsOnStored, ADragOfADossierWhoseTypeAnotherDeskChangedIsRefusedAndShowsThatType) {
    addTypes({"甲类", "乙类"});
    fullDossier("甲卷", "L-1");
    openDesks();
    run("update do_dossier_catalog set dotype = '乙类', name = '甲卷B' where fnumber = 'L-1'");
    recorder->clear();
    pickDossier(frm_, "L-1");
    dragOnto(QStringLiteral("甲类"));
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("已被别人修改"), std::string::npos) << texts[0];
    EXPECT_EQ(storedDossier("L-1"), "甲卷B|乙类|2020|2022|一号柜|备注");
    EXPECT_EQ(shownDossier(dossiers(), "L-1"), "甲卷B|乙类|2020|2022|一号柜|备注");
    // The next drag starts from the type shown, and goes through.
    recorder->clear();
    pickDossier(frm_, "L-1");
    dragOnto(QStringLiteral("甲类"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(storedDossier("L-1"), "甲卷B|甲类|2020|2022|一号柜|备注");
}

// ---- Return and transfer act on the lending the clerk saw ----

TEST_P(ActsOnStored, AReturnOrTransferOfAFileAnotherDeskReturnedAndLentAgainIsRefusedNamingTheBorrower) {
    const std::int32_t dossier = addDossier("甲卷", "M");
    addFile("归还的文", "M-1", dossier);
    addFile("转移的文", "M-2", dossier);
    lendInDatabase("M-1", "张三", "2026-12-11");
    lendInDatabase("M-2", "张三", "2026-12-11");
    openDesks();
    const std::pair<const char*, const char*> lent[] = {{"M-1", "归还的文"}, {"M-2", "转移的文"}};
    const std::vector<LendingKind> kinds = returnAndTransfer();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& [fnumber, name] = lent[i];
        const LendingKind& kind = kinds[i];
        SCOPED_TRACE(kind.verb);
        pick(dossiers(), 1);
        ASSERT_EQ(shownFile(files(), name), "已借|张三") << "desk A saw 张三's lending";
        returnedAndLentAgain(fnumber);
        const std::string lendings = storedLendings(fnumber);
        ASSERT_EQ(lendings, "张三,是,张三;李四,否,");
        tick(files(), "归还的文", i == 0);
        tick(files(), "转移的文", i == 1);
        pick(files(), 1);
        recorder->clear();
        EXPECT_FALSE(opensADialog(btn(kind.button)));
        EXPECT_EQ(shownTexts(),
                  std::vector<std::string>{std::string("文件:[") + name + "]现在由[李四]借阅\r\n不允许" + kind.verb + "！"});
        EXPECT_EQ(storedLendings(fnumber), lendings) << "nothing written";
        EXPECT_EQ(shownFile(files(), name), "已借|李四");
        EXPECT_EQ(shownFile(hints(), name), "已借|李四");
        // The next one acts on 李四's lending, now shown.
        recorder->clear();
        whenModal<TMaintenanceDialog>(kind.confirm);
        btn(kind.button)->click();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        const bool transfer = std::string(kind.verb) == "转移";
        EXPECT_EQ(storedLendings(fnumber), std::string("张三,是,张三;李四,是,李四") + (transfer ? ";王五,否," : ""));
        EXPECT_EQ(storedFile(fnumber), transfer ? "已借|王五" : "未借|");
        EXPECT_EQ(shownFile(files(), name), storedFile(fnumber));
    }
}

TEST_P(ActsOnStored, AReturnOrTransferConfirmedAfterAnotherDeskReturnedAndLentAgainIsRefusedByTheServer) {
    const std::int32_t dossier = addDossier("甲卷", "N");
    addFile("归还的文", "N-1", dossier);
    addFile("转移的文", "N-2", dossier);
    lendInDatabase("N-1", "张三", "2026-12-11");
    lendInDatabase("N-2", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    const std::pair<const char*, const char*> lent[] = {{"N-1", "归还的文"}, {"N-2", "转移的文"}};
    const std::vector<LendingKind> kinds = returnAndTransfer();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& [fnumber, name] = lent[i];
        SCOPED_TRACE(kinds[i].verb);
        pick(dossiers(), 1);
        tick(files(), "归还的文", i == 0);
        tick(files(), "转移的文", i == 1);
        pick(files(), 1);
        std::string lendings;
        recorder->clear();
        // The other desk's return and new lending happen while this desk's dialog is open.
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            returnedAndLentAgain(fnumber);
            lendings = storedLendings(fnumber);
            kinds[i].confirm(dialog);
        });
        orvex::client::Guarded([&] { btn(kinds[i].button)->click(); });
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{std::string("文件现在由[李四]借阅，不能") + kinds[i].verb + "！",
                                                          std::string("文件:[") + name + "]\r\n" + kinds[i].verb + "失败"}));
        EXPECT_EQ(storedLendings(fnumber), lendings) << "nothing written";
        EXPECT_EQ(storedLendings(fnumber), "张三,是,张三;李四,否,");
        EXPECT_EQ(shownFile(files(), name), "已借|李四");
        EXPECT_EQ(shownFile(hints(), name), "已借|李四");
    }
}

// ---- A file another desk moved to another dossier ----

// Desk A shows 甲卷 with a file ticked; desk B merges 甲卷 into 乙卷 (destroying 甲卷), or the file
// is filed into 乙卷 by SQL. A's 借阅, 归还 or 转移 is refused before its dialog, naming 乙卷;
// nothing is written, the file leaves A's grid, and so does 甲卷 when it is gone. A then finds the
// file under 乙卷 and the action goes through there.
TEST_P(ActsOnStored, ALendingOfAFileAnotherDeskMovedIsRefusedBeforeItsDialogNamingItsDossierAndWorksThere) {
    struct Move {
        const char* behaviour;
        bool merged;
    };
    const Move moves[] = {{"甲卷 merged into 乙卷 at desk B", true}, {"the file filed into 乙卷 by SQL", false}};
    struct Action {
        const char* button;
        const char* verb;
        bool lent;
        std::function<void(TMaintenanceDialog*)> confirm;
        const char* storedAfter;
    };
    const std::vector<LendingKind> lending = returnAndTransfer();
    const std::vector<Action> actions = {
        {"btn_outreg", "借阅", false, [](TMaintenanceDialog* dialog) { confirmLending(dialog, "2026-12-15", "王五", 5); },
         "已借|王五"},
        {"btn_inreg", "归还", true, lending[0].confirm, "未借|"},
        {"btn_move", "转移", true, lending[1].confirm, "已借|王五"},
    };
    for (const Move& move : moves) {
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(move.behaviour) + ", " + action.verb);
            run("delete from do_interior_his");
            run("delete from do_interior_catalog");
            run("delete from do_dossier_catalog");
            const std::int32_t first = addDossier("甲卷", "U-1");
            const std::int32_t second = addDossier("乙卷", "U-2");
            addFile("移走的文", "UF-1", first);
            addFile("乙的文", "UF-2", second);
            if (action.lent) lendInDatabase("UF-1", "张三", "2026-12-11");
            openDesks();
            pickDossier(frm_, "U-1");
            tick(files(), "移走的文");
            pick(files(), 1);
            if (move.merged) {
                for (int record : {1, 2}) {
                    b()->DossierGrid()->set_row(record);
                    b()->DossierGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
                }
                pickDossier(b(), "U-2");
                whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) { dialog->OkButton()->click(); });
                b()->Button("btn_hb")->click();
                ASSERT_EQ(toolAnswer("select name from do_dossier_catalog"), "乙卷");
            } else {
                run("update do_interior_catalog set dossier = :H_d where fnumber = 'UF-1'", {{"H_d", Variant(second)}});
            }
            ASSERT_EQ(toolAnswer("select dossier from do_interior_catalog where fnumber = 'UF-1'"), std::to_string(second));
            const std::string lendings = storedLendings("UF-1");
            const std::string file = storedFile("UF-1");
            recorder->clear();
            EXPECT_FALSE(opensADialog(btn(action.button)));
            EXPECT_EQ(shownTexts(),
                      std::vector<std::string>{std::string("文件:[移走的文]已移到案卷[乙卷]\r\n不允许") + action.verb + "！"});
            EXPECT_EQ(storedLendings("UF-1"), lendings) << "nothing written";
            EXPECT_EQ(storedFile("UF-1"), file);
            EXPECT_EQ(shownField(files(), "移走的文", "do_interior_catalog_fstate"), "<not shown>");
            EXPECT_EQ(shownDossier(dossiers(), "U-1") == "<not shown>", move.merged) << "甲卷 leaves A when it is gone";
            // Where the file is now, the action goes through.
            pickDossier(frm_, "U-2");
            tick(files(), "移走的文");
            pick(files(), 1);
            recorder->clear();
            whenModal<TMaintenanceDialog>(action.confirm);
            btn(action.button)->click();
            EXPECT_EQ(shownTexts(), std::vector<std::string>{});
            EXPECT_EQ(storedFile("UF-1"), action.storedAfter);
            EXPECT_EQ(shownFile(files(), "移走的文"), action.storedAfter);
            delete b_.data();
            delete frm_.data();
        }
    }
}

// Desk B merged 甲卷 (two files) into 乙卷. A's 借阅 of one of them is refused naming 乙卷; then A's
// window shows both files under 乙卷, not the refused one alone, the other read as lost.
TEST_P(ActsOnStored, AfterTheMovedFileRefusalEveryFileMergedAwayShowsUnderItsNewDossier) {
    const std::int32_t first = addDossier("甲卷", "W-1");
    const std::int32_t second = addDossier("乙卷", "W-2");
    addFile("移走的文", "WF-1", first);
    addFile("同来的文", "WF-3", first);
    addFile("乙的文", "WF-2", second);
    openDesks();
    pickDossier(frm_, "W-1");
    tick(files(), "移走的文");
    pick(files(), 1);
    for (int record : {1, 2}) {
        b()->DossierGrid()->set_row(record);
        b()->DossierGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }
    pickDossier(b(), "W-2");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) { dialog->OkButton()->click(); });
    b()->Button("btn_hb")->click();
    ASSERT_EQ(toolAnswer("select count(*) from do_interior_catalog where dossier = " + std::to_string(second)), "3");
    recorder->clear();
    EXPECT_FALSE(opensADialog(btn("btn_outreg")));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"文件:[移走的文]已移到案卷[乙卷]\r\n不允许借阅！"});
    pickDossier(frm_, "W-2");
    for (const char* name : {"移走的文", "同来的文", "乙的文"})
        EXPECT_EQ(shownField(files(), name, "do_interior_catalog_fstate"), "未借") << name << " shows under 乙卷";
}

// 组卷 into a dossier another desk merged away: refused naming it, the dialog closed, the dossier
// gone from the grid, no file added.
TEST_P(ActsOnStored, AddingAFileToADossierAnotherDeskMergedAwayIsRefusedNamingIt) {
    const std::int32_t first = addDossier("甲卷", "X-1");
    const std::int32_t second = addDossier("乙卷", "X-2");
    addFile("甲的文", "XF-1", first);
    ASSERT_NE(openWindow(), nullptr);
    pickDossier(frm_, "X-1");
    run("update do_interior_catalog set dossier = " + std::to_string(second) + " where dossier = " + std::to_string(first));
    run("delete from do_dossier_catalog where rid = " + std::to_string(first));
    recorder->clear();
    bool closed = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        dialog->Edit("name")->setValue(Variant(std::string("新文件")));
        dialog->Edit("fnumber")->setValue(Variant(std::string("XF-9")));
        dialog->OkButton()->click();
        closed = !dialog->isVisible();
        if (!closed) dialog->CancelButton()->click();
    });
    orvex::client::Guarded([&] { btn("btn_fileadd")->click(); });
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"案卷:[甲卷]不存在，可能已被别人销毁或合并到其他案卷，不能组卷！"});
    EXPECT_TRUE(closed);
    EXPECT_EQ(shownDossier(dossiers(), "X-1"), "<not shown>");
    EXPECT_EQ(toolAnswer("select count(*) from do_interior_catalog where fnumber = 'XF-9'"), "0");
    pickDossier(frm_, "X-2");
    EXPECT_EQ(shownField(files(), "甲的文", "do_interior_catalog_fstate"), "未借") << "its file shows under 乙卷";
}

// ---- A refusal's box shows over the stored row ----

// The server refuses for another desk's change (a return or transfer confirmed after the file was
// returned and lent to 李四; a drag after the dossier's type was changed): while each box is open,
// the row behind it already shows what the database holds, and the grid paints it.
TEST_P(ActsOnStored, WhileARefusalsBoxIsOpenTheRowBehindItShowsTheStoredRow) {
    addTypes({"甲类", "乙类"});
    const std::int32_t dossier = fullDossier("甲卷", "W");
    addFile("归还的文", "W-1", dossier);
    addFile("转移的文", "W-2", dossier);
    lendInDatabase("W-1", "张三", "2026-12-11");
    lendInDatabase("W-2", "张三", "2026-12-11");
    addFile("先查的文", "W-3", dossier);
    lendInDatabase("W-3", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    std::vector<std::string> behind;
    std::function<std::string()> row;
    // A grid that does not paint still shows the rows it showed before.
    const auto painted = [](TOVDBGrids* grid) { return grid->updatesEnabled() ? "" : " (not painted)"; };
    recorder->onShown([&](const orvex::ui::RecordingUiService::Shown&) { behind.push_back(row()); });
    const std::pair<const char*, const char*> lent[] = {{"W-1", "归还的文"}, {"W-2", "转移的文"}};
    const std::vector<LendingKind> kinds = returnAndTransfer();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& [fnumber, name] = lent[i];
        SCOPED_TRACE(kinds[i].verb);
        pick(dossiers(), 1);
        tick(files(), "归还的文", i == 0);
        tick(files(), "转移的文", i == 1);
        pick(files(), 1);
        row = [&, name = std::string(name)] {
            return shownFile(files(), name) + painted(files()) + "," + shownFile(hints(), name) + painted(hints());
        };
        behind.clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            returnedAndLentAgain(fnumber);
            kinds[i].confirm(dialog);
        });
        orvex::client::Guarded([&] { btn(kinds[i].button)->click(); });
        EXPECT_EQ(behind, (std::vector<std::string>{"已借|李四,已借|李四", "已借|李四,已借|李四"}));
    }
    {
        SCOPED_TRACE("归还 refused before its dialog");
        returnedAndLentAgain("W-3");
        pick(dossiers(), 1);
        for (const char* name : {"归还的文", "转移的文", "先查的文"}) tick(files(), name, std::string(name) == "先查的文");
        pick(files(), 1);
        row = [&] { return shownFile(files(), "先查的文") + painted(files()); };
        behind.clear();
        EXPECT_FALSE(opensADialog(btn("btn_inreg")));
        EXPECT_EQ(behind, std::vector<std::string>{"已借|李四"});
    }
    SCOPED_TRACE("the drag");
    run("update do_dossier_catalog set dotype = '乙类', name = '甲卷B' where fnumber = 'W'");
    row = [&] { return shownDossier(dossiers(), "W") + painted(dossiers()); };
    behind.clear();
    pickDossier(frm_, "W");
    dragOnto(QStringLiteral("甲类"));
    EXPECT_EQ(behind, std::vector<std::string>{"甲卷B|乙类|2020|2022|一号柜|备注"});
    recorder->onShown(nullptr);
}

// ---- A back-dated transfer ----

// Desk B lends the file to 李四 from 12-10; desk A, opened then, hands it on to 王五 with an
// earlier date (refused, nothing written), then dated 12-12: 李四's lending ends on 12-12, the
// day 王五's begins, and no two lendings are open at once.
TEST_P(ActsOnStored, ABackDatedTransferEndsTheOldLendingWhenTheNewOneBeginsAndNoEarlier) {
    const std::int32_t dossier = addDossier("甲卷", "V");
    addFile("转移的文", "V-1", dossier);
    openDesks();
    pickDossier(b(), "V");
    ASSERT_TRUE(b()->FileGrid()->Locate(QStringLiteral("do_interior_catalog_name"), Variant(std::string("转移的文"))));
    b()->FileGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) { confirmLending(dialog, "2026-12-10", "李四", 10); });
    b()->Button("btn_outreg")->click();
    // Every lending of the file, oldest first: "fjdate,fdate,bkstatus,fjperson", ";" between.
    const auto history = [&] {
        const std::string line = "fjdate || ',' || coalesce(fdate, '') || ',' || bkstatus || ',' || fjperson";
        const std::string where = " from do_interior_his where fnumber = 'V-1'";
        return toolAnswer(GetParam() == Backend::SQLite
                              ? "select group_concat(line, ';') from (select " + line + " as line" + where + " order by rid)"
                              : "select string_agg(" + line + ", ';' order by rid)" + where);
    };
    ASSERT_EQ(history(), "2026-12-10,,否,李四");
    delete frm_.data();
    ASSERT_NE(openWindow(), nullptr);
    const struct {
        const char* date;
        std::vector<std::string> shown;
        const char* history;
        const char* file;
    } cases[] = {
        {"2026-12-09", {"转移日期[2026-12-09]早于借阅日期[2026-12-10]，不能转移！", "文件:[转移的文]\r\n转移失败"},
         "2026-12-10,,否,李四", "已借|李四"},
        {"2026-12-12", {}, "2026-12-10,2026-12-12,是,李四;2026-12-12,,否,王五", "已借|王五"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        tickFile("转移的文");
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) { confirmLending(dialog, c.date, "王五", 5); });
        orvex::client::Guarded([&] { btn("btn_move")->click(); });
        EXPECT_EQ(shownTexts(), c.shown);
        EXPECT_EQ(history(), c.history);
        EXPECT_EQ(storedFile("V-1"), c.file);
        EXPECT_EQ(shownFile(files(), "转移的文"), c.file);
    }
    EXPECT_EQ(toolAnswer("select count(*) from do_interior_his where bkstatus = '否'"), "1") << "one lending open";
}

// ---- The reason of a refusal is the database's ----

TEST_P(ActsOnStored, ALendingIsJudgedOnTheFilesStoredStateNotTheOneShown) {
    const std::int32_t dossier = addDossier("甲卷", "P");
    addFile("别人还的", "P-1", dossier);
    addFile("别人借的", "P-2", dossier);
    addFile("已还的", "P-3", dossier);
    lendInDatabase("P-1", "张三", "2026-12-11");
    lendInDatabase("P-3", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    // What another desk did after this one loaded.
    otherDesk(&Tcio_do_interior_catalog::inreg, {{"rid", Variant(fileRid("P-1"))},
                                                 {"fdate", Variant(std::string("2026-12-05"))},
                                                 {"fbperson", Variant(std::string("张三"))}});
    otherDesk(&Tcio_do_interior_catalog::outreg, {{"rid", Variant(fileRid("P-2"))},
                                                  {"fjdate", Variant(std::string("2026-12-06"))},
                                                  {"fjperson", Variant(std::string("李四"))},
                                                  {"fjdescr", Variant(std::string())},
                                                  {"fjends", Variant(std::int32_t{10})}});
    otherDesk(&Tcio_do_interior_catalog::inreg, {{"rid", Variant(fileRid("P-3"))},
                                                 {"fdate", Variant(std::string("2026-12-05"))},
                                                 {"fbperson", Variant(std::string("张三"))}});
    struct Case {
        const char* behaviour;
        const char* file;
        const char* button;
        const char* refusal;  // "" for none: the dialog opens
        const char* shownAfter;
    };
    const Case cases[] = {
        {"借阅 of a file another desk returned", "别人还的", "btn_outreg", "", "未借|"},
        {"转移 of a file another desk lent", "别人借的", "btn_move", "文件:[别人借的]现在由[李四]借阅\r\n不允许转移！", "已借|李四"},
        {"归还 of a file already returned", "已还的", "btn_inreg", "文件:[已还的]已经归还\r\n不允许归还！", "未借|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        pick(dossiers(), 1);
        for (const char* name : {"别人还的", "别人借的", "已还的"}) tick(files(), name, std::string(name) == c.file);
        pick(files(), 1);
        recorder->clear();
        EXPECT_EQ(opensADialog(btn(c.button)), *c.refusal == '\0');
        EXPECT_EQ(shownTexts(), *c.refusal == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
        EXPECT_EQ(shownFile(files(), c.file), c.shownAfter);
    }
    // The file another desk returned is lent from here now.
    pick(dossiers(), 1);
    for (const char* name : {"别人还的", "别人借的", "已还的"}) tick(files(), name, std::string(name) == "别人还的");
    pick(files(), 1);
    recorder->clear();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) { confirmLending(dialog, "2026-12-10", "王五", 5); });
    btn("btn_outreg")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(storedFile("P-1"), "已借|王五");
}

// ---- After a refusal for a row gone or changed, the window shows the database ----

TEST_P(ActsOnStored, AFileAnotherDeskDeletedLeavesTheWindowWhenAnyActionOnItIsRefused) {
    struct Case {
        const char* behaviour;
        const char* button;
        bool lent;
        std::function<void()> act;  // after the button's click opened what it opens
    };
    const std::vector<Case> cases = {
        {"修改", "btn_fileupdate", false,
         [&] {
             whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                 dialog->Edit("name")->setValue(Variant(std::string("改名")));
                 dialog->OkButton()->click();
             });
         }},
        {"借阅", "btn_outreg", false, [] {}},
        {"归还", "btn_inreg", true, [] {}},
        {"转移", "btn_move", true, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        run("delete from do_interior_catalog");
        run("delete from do_interior_his");
        run("delete from do_dossier_catalog");
        const std::int32_t dossier = addDossier("甲卷", "Q");
        addFile("被删的文", "Q-1", dossier);
        if (c.lent) lendInDatabase("Q-1", "张三", "2026-12-11");
        ASSERT_NE(openWindow(), nullptr);
        run("delete from do_interior_catalog");
        pick(dossiers(), 1);
        tick(files(), "被删的文");
        pick(files(), 1);
        recorder->clear();
        c.act();
        orvex::client::Guarded([&] { btn(c.button)->click(); });
        const std::vector<std::string> texts = shownTexts();
        ASSERT_EQ(texts.size(), 1u);
        if (std::string(c.button) != "btn_fileupdate") {
            EXPECT_EQ(texts[0], std::string("文件:[被删的文]不存在，可能被删除\r\n不允许") + c.behaviour + "！");
        }
        EXPECT_EQ(shownField(files(), "被删的文", "do_interior_catalog_fstate"), "<not shown>");
        EXPECT_EQ(shownField(hints(), "被删的文", "do_interior_catalog_fstate"), "<not shown>");
        EXPECT_FALSE(frm_->FileDialog()->isVisible());
        EXPECT_FALSE(btn("btn_fileupdate")->isEnabled()) << "no file row is selected";
        delete frm_.data();
    }
}

TEST_P(ActsOnStored, ADossierAnotherDeskDestroyedLeavesTheWindowWhenItsEditOrDragIsRefused) {
    addTypes({"甲类"});
    struct Case {
        const char* behaviour;
        std::function<void()> act;
        bool rowSelectedAfter;
    };
    const std::vector<Case> cases = {
        {"属性",
         [&] {
             whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                 dialog->Edit("descr")->setValue(Variant(std::string("新备注")));
                 dialog->OkButton()->click();
             });
             btn("btn_update")->click();
         },
         false},
        // The drop leaves the tree's current type selected, as after any drop.
        {"drag", [&] { dragOnto(QStringLiteral("甲类")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        run("delete from do_dossier_catalog");
        fullDossier("甲卷", "R-1");
        fullDossier("乙卷", "R-2");
        openDesks();
        b()->DossierGrid()->set_row(1);
        b()->DossierGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
        b()->Button("btn_delete")->click();
        ASSERT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "1");
        recorder->clear();
        pickDossier(frm_, "R-1");
        c.act();
        EXPECT_EQ(shownTexts().size(), 1u);
        EXPECT_EQ(shownDossier(dossiers(), "R-1"), "<not shown>");
        if (!c.rowSelectedAfter) {
            EXPECT_FALSE(btn("btn_update")->isEnabled()) << "no dossier row is selected";
        }
        EXPECT_FALSE(frm_->findChild<Tfrm_do_dossier_catalog_gaf*>()->isVisible());
        EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "1");
        delete b_.data();
        delete frm_.data();
    }
}

TEST_P(ActsOnStored, AMergeWithADossierAnotherDeskDestroyedMakesNothingAndTheNextMergeWorks) {
    const std::int32_t first = addDossier("甲卷", "S-1");
    addDossier("乙卷", "S-2");
    addDossier("丙卷", "S-3");
    addFile("甲文", "SF-1", first);
    ASSERT_NE(openWindow(), nullptr);
    run("delete from do_dossier_catalog where fnumber = 'S-2'");
    auto merge = [&](std::initializer_list<int> records) {
        for (int record : records) {
            dossiers()->set_row(record);
            dossiers()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
        }
        pick(dossiers(), 1);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            dialog->Edit("name")->setValue(Variant(std::string("合并卷")));
            dialog->Edit("fnumber")->setValue(Variant(std::string("S-9")));
            dialog->OkButton()->click();
        });
        orvex::client::Guarded([&] { btn("btn_hb")->click(); });
    };
    recorder->clear();
    merge({1, 2});
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"案卷:[乙卷]不存在，可能被别人销毁\r\n合并失败"});
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog where fnumber = 'S-9'"), "0") << "no new dossier";
    EXPECT_EQ(toolAnswer("select count(*) from do_interior_catalog where dossier = " + std::to_string(first)), "1");
    EXPECT_EQ(shownDossier(dossiers(), "S-2"), "<not shown>");
    EXPECT_TRUE(frm_->StatusPanel(0)->text().isEmpty());
    // What is left ticked merges now.
    recorder->clear();
    merge({2});
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(toolAnswer("select name from do_dossier_catalog order by name"), "合并卷");
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "1");
}

// Desk B's 属性 gives 乙卷 another number, position and note; desk A, loaded before, ticks 甲卷 and
// 乙卷 and merges into 乙卷 as its dialog shows it. Nothing is made from A's stale row: the merge is
// refused as changed since read, both dossiers keep their rids, files and B's values, and A's grid
// shows 乙卷 as stored; A's next merge then puts 甲卷's file into that 乙卷, which keeps B's values.
TEST_P(ActsOnStored, AMergeIntoADossierAnotherDeskChangedKeepsItsRowAndItsRid) {
    const std::int32_t first = fullDossier("甲卷", "Y1-A");
    const std::int32_t second = fullDossier("乙卷", "Y1");
    addFile("甲文", "YF-1", first);
    addFile("乙文", "YF-2", second);
    openDesks();
    pickDossier(b(), "Y1");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        dialog->Edit("fnumber")->setValue(Variant(std::string("Y2")));
        dialog->Edit("hposition")->setValue(Variant(std::string("二号柜")));
        dialog->Edit("descr")->setValue(Variant(std::string("B的备注")));
        dialog->OkButton()->click();
    });
    b()->Button("btn_update")->click();
    const std::string storedByB = "乙卷||2020|2022|二号柜|B的备注";
    ASSERT_EQ(storedDossier("Y2"), storedByB);
    const auto merge = [&] {
        for (int record : {1, 2}) {
            dossiers()->set_row(record);
            dossiers()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
        }
        pickDossier(frm_, shownDossier(dossiers(), "Y2") == "<not shown>" ? "Y1" : "Y2");
        whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) { dialog->OkButton()->click(); });
        orvex::client::Guarded([&] { btn("btn_hb")->click(); });
    };
    const auto numberOf = [&](std::int32_t rid) {
        return toolAnswer("select fnumber from do_dossier_catalog where rid = " + std::to_string(rid));
    };
    recorder->clear();
    merge();
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("在您读取之后已被别人修改"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0], "案卷:[乙卷]在您读取之后已被别人修改了案卷号、存放位置、备注，没有合并任何案卷。"
                        "窗口中现在显示的是它修改后的内容，请看过后再合并！");
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "2") << "nothing made, nothing destroyed";
    EXPECT_EQ(numberOf(first), "Y1-A");
    EXPECT_EQ(numberOf(second), "Y2");
    EXPECT_EQ(storedDossier("Y2"), storedByB);
    EXPECT_EQ(toolAnswer("select dossier from do_interior_catalog where fnumber = 'YF-1'"), std::to_string(first));
    EXPECT_EQ(shownDossier(dossiers(), "Y2"), storedByB) << "A's grid shows 乙卷 as stored";
    EXPECT_EQ(shownDossier(dossiers(), "Y1"), "<not shown>");
    EXPECT_TRUE(frm_->StatusPanel(0)->text().isEmpty());

    recorder->clear();
    merge();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "1");
    EXPECT_EQ(numberOf(second), "Y2");
    EXPECT_EQ(storedDossier("Y2"), storedByB) << "the target keeps B's values";
    EXPECT_EQ(toolAnswer("select count(*) from do_interior_catalog where dossier = " + std::to_string(second)), "2");
    EXPECT_EQ(shownDossier(dossiers(), "Y2"), storedByB);
}

// Desk B renumbers 丁卷 from M-W to M-W2 and notes Bnote; desk A, loaded before, ticks 丙卷 and 丁卷
// with 丙卷 current and types 丁卷 and M-W as its grid shows them. The number now names no dossier,
// yet 丁卷 is judged as stored against the row A read: the merge is refused before anything is
// made, B's dossier keeps its rid, number, note and file, and A's grid shows it as stored.
TEST_P(ActsOnStored, AMergeByTheTypedOldNumberOfADossierAnotherDeskRenumberedKeepsThatDossier) {
    const std::int32_t third = fullDossier("丙卷", "M-V");
    const std::int32_t fourth = fullDossier("丁卷", "M-W");
    addFile("丙文", "MF-1", third);
    addFile("丁文", "MF-2", fourth);
    openDesks();
    pickDossier(b(), "M-W");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        dialog->Edit("fnumber")->setValue(Variant(std::string("M-W2")));
        dialog->Edit("descr")->setValue(Variant(std::string("Bnote")));
        dialog->OkButton()->click();
    });
    b()->Button("btn_update")->click();
    const std::string storedByB = "丁卷||2020|2022|一号柜|Bnote";
    ASSERT_EQ(storedDossier("M-W2"), storedByB);
    for (const char* number : {"M-V", "M-W"}) {
        ASSERT_TRUE(dossiers()->Locate(QStringLiteral("do_dossier_catalog_fnumber"), Variant(std::string(number))));
        dossiers()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }
    pickDossier(frm_, "M-V");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        dialog->Edit("name")->setValue(Variant(std::string("丁卷")));
        dialog->Edit("fnumber")->setValue(Variant(std::string("M-W")));
        dialog->OkButton()->click();
    });
    recorder->clear();
    orvex::client::Guarded([&] { btn("btn_hb")->click(); });
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "案卷:[丁卷]在您读取之后已被别人修改了案卷号、备注，没有合并任何案卷。"
                        "窗口中现在显示的是它修改后的内容，请看过后再合并！");
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "2") << "nothing made, nothing destroyed";
    EXPECT_EQ(toolAnswer("select fnumber from do_dossier_catalog where rid = " + std::to_string(fourth)), "M-W2");
    EXPECT_EQ(storedDossier("M-W2"), storedByB);
    EXPECT_EQ(toolAnswer("select dossier from do_interior_catalog where fnumber = 'MF-2'"), std::to_string(fourth));
    EXPECT_EQ(toolAnswer("select dossier from do_interior_catalog where fnumber = 'MF-1'"), std::to_string(third));
    EXPECT_EQ(shownDossier(dossiers(), "M-W2"), storedByB) << "A's grid shows 丁卷 as stored";
    EXPECT_EQ(shownDossier(dossiers(), "M-W"), "<not shown>");
}

// 属性 refused for another desk's change: the grid and the dialog show the row read again, the
// clerk's entry kept where the other desk left its column alone, and the next 确认 stores it.
TEST_P(ActsOnStored, AnEditRefusedForAnotherDesksChangeShowsTheStoredRowAndTheNextOneIsStored) {
    struct Case {
        const char* behaviour;
        const char* otherDesk;
        const char* shownAfterRefusal;  // name|descr in the dialog
        const char* stored;
    };
    const Case cases[] = {
        {"another column changed", "update do_dossier_catalog set name = '甲卷B'", "甲卷B|A的备注",
         "甲卷B||2020|2022|一号柜|A的备注"},
        {"the same column changed", "update do_dossier_catalog set descr = 'B的备注'", "甲卷|B的备注",
         "甲卷||2020|2022|一号柜|B的备注"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        run("delete from do_dossier_catalog");
        fullDossier("甲卷", "T-1");
        ASSERT_NE(openWindow(), nullptr);
        run(c.otherDesk);
        pickDossier(frm_, "T-1");
        recorder->clear();
        std::string shownAfterRefusal;
        bool closedAfterSecond = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            dialog->Edit("descr")->setValue(Variant(std::string("A的备注")));
            dialog->OkButton()->click();
            shownAfterRefusal = dialog->Edit("name")->value().toText() + "|" + dialog->Edit("descr")->value().toText();
            EXPECT_EQ(shownDossier(dossiers(), "T-1"), storedDossier("T-1")) << "the grid shows the stored row";
            dialog->OkButton()->click();
            closedAfterSecond = !dialog->isVisible();
            if (!closedAfterSecond) dialog->CancelButton()->click();
        });
        btn("btn_update")->click();
        const std::vector<std::string> texts = shownTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("请重新读取后再修改!"), std::string::npos) << texts[0];
        EXPECT_EQ(shownAfterRefusal, c.shownAfterRefusal);
        EXPECT_TRUE(closedAfterSecond);
        EXPECT_EQ(storedDossier("T-1"), c.stored);
        EXPECT_EQ(shownDossier(dossiers(), "T-1"), c.stored);
        delete frm_.data();
    }
}

// ---- Pictures on a real X server: skipped without ORVEX_SHOTS ----

class ActsOnStoredPicture : public ActsOnStored {
protected:
    std::string shot(const char* name) const { return std::string(std::getenv("ORVEX_SHOTS")) + "/" + name; }
    void place() {
        frm_->window()->move(20, 20);
        frm_->window()->resize(1240, 700);
        frm_->activateWindow();
        QTest::qWait(300);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, ActsOnStoredPicture, testing::Values(Backend::SQLite), BackendTestName);

// Desk A's window before and after dragging 甲卷, renamed and noted by another desk meanwhile,
// onto 甲类: the other desk's name and note with A's type.
TEST_P(ActsOnStoredPicture, ADragKeepsAnotherDesksChange) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    addTypes({"甲类", "乙类"});
    fullDossier("甲卷", "K-1");
    fullDossier("乙卷", "K-2");
    ASSERT_NE(openWindow(), nullptr);
    place();
    pickDossier(frm_, "K-1");
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("89a-drag-before.png"))));
    // The other desk's change, made after this desk loaded the row.
    run("update do_dossier_catalog set name = '甲卷B2', descr = 'B的备注' where fnumber = 'K-1'");
    dragOnto(QStringLiteral("甲类"));
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("89a-drag-after.png"))));
    EXPECT_EQ(storedDossier("K-1"), "甲卷B2|甲类|2020|2022|一号柜|B的备注");
}

// The refusal of a return of 张三's lending after another desk returned the file and lent it to
// 李四, over desk A's window, and the window once the box is closed.
TEST_P(ActsOnStoredPicture, AReturnOfALendingNoLongerOpen) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const std::int32_t dossier = addDossier("甲卷", "M");
    addFile("借阅文件", "M-1", dossier);
    lendInDatabase("M-1", "张三", "2026-12-11");
    ASSERT_NE(openWindow(), nullptr);
    place();
    tickFile("借阅文件");
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("89a-return-before.png"))));
    returnedAndLentAgain("M-1");
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    bool shown = false;
    whenModal<QMessageBox>([&](QMessageBox* refusal) {
        QTest::qWait(300);
        shown = refusal->screen()->grabWindow(0).save(QString::fromStdString(shot("89a-return-refused.png")));
        refusal->buttons().first()->click();
    });
    btn("btn_inreg")->click();
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("89a-return-after.png"))));
    // The reminder page names the borrower the database holds.
    frm_->FileHintTabs()->setCurrentIndex(2);
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("89a-return-after-reminders.png"))));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(storedLendings("M-1"), "张三,是,张三;李四,否,");
}

// Desk A's 合并 into 乙卷 after desk B's 属性 gave it another number, position and note: the refusal
// over A's window, and the window once the box is closed, 乙卷 as B stored it.
TEST_P(ActsOnStoredPicture, AMergeIntoADossierAnotherDeskChanged) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const std::int32_t first = fullDossier("甲卷", "Y1-A");
    const std::int32_t second = fullDossier("乙卷", "Y1");
    addFile("甲文", "YF-1", first);
    addFile("乙文", "YF-2", second);
    ASSERT_NE(openWindow(), nullptr);
    place();
    run("update do_dossier_catalog set fnumber = 'Y2', hposition = '二号柜', descr = 'B的备注' where rid = " +
        std::to_string(second));
    for (int record : {1, 2}) {
        dossiers()->set_row(record);
        dossiers()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }
    pickDossier(frm_, "Y1");
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("105-merge-before.png"))));
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    bool shown = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        whenModal<QMessageBox>([&](QMessageBox* refusal) {
            QTest::qWait(300);
            shown = refusal->screen()->grabWindow(0).save(QString::fromStdString(shot("105-merge-refused.png")));
            refusal->buttons().first()->click();
        });
        dialog->OkButton()->click();
    });
    orvex::client::Guarded([&] { btn("btn_hb")->click(); });
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("105-merge-after.png"))));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "2");
}

// 组卷 into 甲卷 after another desk merged it away: the refusal naming it, and the window after.
TEST_P(ActsOnStoredPicture, AddingAFileToADossierMergedAway) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const std::int32_t first = addDossier("甲卷", "X-1");
    const std::int32_t second = addDossier("乙卷", "X-2");
    addFile("甲的文", "XF-1", first);
    ASSERT_NE(openWindow(), nullptr);
    place();
    pickDossier(frm_, "X-1");
    run("update do_interior_catalog set dossier = " + std::to_string(second) + " where dossier = " + std::to_string(first));
    run("delete from do_dossier_catalog where rid = " + std::to_string(first));
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    bool shown = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        dialog->Edit("name")->setValue(Variant(std::string("新文件")));
        dialog->Edit("fnumber")->setValue(Variant(std::string("XF-9")));
        whenModal<QMessageBox>([&](QMessageBox* refusal) {
            QTest::qWait(300);
            shown = refusal->screen()->grabWindow(0).save(QString::fromStdString(shot("105-addfile-refused.png")));
            refusal->buttons().first()->click();
        });
        dialog->OkButton()->click();
    });
    orvex::client::Guarded([&] { btn("btn_fileadd")->click(); });
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("105-addfile-after.png"))));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shown);
}

// Three ticked files, the middle one lent by another desk while the dialog was open: the one box
// naming it, over the window, no file lent; then the reminder page with 归还 offered though no file
// is picked, and the history page's 归还 saying where to act.
TEST_P(ActsOnStoredPicture, ALendingOfThreeFilesWithTheMiddleOneRefusedAndTheLendingPages) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const std::int32_t dossier = addDossier("甲卷", "M");
    for (const auto& [name, fnumber] : {std::pair{"一号文", "M-1"}, std::pair{"二号文", "M-2"}, std::pair{"三号文", "M-3"}})
        addFile(name, fnumber, dossier);
    addFile("早借的文", "M-4", dossier);
    lendInDatabase("M-4", "张三", "2026-12-05");
    ASSERT_NE(openWindow(), nullptr);
    place();
    pickDossier(frm_, "M");
    for (const char* name : {"一号文", "二号文", "三号文"}) tick(files(), name);
    pick(files(), 1);
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    bool shown = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        run("update do_interior_catalog set fstate = '已借' where fnumber = 'M-2'");
        whenModal<QMessageBox>([&](QMessageBox* refusal) {
            QTest::qWait(300);
            shown = refusal->screen()->grabWindow(0).save(QString::fromStdString(shot("105-lend-three-refused.png")));
            refusal->buttons().first()->click();
        });
        confirmLending(dialog, "2026-12-08", "王五", 5);
    });
    orvex::client::Guarded([&] { btn("btn_outreg")->click(); });
    EXPECT_TRUE(shown);
    EXPECT_EQ(toolAnswer("select count(*) from do_interior_catalog where fstate = '已借'"), "2");
    frm_->FileHintTabs()->setCurrentIndex(2);
    files()->set_RowIsEmpty(true);
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("105-reminder-page.png"))));
    frm_->FileHintTabs()->setCurrentIndex(1);
    bool told = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        dialog->Edit("fdate")->setValue(Variant(std::string("2026-12-10")));
        whenModal<QMessageBox>([&](QMessageBox* box) {
            QTest::qWait(300);
            told = box->screen()->grabWindow(0).save(QString::fromStdString(shot("105-history-page-return.png")));
            box->buttons().first()->click();
        });
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    pick(files(), 1);
    btn("btn_inreg")->click();
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(told);
}

// On PostgreSQL through orvex-host: desk A's 借阅 of a file in 甲卷 after desk B merged 甲卷 into
// 乙卷; the refusal over A's window, which no longer lists the file nor 甲卷.
class MovedFilePicture : public ActsOnStoredPicture {};

INSTANTIATE_TEST_SUITE_P(Backends, MovedFilePicture, testing::Values(Backend::PostgresThroughHost), BackendTestName);

TEST_P(MovedFilePicture, ALendingOfAFileWhoseDossierAnotherDeskMerged) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const std::int32_t first = addDossier("甲卷", "U-1");
    const std::int32_t second = addDossier("乙卷", "U-2");
    addFile("移走的文", "UF-1", first);
    addFile("乙的文", "UF-2", second);
    openDesks();
    b()->window()->hide();
    place();
    pickDossier(frm_, "U-1");
    tick(files(), "移走的文");
    pick(files(), 1);
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("97-moved-before.png"))));
    for (int record : {1, 2}) {
        b()->DossierGrid()->set_row(record);
        b()->DossierGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }
    pickDossier(b(), "U-2");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) { dialog->OkButton()->click(); });
    b()->Button("btn_hb")->click();
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    bool shown = false;
    bool dialogOpened = false;
    whenModal<QMessageBox>([&](QMessageBox* refusal) {
        QTest::qWait(300);
        shown = refusal->screen()->grabWindow(0).save(QString::fromStdString(shot("97-moved-refused.png")));
        refusal->buttons().first()->click();
        QTimer::singleShot(200, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogOpened = true;
                dialog->reject();
            }
        });
    });
    btn("btn_outreg")->click();
    QTest::qWait(400);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(shot("97-moved-after.png"))));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(toolAnswer("select fstate from do_interior_catalog where fnumber = 'UF-1'"), "未借");
}

}  // namespace
