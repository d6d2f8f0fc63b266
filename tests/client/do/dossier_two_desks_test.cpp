// Two desks in the dossier window on one database, each on its own session: SQLite in this process
// and PostgreSQL through orvex-host. Desk B deletes or adds what desk A still shows, then A acts on
// its loaded rows: the database decides what happens, and A's window takes the database's state
// (what is gone leaves it; a type another desk stored is the node's row). What was stored is read
// back by sqlite3 or psql. With ORVEX_SHOTS set (under xvfb-run), a picture of a refusal.
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTreeWidgetItemIterator>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/qt_ui_service.h"
#include "tests/client/do/dossier_window_fixture.h"

using orvex::Variant;

namespace {

// The server's word for a row it no longer holds when asked to delete it.
std::string goneRefusal(const std::string& table) {
    return "在按主键进行[" + table + "]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!";
}
const char* const kDestroyQuestion = "是否真的要销毁案卷?";
const char* const kFileQuestion = "是否真的要删除所选文件?";
const char* const kTypeQuestion = "是否真的要删除所选分类?";
const char* const kTypePrompt = "请输入分类名称:";
const char* const kHasSubTypes = "要删除的分类有子项,请先删除子项后再删除该分类!";

class DossierTwoDesks : public TwoDossierDesks {
protected:
    // 第二卷 with its only file 卷内文件, loaded at both desks.
    std::int32_t oneDossierWithOneFile() {
        const std::int32_t dossier = addDossier("第二卷", "D-2");
        addFile("卷内文件", "F-1", dossier);
        return dossier;
    }
    // The desk deletes the dossier's first file through its 删除 button, the question answered OK.
    void deleteFirstFile(Tfrm_do_dossier_catalog_mtn* desk) {
        pick(desk->DossierGrid(), 1);
        ASSERT_EQ(desk->FileGrid()->_RowCount(), 1);
        pick(desk->FileGrid(), 1);
        desk->Button("btn_filedelete")->click();
    }
    // The desk ticks the dossier rows and destroys them through 销毁, the question answered OK.
    void destroy(Tfrm_do_dossier_catalog_mtn* desk, std::initializer_list<int> records) {
        for (int record : records) {
            desk->DossierGrid()->set_row(record);
            desk->DossierGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
        }
        pick(desk->DossierGrid(), 1);
        desk->Button("btn_delete")->click();
    }
    // Every row the grid holds, shown by its filter or not.
    static int heldRows(TOVDBGrids* grid) {
        const bool filtered = grid->GetFiltered();
        grid->SetFiltered(false);
        const int rows = grid->_RowCount();
        grid->SetFiltered(filtered);
        return rows;
    }

    // The type tree's node of a path at the desk; nullptr when it shows none.
    static TOvTreeNode* node(Tfrm_do_dossier_catalog_mtn* desk, const QString& path) {
        for (QTreeWidgetItemIterator it(desk->TypeTree()); *it; ++it) {
            auto* n = static_cast<TOvTreeNode*>(*it);
            if (n->path == path && n->Parent() != nullptr) return n;
        }
        return nullptr;
    }
    std::string storedTypes() const {
        return toolAnswer("select count(*) || ':' || coalesce(min(name), '') || ':' || coalesce(max(name), '') "
                          "from sm_datadic_desc where datadictype = '案卷分类'");
    }

};

INSTANTIATE_TEST_SUITE_P(Backends, DossierTwoDesks, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(DossierTwoDesks, ADossierWhoseOnlyFileAnotherDeskDeletedIsDestroyedAndTheFileLeavesTheWindow) {
    oneDossierWithOneFile();
    openDesks();
    deleteFirstFile(b());
    ASSERT_EQ(toolAnswer("select count(*) from do_interior_catalog"), "0");
    recorder->clear();
    destroy(a(), {1});
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kDestroyQuestion}) << "the server decides, not A's loaded file";
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "0");
    EXPECT_EQ(heldRows(a()->DossierGrid()), 0);
    EXPECT_EQ(heldRows(a()->FileGrid()), 0) << "the file B deleted is no longer held by A";
}

TEST_P(DossierTwoDesks, AFileAnotherDeskDeletedLeavesTheGridWhenItsDeleteIsRefusedAndTheDossierCanThenBeDestroyed) {
    oneDossierWithOneFile();
    openDesks();
    deleteFirstFile(b());
    recorder->clear();
    deleteFirstFile(a());
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kFileQuestion, goneRefusal("文件(do_interior_catalog)")}));
    EXPECT_EQ(heldRows(a()->FileGrid()), 0);
    EXPECT_FALSE(a()->Button("btn_fileupdate")->isEnabled()) << "no file row is selected";
    // The second delete of that file is not offered, and the dossier goes.
    recorder->clear();
    destroy(a(), {1});
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kDestroyQuestion});
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "0");
}

TEST_P(DossierTwoDesks, ADossierAnotherDeskDestroyedLeavesTheGridWhenItsDestroyIsRefused) {
    addDossier("第一卷", "D-1");
    addDossier("第二卷", "D-2");
    openDesks();
    destroy(b(), {2});
    ASSERT_EQ(toolAnswer("select name from do_dossier_catalog"), "第一卷");
    recorder->clear();
    destroy(a(), {1, 2});
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kDestroyQuestion, goneRefusal("案卷(do_dossier_catalog)"),
                                                      "案卷:[第二卷]\r\n销毁失败"}));
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "0");
    EXPECT_EQ(heldRows(a()->DossierGrid()), 0) << "the destroyed one and the one B destroyed";
}

TEST_P(DossierTwoDesks, ARowlessParentAnotherDeskNamedIsDeletedByItsRow) {
    addTypes({"A\\B\\C"});
    openDesks();
    ASSERT_EQ(node(b(), "A")->GetRid(), 0) << "B shows A only as the parent of A\\B\\C";
    recorder->answerText("A");
    onType(a(), "", "pop_newsub");
    ASSERT_EQ(storedTypes(), "2:A:A\\B\\C");
    recorder->clear();
    for (const char* path : {"A\\B\\C", "A\\B", "A"}) onType(b(), QString::fromUtf8(path), "pop_delsub");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kTypeQuestion, kTypeQuestion, kTypeQuestion}));
    EXPECT_EQ(node(b(), "A"), nullptr);
    EXPECT_EQ(storedTypes(), "0::") << "A's row, stored at the other desk, is deleted too";
}

TEST_P(DossierTwoDesks, ATypeNamedAtBothDesksTakesTheRowTheOtherDeskStoredAndTheRestOfTheAnswerIsStored) {
    addTypes({"A\\B\\C"});
    openDesks();
    // A, shown at B only as the parent of A\B\C, and E, not shown at B at all, named at desk A.
    for (const char* name : {"A", "E"}) {
        recorder->answerText(name);
        onType(a(), "", "pop_newsub");
    }
    ASSERT_EQ(storedTypes(), "3:A:E");
    recorder->clear();
    for (const char* answer : {"A\\D", "E\\F"}) {
        recorder->answerText(answer);
        onType(b(), "", "pop_newsub");
    }
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kTypePrompt, kTypePrompt})) << "nobody refused";
    for (const char* path : {"A", "A\\D", "E", "E\\F"}) {
        ASSERT_NE(node(b(), QString::fromUtf8(path)), nullptr) << path;
        EXPECT_EQ(node(b(), QString::fromUtf8(path))->GetRid(), typeRid(path)) << path;
    }
    EXPECT_EQ(b()->CurrentTypePath(), "E\\F");
    EXPECT_EQ(storedTypes(), "5:A:E\\F");
    // Deleted at B once its children are gone: by that row.
    for (const char* path : {"A\\B\\C", "A\\B", "A\\D", "A"}) onType(b(), QString::fromUtf8(path), "pop_delsub");
    EXPECT_EQ(storedTypes(), "2:E:E\\F");
}

TEST_P(DossierTwoDesks, ATypeTheDatabaseRefusesForAnotherReasonIsToldAndNotShown) {
    // The database's own refusal of one name, as a rule put in by its administrator would be.
    if (GetParam() == Backend::SQLite)
        run("create trigger refuse_z before insert on sm_datadic_desc when new.name = 'Z' "
            "begin select raise(abort, 'Z is refused'); end");
    else
        run("create function refuse_z() returns trigger language plpgsql as "
            "'begin if new.name = ''Z'' then raise exception ''Z is refused''; end if; return new; end'; "
            "create trigger refuse_z before insert on sm_datadic_desc for each row execute function refuse_z()");
    openDesks();
    recorder->clear();
    recorder->answerText("Z\\Y");
    onType(b(), "", "pop_newsub");
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("Z is refused"), std::string::npos) << texts[1];
    EXPECT_EQ(node(b(), "Z"), nullptr);
    EXPECT_EQ(b()->CurrentTypePath(), "") << "the rest of the answer is not stored";
    EXPECT_EQ(storedTypes(), "0::");
}

TEST_P(DossierTwoDesks, ATypeAnotherDeskDeletedLeavesTheTreeAfterTheRefusalSoItsParentCanBeDeleted) {
    addTypes({"A", "A\\X"});
    openDesks();
    onType(a(), "A\\X", "pop_delsub");
    ASSERT_EQ(storedTypes(), "1:A:A");
    recorder->clear();
    onType(b(), "A\\X", "pop_delsub");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kTypeQuestion, goneRefusal("数据字典说明(sm_datadic_desc)")}));
    EXPECT_EQ(node(b(), "A\\X"), nullptr);
    EXPECT_EQ(b()->CurrentTypePath(), "A");
    recorder->clear();
    onType(b(), "A", "pop_delsub");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kTypeQuestion}) << "no sub-type left to refuse for";
    EXPECT_EQ(storedTypes(), "0::");
}

TEST_P(DossierTwoDesks, ATypeIsRefusedForTheSubTypesTheDatabaseHoldsNotForThoseTheTreeShows) {
    addTypes({"A", "A\\B\\C", "G", "G\\X"});
    openDesks();
    // A's only sub-type deleted at desk A; G's renamed by a write elsewhere.
    onType(a(), "A\\B\\C", "pop_delsub");
    run("update sm_datadic_desc set name = :H_new where name = :H_old",
        {{"H_new", Variant(std::string("G\\Y"))}, {"H_old", Variant(std::string("G\\X"))}});
    ASSERT_EQ(storedTypes(), "3:A:G\\Y");
    recorder->clear();
    onType(b(), "A", "pop_delsub");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kTypeQuestion}) << "A\\B\\C is gone from the database";
    EXPECT_EQ(node(b(), "A"), nullptr);
    EXPECT_EQ(b()->CurrentTypePath(), "");
    recorder->clear();
    onType(b(), "G", "pop_delsub");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kHasSubTypes}) << "G\\Y is stored";
    EXPECT_NE(node(b(), "G"), nullptr);
    EXPECT_EQ(storedTypes(), "2:G:G\\Y");
}

// The refusal as a user sees it, under a virtual X server: skipped without ORVEX_SHOTS.
class DossierTwoDesksPicture : public DossierTwoDesks {};

INSTANTIATE_TEST_SUITE_P(Backends, DossierTwoDesksPicture, testing::Values(Backend::SQLite), BackendTestName);

// The refusal of a file another desk deleted, as the desktop's box shows it over desk A's window,
// and the window once the box is closed.
TEST_P(DossierTwoDesksPicture, TheRefusalOfAFileAnotherDeskDeleted) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const std::string file = std::string(folder) + "/file_gone_refusal.png";
    const std::string after = std::string(folder) + "/file_gone_after.png";
    oneDossierWithOneFile();
    openDesks();
    deleteFirstFile(b());
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    a()->window()->move(20, 20);
    a()->window()->resize(1000, 600);
    a()->activateWindow();
    bool shot = false;
    whenModal<QMessageBox>([&](QMessageBox* question) {
        whenModal<QMessageBox>([&](QMessageBox* refusal) {
            QTest::qWait(300);
            shot = refusal->screen()->grabWindow(0).save(QString::fromStdString(file));
            refusal->buttons().first()->click();
        });
        question->buttons().first()->click();
    });
    deleteFirstFile(a());
    QTest::qWait(300);
    EXPECT_TRUE(a()->screen()->grabWindow(0).save(QString::fromStdString(after)));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shot);
    EXPECT_EQ(heldRows(a()->FileGrid()), 0);
}

}  // namespace
