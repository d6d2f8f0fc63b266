// The dossier window's type tree and quick filter against a real server: SQLite in this process
// and PostgreSQL through orvex-host. The tree is checked by its nodes and counts, the filters by
// the dossiers the grid shows, new and deleted types and dragged dossiers by what the server's
// database holds afterwards.
#include <algorithm>
#include <functional>

#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/controls/qt_ui_service.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/forms/application.h"
#include "tests/client/do/dossier_window_fixture.h"

using orvex::Variant;

namespace {

class DossierTypes : public DossierWindowTest {
protected:
    std::vector<std::string> storedTypes() {
        auto all = rows("select name from sm_datadic_desc where datadictype = '案卷分类' order by name");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < all->recordCount(); ++i) names.push_back(all->cell(i, 0).toText());
        return names;
    }
    std::string storedType(const std::string& fnumber) {
        return rows("select dotype from do_dossier_catalog where fnumber = :H_f", {{"H_f", Variant(fnumber)}})
            ->value("dotype")
            .toText();
    }

    TOvCheckBoxTreeView* tree() const { return frm_->TypeTree(); }
    std::vector<std::string> dossierNames() const {
        Variant all;
        dossiers()->GetDataNode(all);
        const auto& set = *all.recordset();
        std::vector<std::string> names;
        for (std::size_t row = 0; row < set.recordCount(); ++row)
            names.push_back(set.cell(row, set.fieldIndex("do_dossier_catalog_name")).toText());
        return names;
    }
    // The node of a type path; the root for "".
    TOvTreeNode* node(const QString& path) const {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            auto* n = static_cast<TOvTreeNode*>(*it);
            if (n->path == path && (n->Parent() != nullptr) == !path.isEmpty()) return n;
        }
        return nullptr;
    }
    // Each node as "path caption", parents before children; the root's path is empty.
    std::vector<std::string> treeShape() const {
        std::vector<std::string> shape;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            auto* n = static_cast<TOvTreeNode*>(*it);
            shape.push_back((n->path + QLatin1Char(' ') + n->Text()).toStdString());
        }
        return shape;
    }
    // Selects a node as a mouse click does.
    void click(const QString& path) {
        TOvTreeNode* n = node(path);
        ASSERT_NE(n, nullptr) << path.toStdString();
        tree()->scrollToItem(n);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualItemRect(n).center());
        QApplication::processEvents();
    }
    // A key through the window system to whatever control has the focus, as a user's key goes.
    void sendToFocus(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::sendKeyEvent(QTest::Click, frm_->window()->windowHandle(), key, text, modifiers);
        QApplication::processEvents();
    }
    void typeIntoFocus(const QString& text) {
        for (const QChar c : text)
            sendToFocus(c.unicode() < 128 ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown, QString(c));
    }
    // Counts the events of a type a widget receives while it lives.
    struct KeepCounting : QObject {
        KeepCounting(QObject* target, QEvent::Type type, int& count) : type_(type), count_(count) {
            target->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == type_) ++count_;
            return false;
        }
        QEvent::Type type_;
        int& count_;
    };
    QPoint at(const QString& path) const {
        TOvTreeNode* n = node(path);
        return n ? tree()->visualItemRect(n).center() : QPoint(-1, -1);
    }

};

INSTANTIATE_TEST_SUITE_P(Backends, DossierTypes, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(DossierTypes, TheTreeNestsTheDictionaryPathsAndCountsEachTypeWithItsSubTypesOnly) {
    addTypes({"A", "A\\X", "A\\Y", "B\\Z", "AB", "50%"});
    addDossier("甲", "T-1", "A");
    addDossier("乙", "T-2", "A\\X");
    addDossier("丙", "T-3", "A\\X");
    addDossier("丁", "T-4", "A\\Y");
    addDossier("戊", "T-5", "AB");
    addDossier("己", "T-6", "B\\Z");
    addDossier("庚", "T-7", "");
    addDossier("辛", "T-8", "50%");
    addDossier("壬", "T-9", "500");
    ASSERT_NE(openWindow(), nullptr);
    auto shape = treeShape();
    std::sort(shape.begin() + 1, shape.end());
    // "A" counts itself and its sub-types, never its sibling "AB"; "50%" is no pattern for "500".
    EXPECT_EQ(shape, (std::vector<std::string>{" 所有(9)", "50% 50%(1)", "A A(4)", "AB AB(1)", "A\\X X(2)", "A\\Y Y(1)",
                                               "B B(1)", "B\\Z Z(1)"}));
    EXPECT_EQ(node("A\\X")->Parent(), node("A"));
    EXPECT_EQ(node("B\\Z")->Parent(), node("B"));
    // B has no row of its own, so it carries none: deleting it deletes no other type's row.
    EXPECT_EQ(node("B")->GetRid(), 0);
    EXPECT_EQ(node("A")->GetRid(), typeRid("A"));
    EXPECT_EQ(tree()->currentItem(), node(""));
    // The status bar names the root with its count, as the tree does.
    EXPECT_EQ(frm_->StatusPanel(1)->text(), QStringLiteral("当前节点：所有(9)"));

    const struct {
        const char* path;
        std::vector<std::string> shown;
    } selections[] = {
        {"A", {"甲", "乙", "丙", "丁"}},
        {"A\\X", {"乙", "丙"}},
        {"AB", {"戊"}},
        {"B", {"己"}},
        {"50%", {"辛"}},
        {"", {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬"}},
    };
    for (const auto& s : selections) {
        click(QString::fromUtf8(s.path));
        EXPECT_EQ(dossierNames(), s.shown) << s.path;
        EXPECT_EQ(frm_->CurrentTypePath(), s.path);
    }
    EXPECT_TRUE(frm_->CurrentTypeFilter().empty());
    EXPECT_TRUE(shown().empty()) << shown().front().text;
    // The arrow keys select too.
    click("A");
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(frm_->CurrentTypePath(), "A\\X");
    EXPECT_EQ(frm_->StatusPanel(1)->text(), QStringLiteral("当前节点：X(2)"));
    EXPECT_EQ(dossierNames(), (std::vector<std::string>{"乙", "丙"}));
}

TEST_P(DossierTypes, QuickFilterTextsAreSearchedForAsTypedWithAndWithoutAType) {
    addTypes({"A", "A\\X", "B"});
    addDossier("增长50%报告", "Q-1", "A");
    addDossier("星号*卷", "Q-2", "A\\X");
    addDossier("方括号[甲]", "Q-3", "B");
    addDossier("下划线_卷", "Q-4", "A");
    addDossier("O'Brien卷", "Q-5", "B");
    addDossier("普通卷5000", "Q-6", "A");
    addDossier("叹号!卷", "Q-7", "");
    ASSERT_NE(openWindow(), nullptr);
    const std::vector<std::string> all = {"增长50%报告", "星号*卷",    "方括号[甲]", "下划线_卷",
                                          "O'Brien卷",   "普通卷5000", "叹号!卷"};
    const struct {
        const char* type;
        const char* text;
        std::vector<std::string> shown;
    } cases[] = {
        {"", "%", {"增长50%报告"}},
        {"", "50%", {"增长50%报告"}},
        {"", "50", {"增长50%报告", "普通卷5000"}},
        {"", "*", {"星号*卷"}},
        {"", "[", {"方括号[甲]"}},
        {"", "[甲]", {"方括号[甲]"}},
        {"", "_", {"下划线_卷"}},
        {"", "'", {"O'Brien卷"}},
        {"", "O'B", {"O'Brien卷"}},
        {"", "''", {}},
        {"", "!", {"叹号!卷"}},
        {"", "!卷", {"叹号!卷"}},
        {"", "Q-3", {"方括号[甲]"}},  // any visible column
        {"", "A\\X", {}},             // but not the type column
        {"", "卷", {"星号*卷", "下划线_卷", "O'Brien卷", "普通卷5000", "叹号!卷"}},
        {"", "", all},
        {"A", "%", {"增长50%报告"}},
        {"A", "50", {"增长50%报告", "普通卷5000"}},
        {"A", "*", {"星号*卷"}},  // a sub-type's dossier
        {"A", "'", {}},
        {"A", "卷", {"星号*卷", "下划线_卷", "普通卷5000"}},
        {"A", "", {"增长50%报告", "星号*卷", "下划线_卷", "普通卷5000"}},
        {"B", "'", {"O'Brien卷"}},
        {"B", "[", {"方括号[甲]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.text);
        frm_->SearchEdit()->clear();
        click(QString::fromUtf8(c.type));
        // Typed character by character: every text on the way filters too.
        for (const QChar character : QString::fromUtf8(c.text)) frm_->SearchEdit()->insert(QString(character));
        EXPECT_EQ(frm_->SearchEdit()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(dossierNames(), c.shown);
        if (*c.text) {
            EXPECT_TRUE(dossiers()->GetFiltered());
        }
    }
    EXPECT_TRUE(shown().empty()) << shown().front().text;
}

TEST_P(DossierTypes, AWordTypedIntoTheQuickFilterKeepsTheFocusAndFiltersOnTheWholeWord) {
    addTypes({"A"});
    addDossier("2024年报", "W-1", "A");
    addDossier("2023年报", "W-2", "A");
    addDossier("2 号卷宗", "W-3", "");
    addDossier("卷宗2024", "W-4", "");
    ASSERT_NE(openWindow(), nullptr);
    frm_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm_));
    TOvEdit* edit = frm_->SearchEdit();
    int focusLost = 0;
    KeepCounting lost(edit, QEvent::FocusOut, focusLost);
    const struct {
        const char* type;
        const char* word;
        std::vector<std::string> shown;
    } cases[] = {
        {"", "2024", {"2024年报", "卷宗2024"}},
        {"A", "2024", {"2024年报"}},
        {"", "卷宗", {"2 号卷宗", "卷宗2024"}},
        {"A", "202", {"2024年报", "2023年报"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.word);
        click(QString::fromUtf8(c.type));
        // Into the box with a click, then every key through the window system to the control that
        // has the focus at that moment, as a user's keys go.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        focusLost = 0;
        typeIntoFocus(QString::fromUtf8(c.word));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.word));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(focusLost, 0);
        EXPECT_EQ(dossierNames(), c.shown);
        if (&c == &cases[0]) shootIfAsked(*frm_, std::string("dossier_quick_filter_") + BackendTestName({GetParam(), 0}));
        // Select all and erase, still in the box: the type's dossiers again.
        sendToFocus(Qt::Key_A, QString(), Qt::ControlModifier);
        sendToFocus(Qt::Key_Backspace, QString());
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(dossierNames().size(), *c.type ? 2u : 4u);
    }
    EXPECT_TRUE(shown().empty()) << shown().front().text;
}

// The name of a new type is asked in the desktop's own input box: a text pasted into it keeps only
// what the entries hold, with the paste hint, and that is what the database stores.
TEST_P(DossierTypes, ANewTypePastedIntoTheInputBoxIsStoredAsTheEntriesKeepIt) {
    ASSERT_NE(openWindow(), nullptr);
    const QString pasted = QStringLiteral("甲") + QChar(1) + QStringLiteral("乙") + QChar(0x202E) + QStringLiteral("丙") +
                           QChar(0x85) + QStringLiteral("z") + QChar(0xFEFF) + QStringLiteral("w") + QChar(0x1F) + QStringLiteral("v");
    const auto scripted = orvex::ui::installUiService(std::make_shared<QtUiService>());
    QString hint;
    QString kept;
    whenModal<QInputDialog>([&](QInputDialog* dialog) {
        auto* line = dialog->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        whenModal<QMessageBox>([&](QMessageBox* box) {
            hint = box->text();
            box->accept();
        });
        QTest::keyClick(line, Qt::Key_Return);
        kept = dialog->textValue();
        if (dialog->isVisible()) QTest::keyClick(line, Qt::Key_Return);
    });
    frm_->Button("btn_dotype")->click();
    orvex::ui::installUiService(scripted);
    EXPECT_EQ(hint, QStringLiteral("粘贴的内容中有本栏不接受的字符，已略去。"));
    EXPECT_EQ(kept, QStringLiteral("甲乙丙zwv"));
    EXPECT_EQ(storedTypes(), std::vector<std::string>{"甲乙丙zwv"});
}

TEST_P(DossierTypes, NewTypesAddOneDictionaryRowPerNewPathAndBecomeCurrent) {
    addTypes({"C"});
    ASSERT_NE(openWindow(), nullptr);
    // C\D typed at the root: C exists, only D is new.
    recorder->answerText("C\\D");
    frm_->Button("btn_dotype")->click();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].request, orvex::ui::RecordingUiService::Request::InputQuery);
    EXPECT_EQ(shown()[0].caption, "新增分类");
    EXPECT_EQ(shown()[0].text, "请输入分类名称:");
    EXPECT_EQ(shown()[0].value, "");
    EXPECT_EQ(storedTypes(), (std::vector<std::string>{"C", "C\\D"}));
    ASSERT_NE(node("C\\D"), nullptr);
    EXPECT_EQ(node("C\\D")->Parent(), node("C"));
    EXPECT_EQ(node("C\\D")->GetRid(), typeRid("C\\D"));
    EXPECT_EQ(node("C\\D")->Text(), QStringLiteral("D(0)"));
    EXPECT_EQ(frm_->CurrentTypePath(), "C\\D");
    // Below the current node, blanks around the names dropped, an empty name no type.
    recorder->answerText(" E \\\\ F ");
    frm_->TypeMenu()->findChild<QAction*>(QStringLiteral("pop_newsub"))->trigger();
    EXPECT_EQ(storedTypes(), (std::vector<std::string>{"C", "C\\D", "C\\D\\E", "C\\D\\E\\F"}));
    EXPECT_EQ(node("C\\D\\E\\F")->Parent(), node("C\\D\\E"));
    EXPECT_EQ(frm_->CurrentTypePath(), "C\\D\\E\\F");
    // A new dossier goes to the current type.
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        dialog->Edit("name")->setValue(Variant(std::string("新卷")));
        dialog->Edit("fnumber")->setValue(Variant(std::string("N-1")));
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    frm_->Button("btn_insert")->click();
    EXPECT_EQ(storedType("N-1"), "C\\D\\E\\F");
    EXPECT_EQ(node("C")->Text(), QStringLiteral("C(1)"));
    // Cancelled: nothing.
    recorder->clear();
    frm_->Button("btn_dotype")->click();
    EXPECT_EQ(storedTypes().size(), 4u);
}

TEST_P(DossierTypes, AParentWithoutARowOfItsOwnLeavesTheTreeAloneWhenDeletedAndIsStoredWhenNamed) {
    addTypes({"B\\Z", "C\\Y"});
    ASSERT_NE(openWindow(), nullptr);
    ASSERT_NE(node("B"), nullptr);
    // Z deleted, then B, which only stood for Z's path: gone from the tree, nobody blamed.
    recorder->clear();
    for (const char* path : {"B\\Z", "B"}) {
        click(path);
        frm_->TypeMenu()->findChild<QAction*>(QStringLiteral("pop_delsub"))->trigger();
    }
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"是否真的要删除所选分类?", "是否真的要删除所选分类?"}));
    EXPECT_EQ(node("B"), nullptr);
    EXPECT_EQ(storedTypes(), (std::vector<std::string>{"C\\Y"}));
    // 新增分类 C (typed c) while C stands only for Y's path: stored as a type of its own, under
    // the name the tree shows, and later deleted by its own row once Y is gone.
    click("");
    recorder->answerText("c");
    frm_->Button("btn_dotype")->click();
    EXPECT_EQ(storedTypes(), (std::vector<std::string>{"C", "C\\Y"}));
    EXPECT_EQ(node("C")->GetRid(), typeRid("C"));
    EXPECT_EQ(frm_->CurrentTypePath(), "C");
    for (const char* path : {"C\\Y", "C"}) {
        click(path);
        frm_->TypeMenu()->findChild<QAction*>(QStringLiteral("pop_delsub"))->trigger();
    }
    EXPECT_EQ(storedTypes(), std::vector<std::string>{});
    EXPECT_EQ(node("C"), nullptr);
    for (const std::string& text : shownTexts()) EXPECT_EQ(text.find("不存在"), std::string::npos) << text;
}

TEST_P(DossierTypes, ATypeWithSubTypesIsNotDeletedALeafIsAndItsDossiersKeepTheirType) {
    addTypes({"A", "A\\X"});
    addDossier("甲", "D-1", "A\\X");
    ASSERT_NE(openWindow(), nullptr);
    QAction* del = frm_->TypeMenu()->findChild<QAction*>(QStringLiteral("pop_delsub"));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->text(), QStringLiteral("删除分类"));
    click("A");
    del->trigger();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "要删除的分类有子项,请先删除子项后再删除该分类!");
    EXPECT_EQ(shown()[0].kind, orvex::ui::DialogKind::mtWarning);
    EXPECT_EQ(shown()[0].buttons, orvex::ui::mbOK);
    EXPECT_EQ(storedTypes(), (std::vector<std::string>{"A", "A\\X"}));

    click("A\\X");
    recorder->clear();
    recorder->answer(orvex::ui::mrCancel);
    del->trigger();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否真的要删除所选分类?"});
    EXPECT_EQ(storedTypes().size(), 2u);
    recorder->clear();
    del->trigger();
    EXPECT_EQ(shown()[0].kind, orvex::ui::DialogKind::mtInformation);
    EXPECT_EQ(shown()[0].buttons, orvex::ui::mbOK | orvex::ui::mbCancel);
    EXPECT_EQ(storedTypes(), std::vector<std::string>{"A"});
    EXPECT_EQ(node("A\\X"), nullptr);
    EXPECT_EQ(storedType("D-1"), "A\\X");
    // The parent is current now; the dossier still counts under it and under 所有.
    EXPECT_EQ(frm_->CurrentTypePath(), "A");
    EXPECT_EQ(dossierNames(), std::vector<std::string>{"甲"});
    // The root has children too: refused with the same words, and it stays.
    click("");
    recorder->clear();
    del->trigger();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"要删除的分类有子项,请先删除子项后再删除该分类!"});
    EXPECT_NE(node(""), nullptr);
    EXPECT_EQ(storedTypes(), std::vector<std::string>{"A"});
}

TEST_P(DossierTypes, ATypeListedAfterItsSubTypeCarriesItsOwnRowAndIsDeletedAfterIt) {
    addTypes({"文书", "文书\\收文"});
    run("update sm_datadic_desc set orderno=9 where name='文书\\收文'");
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_EQ(node("文书")->GetRid(), typeRid("文书"));
    EXPECT_EQ(node("文书\\收文")->GetRid(), typeRid("文书\\收文"));
    QAction* del = frm_->TypeMenu()->findChild<QAction*>(QStringLiteral("pop_delsub"));
    ASSERT_NE(del, nullptr);
    for (const char* path : {"文书\\收文", "文书"}) {
        SCOPED_TRACE(path);
        click(QString::fromUtf8(path));
        recorder->clear();
        del->trigger();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否真的要删除所选分类?"}) << "asked, and nothing else told";
        EXPECT_EQ(node(QString::fromUtf8(path)), nullptr);
    }
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '案卷分类'"), "0");
}

TEST_P(DossierTypes, TheRightClickMenuWorksOnTheTypeUnderTheMouseAndRefusesOneWithSubTypes) {
    static const char* const kHasSubTypes = "要删除的分类有子项,请先删除子项后再删除该分类!";
    addTypes({"A", "A\\X", "B"});
    addDossier("甲", "M-1", "B");
    ASSERT_NE(openWindow(), nullptr);
    frm_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm_));
    // A right-click on the node through the window system, then a click on the menu's entry.
    auto fromMenu = [&](const QString& path, const char* entry) {
        ASSERT_NE(node(path), nullptr) << path.toStdString();
        QTest::mouseClick(frm_->windowHandle(), Qt::RightButton, Qt::NoModifier, tree()->viewport()->mapTo(frm_, at(path)));
        QMenu* menu = frm_->TypeMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << "no menu on " << path.toStdString();
        QAction* action = menu->findChild<QAction*>(QString::fromUtf8(entry));
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        QApplication::processEvents();
    };
    const struct {
        const char* current;  // the node selected before the right-click
        const char* path;
        const char* shown;
        std::vector<std::string> left;
    } cases[] = {
        {"A", "", kHasSubTypes, {"A", "A\\X", "B"}},
        {"", "A", kHasSubTypes, {"A", "A\\X", "B"}},
        {"A\\X", "A", kHasSubTypes, {"A", "A\\X", "B"}},
        {"", "B", "是否真的要删除所选分类?", {"A", "A\\X"}},
        {"A", "A\\X", "是否真的要删除所选分类?", {"A"}},
        {"", "A", "是否真的要删除所选分类?", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " -> " + c.path);
        click(QString::fromUtf8(c.current));
        recorder->clear();
        fromMenu(QString::fromUtf8(c.path), "pop_delsub");
        EXPECT_EQ(shownTexts(), std::vector<std::string>{c.shown});
        EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '案卷分类'"),
                  std::to_string(c.left.size()));
        EXPECT_EQ(storedTypes(), c.left);
        EXPECT_EQ(node(QString::fromUtf8(c.path)) != nullptr, std::string(c.shown) == kHasSubTypes) << "the node stays when refused";
    }
    // The dossiers keep their type.
    EXPECT_EQ(storedType("M-1"), "B");
}

TEST_P(DossierTypes, DossiersDroppedOnATypeNodeTakeItsTypeOneUpdateEach) {
    addTypes({"A", "A\\X", "B"});
    addDossier("甲", "G-1", "");
    addDossier("乙", "G-2", "B");
    addDossier("丙", "G-3", "B");
    ASSERT_NE(openWindow(), nullptr);
    // 甲 and 丙 picked, as a click and a Ctrl-click do.
    dossiers()->set_row(1);
    dossiers()->selectionModel()->select(dossiers()->model()->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(dossiers()->SelectedCount(), 2);
    // The grid lets its records be dragged, not its empty row.
    QAbstractItemModel* model = dossiers()->model();
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model->flags(model->index(model->rowCount() - 1, 1)) & Qt::ItemIsDragEnabled);
    QWidget* viewport = tree()->viewport();
    // Nowhere but onto a type node, and only the dossier grid's rows.
    EXPECT_FALSE(frm_->DoTreeDragOver(tree(), viewport, at(""), dossiers()));
    EXPECT_FALSE(frm_->DoTreeDragOver(tree(), viewport, QPoint(5, viewport->height() - 2), dossiers()));
    EXPECT_FALSE(frm_->DoTreeDragOver(tree(), viewport, at("A\\X"), frm_->FileGrid()));
    frm_->DoTreeDragDrop(tree(), viewport, at(""), dossiers());
    EXPECT_EQ(storedType("G-1"), "");
    EXPECT_TRUE(frm_->DoTreeDragOver(tree(), viewport, at("A\\X"), dossiers()));
    EXPECT_EQ(tree()->currentItem(), node("A\\X"));
    EXPECT_EQ(frm_->CurrentTypePath(), "");  // showing where the drag is filters nothing
    const int bars = frm_->ProgressBarsShown();
    frm_->DoTreeDragDrop(tree(), viewport, at("A\\X"), dossiers());
    EXPECT_EQ(storedType("G-1"), "A\\X");
    EXPECT_EQ(storedType("G-2"), "B");
    EXPECT_EQ(storedType("G-3"), "A\\X");
    EXPECT_EQ(rows("select name from do_dossier_catalog where fnumber = 'G-3'")->value("name").toText(), "丙");
    EXPECT_EQ(frm_->ProgressBarsShown(), bars + 1);
    EXPECT_EQ(frm_->findChild<QProgressBar*>(), nullptr);
    // The drop's progress text gives way to the current node again.
    EXPECT_EQ(frm_->StatusPanel(1)->text(), QStringLiteral("当前节点：所有(3)"));
    EXPECT_TRUE(dossiers()->isEnabled());
    // The grid's rows carry the new type, the counts follow, the tree shows the current type again.
    EXPECT_EQ(node("A")->Text(), QStringLiteral("A(2)"));
    EXPECT_EQ(node("A\\X")->Text(), QStringLiteral("X(2)"));
    EXPECT_EQ(node("B")->Text(), QStringLiteral("B(1)"));
    EXPECT_EQ(tree()->currentItem(), node(""));
    click("A\\X");
    EXPECT_EQ(dossierNames(), (std::vector<std::string>{"甲", "丙"}));
    EXPECT_TRUE(shown().empty()) << shown().front().text;
}

TEST_P(DossierTypes, TheStatusBarsCurrentNodeCountsWhatTheDatabaseHoldsAfterNewDossiersAndDrops) {
    addTypes({"A", "B"});
    addDossier("甲", "S-1", "A");
    addDossier("乙", "S-2", "B");
    addDossier("丙", "S-3", "B");
    addDossier("丁", "S-4", "");
    ASSERT_NE(openWindow(), nullptr);
    // The node's count as the database's own client reads it.
    auto stored = [&](const char* caption, const std::string& where) {
        return QString::fromUtf8(caption) + QLatin1Char('(') +
               QString::fromStdString(toolAnswer("select count(*) from do_dossier_catalog" + where)) + QLatin1Char(')');
    };
    auto newDossier = [&](const char* name, const char* fnumber) {
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            dialog->Edit("name")->setValue(Variant(std::string(name)));
            dialog->Edit("fnumber")->setValue(Variant(std::string(fnumber)));
            dialog->OkButton()->click();
            dialog->CancelButton()->click();
        });
        frm_->Button("btn_insert")->click();
    };
    auto dropOn = [&](const char* path, const char* name) {
        const std::vector<std::string> names = dossierNames();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        pick(dossiers(), static_cast<int>(at - names.begin()) + 1);
        frm_->DoTreeDragDrop(tree(), tree()->viewport(), this->at(QString::fromUtf8(path)), dossiers());
    };
    const struct {
        const char* step;
        const char* current;
        std::function<void()> act;
        const char* caption;
        std::string where;
    } steps[] = {
        {"立卷 at the root", "", [&] { newDossier("戊", "S-5"); }, "所有", ""},
        {"立卷 in a type", "B", [&] { newDossier("己", "S-6"); }, "B", " where dotype = 'B'"},
        {"a dossier of the type dragged onto another", "B", [&] { dropOn("A", "乙"); }, "B", " where dotype = 'B'"},
        {"a dossier dragged from the root", "", [&] { dropOn("B", "丁"); }, "所有", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (frm_->CurrentTypePath() != step.current) click(QString::fromUtf8(step.current));
        step.act();
        EXPECT_EQ(frm_->StatusPanel(1)->text(), QStringLiteral("当前节点：") + stored(step.caption, step.where));
        EXPECT_EQ(node("A")->Text(), stored("A", " where dotype = 'A'"));
        EXPECT_EQ(node("B")->Text(), stored("B", " where dotype = 'B'"));
        EXPECT_EQ(node("")->Text(), stored("所有", ""));
    }
    EXPECT_EQ(toolAnswer("select count(*) from do_dossier_catalog"), "6");
    EXPECT_EQ(toolAnswer("select dotype from do_dossier_catalog where fnumber = 'S-4'"), "B");
    EXPECT_TRUE(shown().empty()) << shown().front().text;
}

}  // namespace
