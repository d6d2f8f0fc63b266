// The dossier window's types and destroy as the database holds them, against a real dossier server:
// SQLite in this process and PostgreSQL through orvex-host. A type name is one type whatever the
// letter case of A to Z in it; whether a type has sub-types and which rows its delete deletes are
// asked of the dictionary at the delete (a dossier refused for its files: the catalogue's test,
// and a picture here). The other
// desk is a second window on its own session or a write by SQL; what was stored is read back by
// sqlite3 or psql.
#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTreeWidgetItemIterator>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/qt_ui_service.h"
#include "schema/database_schema.h"
#include "tests/client/do/dossier_window_fixture.h"

using orvex::Variant;

namespace {

const char* const kTypeQuestion = "是否真的要删除所选分类?";
const char* const kTypePrompt = "请输入分类名称:";
const char* const kHasSubTypes = "要删除的分类有子项,请先删除子项后再删除该分类!";

class DossierTypeNames : public TwoDossierDesks {
protected:
    // Every type node of the desk's tree as "path(count)", parents before children.
    static std::vector<std::string> typeNodes(Tfrm_do_dossier_catalog_mtn* desk) {
        std::vector<std::string> shown;
        for (QTreeWidgetItemIterator it(desk->TypeTree()); *it; ++it) {
            auto* n = static_cast<TOvTreeNode*>(*it);
            if (n->Parent() != nullptr) shown.push_back(n->path.toStdString() + "(" + std::to_string(n->Count()) + ")");
        }
        return shown;
    }
    // The names of the dossiers the desk's dossier grid shows, in its order.
    static std::vector<std::string> shownDossiers(Tfrm_do_dossier_catalog_mtn* desk) {
        std::vector<std::string> names;
        TOVDBGrids* grid = desk->DossierGrid();
        for (int row = 1; row <= grid->_RowCount(); ++row) {
            grid->set_row(row);
            Variant name;
            grid->GetFieldValue(QStringLiteral("do_dossier_catalog_name"), name);
            names.push_back(name.toText());
        }
        return names;
    }
    // The dossier types as sqlite3 or psql reads them, "|" between, in byte order.
    std::string storedTypes() const {
        return toolAnswer(GetParam() == Backend::SQLite
                              ? "select group_concat(name, '|') from (select name from sm_datadic_desc "
                                "where datadictype = '案卷分类' order by name)"
                              : "select string_agg(name, '|' order by name) from sm_datadic_desc "
                                "where datadictype = '案卷分类'");
    }
    std::string storedType(const std::string& fnumber) const {
        return toolAnswer("select dotype from do_dossier_catalog where fnumber = '" + fnumber + "'");
    }
    // Makes the type node (the root for "") current, as a click does.
    static void selectType(Tfrm_do_dossier_catalog_mtn* desk, const QString& path) {
        TOvCheckBoxTreeView* tree = desk->TypeTree();
        TOvTreeNode* target = path.isEmpty() ? static_cast<TOvTreeNode*>(tree->topLevelItem(0)) : node(desk, path);
        ASSERT_NE(target, nullptr) << path.toStdString();
        tree->setCurrentItem(target);
        QApplication::processEvents();
    }
    void tick(Tfrm_do_dossier_catalog_mtn* desk, int record) {
        desk->DossierGrid()->set_row(record);
        desk->DossierGrid()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }

};

INSTANTIATE_TEST_SUITE_P(Backends, DossierTypeNames, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// Desk B names E; desk A, loaded before, names e, then e\G: A's node is B's row, and G is stored
// below it as the dictionary spells it.
TEST_P(DossierTypeNames, ATypeNamedInAnotherCaseAtTheOtherDeskTakesTheStoredType) {
    openDesks();
    recorder->answerText("E");
    onType(b(), "", "pop_newsub");
    ASSERT_EQ(storedTypes(), "E");
    recorder->clear();
    for (const char* answer : {"e", "e\\G"}) {
        recorder->answerText(answer);
        onType(a(), "", "pop_newsub");
    }
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kTypePrompt, kTypePrompt})) << "nobody refused";
    EXPECT_EQ(storedTypes(), "E|E\\G");
    EXPECT_EQ(typeNodes(a()), (std::vector<std::string>{"E(0)", "E\\G(0)"}));
    ASSERT_NE(node(a(), "E"), nullptr);
    EXPECT_EQ(node(a(), "E")->GetRid(), typeRid("E"));
    EXPECT_EQ(a()->CurrentTypePath(), "E\\G");
}

// One desk: 合并 into a new dossier of type e while E is stored: the dossier is stored as E and
// shows under E; the dictionary keeps one row (insert, update and import are the server's own
// test).
TEST_P(DossierTypeNames, ADossierGivenATypeInAnotherCaseIsStoredWithTheStoredType) {
    addTypes({"E"});
    addDossier("甲卷", "M-1", "E");
    addDossier("乙卷", "M-2");
    addDossier("丙卷", "M-3");
    ASSERT_NE(openWindow(), nullptr);
    tick(frm_, 1);
    tick(frm_, 2);
    pick(dossiers(), 1);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        dialog->Edit("name")->setValue(Variant(std::string("合并卷")));
        dialog->Edit("fnumber")->setValue(Variant(std::string("M-9")));
        dialog->Edit("dotype")->setValue(Variant(std::string("e")));
        dialog->OkButton()->click();
    });
    btn("btn_hb")->click();
    EXPECT_EQ(storedType("M-9"), "E");
    EXPECT_EQ(storedTypes(), "E");
    EXPECT_EQ(typeNodes(frm_), std::vector<std::string>{"E(1)"});
    selectType(frm_, "E");
    EXPECT_EQ(shownDossiers(frm_), std::vector<std::string>{"合并卷"});
}

// A database that holds a type in two cases (written before its key, which is dropped here): one
// node, which shows the dossiers of both spellings and of their sub-types; deleted, every
// spelling goes, and the reopened tree shows none.
TEST_P(DossierTypeNames, ATypeStoredInTwoCasesIsOneNodeWithEveryDossierAndItsDeleteDeletesBothRows) {
    run("drop index if exists sm_datadic_desc_type_ak");
    addTypes({"E", "e", "e\\F"});
    addDossier("甲卷", "D-1", "E");
    addDossier("乙卷", "D-2", "e");
    addDossier("丙卷", "D-3", "e\\F");
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_EQ(typeNodes(frm_), (std::vector<std::string>{"E(3)", "E\\F(1)"}));
    selectType(frm_, "E");
    EXPECT_EQ(shownDossiers(frm_), (std::vector<std::string>{"甲卷", "乙卷", "丙卷"}));
    selectType(frm_, "E\\F");
    EXPECT_EQ(shownDossiers(frm_), std::vector<std::string>{"丙卷"});
    recorder->clear();
    for (const char* path : {"E\\F", "E"}) onType(frm_, QString::fromUtf8(path), "pop_delsub");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kTypeQuestion, kTypeQuestion}));
    EXPECT_EQ(storedTypes(), "");
    EXPECT_EQ(typeNodes(frm_), std::vector<std::string>{});
    delete frm_.data();
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_EQ(typeNodes(frm_), std::vector<std::string>{});
    EXPECT_EQ(shownDossiers(frm_).size(), 3u) << "the dossiers keep their types";
}

// The upgrade's refusal of a type stored in two letter cases names a route the desktop offers:
// 档案 opens this window, whose type menu has 删除分类 and whose bar has 分类. Followed as the text
// says (删除分类 on the one node, then 分类 over 所有 with one spelling), the database holds the
// type once, which the upgrade then takes, and the dossiers keep their types.
TEST_P(DossierTypeNames, TheRefusalOfTwinTypesNamesARouteTheWindowOffersAndFollowedItLeavesOneSpelling) {
    run("drop index if exists sm_datadic_desc_type_ak");
    addTypes({"E", "e"});
    addDossier("大写卷", "D-1", "E");
    addDossier("小写卷", "D-2", "e");
    const auto twins = [&] {
        orvex::ado::Connection db(database());
        db.open();
        return orvex::schema::dossierTypeTwins(db);
    };
    const std::string refusal = twins();
    ASSERT_FALSE(refusal.empty());
    EXPECT_EQ(refusal.find("数据字典说明维护"), std::string::npos) << "no window the desktop lacks";
    ASSERT_NE(openWindow(), nullptr);
    const std::string menuEntry = frm_->TypeMenu()->findChild<QAction*>(QStringLiteral("pop_delsub"))->text().toStdString();
    const std::string button = btn("btn_dotype")->text().toStdString();
    for (const std::string& named : {std::string("\"档案\""), "\"" + menuEntry + "\"", "\"" + button + "\"", std::string("\"所有\"")})
        EXPECT_NE(refusal.find(named), std::string::npos) << named << " in " << refusal;
    recorder->clear();
    onType(frm_, "E", "pop_delsub");
    selectType(frm_, "");
    recorder->answerText("E");
    btn("btn_dotype")->click();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kTypeQuestion, kTypePrompt}));
    EXPECT_EQ(storedTypes(), "E");
    EXPECT_EQ(twins(), "");
    EXPECT_EQ(typeNodes(frm_), std::vector<std::string>{"E(2)"});
    EXPECT_EQ(storedType("D-1") + "|" + storedType("D-2"), "E|e") << "the dossiers keep their types";
}

// An older database holding E and e: desk A deletes the node (both rows) and names E again. The
// dossiers stored as e and e\F keep their types, and show under E at desk B, opened now, and at
// A reopened, as at A before: the node's filter takes the spellings the dossiers hold.
TEST_P(DossierTypeNames, ADossierOfATypeInAnotherCaseShowsUnderItsNodeAtAnotherDeskAndAfterAReopen) {
    run("drop index if exists sm_datadic_desc_type_ak");
    addTypes({"E", "e"});
    addDossier("大写卷", "D-1", "E");
    addDossier("小写卷", "D-2", "e");
    addDossier("子类卷", "D-3", "e\\F");
    ASSERT_NE(openWindow(), nullptr);
    recorder->clear();
    onType(frm_, "E", "pop_delsub");
    recorder->answerText("E");
    onType(frm_, "", "pop_newsub");
    ASSERT_EQ(storedTypes(), "E");
    const std::vector<std::string> all{"大写卷", "小写卷", "子类卷"};
    signIn("admin", kAdminPassword);
    b_ = openDossierWindow(launcherB_);
    ASSERT_NE(b_, nullptr);
    delete frm_.data();
    ASSERT_NE(openWindow(), nullptr);
    for (Tfrm_do_dossier_catalog_mtn* desk : {b(), a()}) {
        SCOPED_TRACE(desk == b() ? "desk B" : "desk A reopened");
        EXPECT_EQ(typeNodes(desk), std::vector<std::string>{"E(3)"});
        selectType(desk, "E");
        EXPECT_EQ(shownDossiers(desk), all);
        selectType(desk, "");
        EXPECT_EQ(shownDossiers(desk), all);
    }
    EXPECT_EQ(storedType("D-2") + "|" + storedType("D-3"), "e|e\\F") << "the dossiers keep their types";
}

// Another desk changed the sub-types after A read the tree (by SQL): A's delete asks the
// dictionary, is refused for the sub-types it holds now, and A's tree then shows them.
TEST_P(DossierTypeNames, ATypeIsRefusedForTheSubTypesAnotherDeskStoredAndTheTreeShowsThem) {
    const struct {
        const char* what;
        std::initializer_list<const char*> types;
        const char* elsewhere;  // the other desk's write
        const char* deleted;
        std::vector<std::string> shown;  // A's type nodes after the refusal
        const char* stored;
    } cases[] = {
        {"B>Z: Z deleted and B\\Y added elsewhere", {"B", "B\\Z"},
         "delete from sm_datadic_desc where name = 'B\\Z'; "
         "insert into sm_datadic_desc(orderno, datadictype, name) values(0, '案卷分类', 'B\\Y')",
         "B", {"B(0)", "B\\Y(0)"}, "B|B\\Y"},
        {"a leaf C given C\\W elsewhere", {"C"},
         "insert into sm_datadic_desc(orderno, datadictype, name) values(0, '案卷分类', 'C\\W')", "C",
         {"C(0)", "C\\W(0)"}, "C|C\\W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("delete from sm_datadic_desc where datadictype = '案卷分类'");
        addTypes(c.types);
        if (frm_) delete frm_.data();
        ASSERT_NE(openWindow(), nullptr);
        run(c.elsewhere);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            recorder->clear();
            onType(frm_, QString::fromUtf8(c.deleted), "pop_delsub");
            EXPECT_EQ(shownTexts(), std::vector<std::string>{kHasSubTypes}) << "attempt " << attempt;
            EXPECT_EQ(typeNodes(frm_), c.shown);
            EXPECT_EQ(frm_->CurrentTypePath(), c.deleted);
            EXPECT_EQ(storedTypes(), c.stored);
        }
    }
}

// Another desk deleted the type and stored it again under a new rid: A's delete, confirmed,
// deletes the row of that name.
TEST_P(DossierTypeNames, ATypeStoredAgainElsewhereUnderANewRidIsDeletedByItsName) {
    addTypes({"X"});
    ASSERT_NE(openWindow(), nullptr);
    const std::int32_t read = typeRid("X");
    run("delete from sm_datadic_desc where name = 'X'");
    addTypes({"X"});
    ASSERT_NE(typeRid("X"), read);
    recorder->clear();
    onType(frm_, "X", "pop_delsub");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kTypeQuestion});
    EXPECT_EQ(storedTypes(), "");
    EXPECT_EQ(node(frm_, "X"), nullptr);
}

// The refusal of a dossier another desk filed a document into, as the desktop's box shows it over
// the window, and the window once the box is closed: under a virtual X server, skipped without
// ORVEX_SHOTS.
class DossierTypeNamesPicture : public DossierTypeNames {};

INSTANTIATE_TEST_SUITE_P(Backends, DossierTypeNamesPicture, testing::Values(Backend::SQLite), BackendTestName);

TEST_P(DossierTypeNamesPicture, TheRefusalOfADossierWithAFileFiledElsewhere) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    addDossier("第一卷", "D-1");
    const std::int32_t second = addDossier("第二卷", "D-2");
    ASSERT_NE(openWindow(), nullptr);
    addFile("新文件", "F-9", second);
    tick(frm_, 2);
    pick(dossiers(), 1);
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    frm_->window()->move(20, 20);
    frm_->window()->resize(1000, 600);
    frm_->activateWindow();
    bool shot = false;
    whenModal<QMessageBox>([&](QMessageBox* question) {
        whenModal<QMessageBox>([&](QMessageBox* refusal) {
            QTest::qWait(300);
            shot = refusal->screen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/destroy_files_refusal.png"));
            refusal->buttons().first()->click();
        });
        question->buttons().first()->click();
    });
    btn("btn_delete")->click();
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/destroy_files_after.png")));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shot);
    EXPECT_EQ(files()->_RowCount(), 1);
}

// The upgrade's text for a type stored as E and e, shown over the dossier window whose type menu
// is open on that type's one node at 删除分类, beside the 分类 button: the route the text names.
TEST_P(DossierTypeNamesPicture, TheTwinTypesTextAndTheRouteItNames) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    run("drop index if exists sm_datadic_desc_type_ak");
    addTypes({"E", "e"});
    addDossier("大写卷", "D-1", "E");
    addDossier("小写卷", "D-2", "e");
    std::string text;
    {
        orvex::ado::Connection db(database());
        db.open();
        text = orvex::schema::dossierTypeTwins(db);
    }
    ASSERT_NE(openWindow(), nullptr);
    frm_->window()->move(20, 20);
    frm_->window()->resize(1000, 600);
    frm_->activateWindow();
    selectType(frm_, "E");
    QMenu* menu = frm_->TypeMenu();
    TOvTreeNode* twin = node(frm_, "E");
    ASSERT_NE(twin, nullptr);
    menu->popup(frm_->TypeTree()->viewport()->mapToGlobal(frm_->TypeTree()->visualItemRect(twin).center()));
    menu->setActiveAction(menu->findChild<QAction*>(QStringLiteral("pop_delsub")));
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/105-twin-route-menu.png")));
    menu->hide();
    QMessageBox box(QMessageBox::Information, QStringLiteral("数据库升级"), QString::fromStdString(text), QMessageBox::Ok, frm_);
    box.show();
    QTest::qWait(300);
    EXPECT_TRUE(box.screen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/105-twin-text.png")));
}

// The refusal of a type whose sub-types another desk changed, and the tree once the box is closed.
TEST_P(DossierTypeNamesPicture, TheRefusalOfATypeWithSubTypesStoredElsewhere) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    addTypes({"B", "B\\Z"});
    ASSERT_NE(openWindow(), nullptr);
    run("delete from sm_datadic_desc where name = 'B\\Z'");
    addTypes({"B\\Y"});
    const auto previous = orvex::ui::installUiService(std::make_shared<QtUiService>());
    frm_->window()->move(20, 20);
    frm_->window()->resize(1000, 600);
    frm_->activateWindow();
    bool shot = false;
    whenModal<QMessageBox>([&](QMessageBox* refusal) {
        QTest::qWait(300);
        shot = refusal->screen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/type_subtypes_refusal.png"));
        refusal->buttons().first()->click();
    });
    onType(frm_, "B", "pop_delsub");
    QTest::qWait(300);
    EXPECT_TRUE(frm_->screen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/type_subtypes_after.png")));
    orvex::ui::installUiService(previous);
    EXPECT_TRUE(shot);
    EXPECT_EQ(typeNodes(frm_), (std::vector<std::string>{"B(0)", "B\\Y(0)"}));
}

}  // namespace
