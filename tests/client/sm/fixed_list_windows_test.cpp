// The windows with an edit over a fixed dictionary list, on a database just made by orvex-initdb,
// on SQLite in this process and on PostgreSQL through orvex-host: the glossary window proposes
// its selection mark, accepts it and stores it; a mark its caller fixes is fixed whatever the
// dictionary holds; the dictionary window offers the default flags.
#include <cstdio>
#include <memory>

#include <QKeyEvent>
#include <QPushButton>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovdbcombobox.h"
#include "client/controls/ovedit.h"
#include "client/desktop/desktop.h"
#include "client/forms/ufo_glossary.h"
#include "client/sm/sm_datadic_desc_mtn_frm.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "tests/client/windows/window_fixture.h"
#include "tests/client/sm/value_window_controls.h"

using orvex::Variant;

namespace {

// Fixture for the fixed-list tests. Each test runs once per backend against a server whose
// database is freshly made by orvex-initdb. SetUp skips the test when startServer fails; the skip
// message ties that failure to ORVEX_TEST_PG being unset.
class FixedListWindows : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam(), Database::FreshFromInitdb)) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }

    // Sends the key to whichever widget holds the focus right now, not to a named one, so a test
    // can check where the focus went. The ASSERT ends the helper early when no widget has focus.
    static void pressAndRelease(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
    }
    // Collects the combo's item texts in index order; callers sort them when only the set of items
    // matters.
    static QStringList items(const TOvMemoryEdit& edit) {
        QStringList texts;
        for (int i = 0; i < edit.count(); ++i) texts << edit.itemText(i);
        return texts;
    }
};

// whenModal registers a callback that drives the glossary window once it is shown modally, as the
// new-item button would show it. The callback creates an entry and closes the window.
// PickGlossaryItem then returns that entry's name, and ran proves the callback actually ran.
TEST_P(FixedListWindows, TheGlossaryWindowStoresTheSelectionMarkItProposes) {
    std::string picked;
    bool ran = false;
    // As the glossary edit's new-item button opens it.
    whenModal<Tfrm_sm_glossary_desc_mtn>([&](Tfrm_sm_glossary_desc_mtn* w) {
        QStringList offered = items(*w->edt_selected);
        // Sorting makes the check depend only on which marks are offered, not on the order the
        // dictionary lists them.
        offered.sort();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("未选中"), QStringLiteral("选中")}));
        nameEdit(*w)->setFocus(Qt::TabFocusReason);
        type(nameEdit(*w), QStringLiteral("围棋"));
        // Moving the focus into the still empty mark edit is what makes it propose 未选中. The Tab
        // that follows checks that the proposal counts as a list member: no hint is shown and the
        // focus leaves the edit.
        w->edt_selected->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(w->edt_selected->currentText(), QStringLiteral("未选中")) << "entering the empty edit proposes the mark";
        pressAndRelease(Qt::Key_Tab);
        EXPECT_FALSE(w->edt_selected->HintShowing()) << "the proposed mark is one of the list";
        EXPECT_NE(QApplication::focusWidget(), w->edt_selected) << "the edit lets the focus go";
        valueButton(*w, "btn_insert")->click();
        // The new entry plus the empty new-value row below it.
        ASSERT_EQ(w->Rows()->rowCount(), 2);
        EXPECT_EQ(w->Rows()->Text(0, "selected"), QStringLiteral("未选中"));
        shootIfAsked(*w, "glossary_fresh_database_" + BackendTestName({GetParam(), 0}));
        valueButton(*w, "btn_exit")->click();
        ran = true;
    });
    // Returns only after the modal window has closed through btn_exit inside the callback.
    ASSERT_TRUE(PickGlossaryItem(nullptr, global(), "爱好维护", "爱好", picked));
    EXPECT_TRUE(ran);
    EXPECT_EQ(picked, "围棋");
    EXPECT_EQ(toolAnswer("select selected from sm_glossary_desc where glossarytype='爱好' and name='围棋'"), "未选中");
}

// The second case deletes every 选中标志 value first. The mark 选中 fixed by the call parameters must
// still be shown, stay disabled and be stored, with or without dictionary values.
TEST_P(FixedListWindows, AMarkTheCallerFixesIsFixedWhateverTheDictionaryHolds) {
    const struct {
        const char* what;
        bool emptied;
    } cases[] = {{"the values orvex-initdb gave", false}, {"the dictionary emptied", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.emptied) run("delete from sm_datadic_desc where datadictype='选中标志'");
        TCallPgmFrm launcher(nullptr, "Tfrm_sm_glossary_desc_mtn");
        auto* w = qobject_cast<Tfrm_sm_glossary_desc_mtn*>(launcher.Window());
        ASSERT_NE(w, nullptr);
        TOvParameters call;
        call.SetParam("glossarytype", Variant("性格"));
        call.SetParam("selected", Variant("选中"));
        w->SetGlobalParamstr(global());
        w->SetCallParamstr(call.GetData());
        ASSERT_TRUE(w->InitForm());
        w->show();
        QApplication::processEvents();
        // A mark fixed by the caller cannot be edited.
        EXPECT_FALSE(w->edt_selected->isEnabled());
        EXPECT_EQ(w->edt_selected->currentText(), QStringLiteral("选中"));
        // The counter gives each case its own name, so the second insert is not refused as a
        // duplicate and the query matches exactly one row.
        const std::string name = "开朗" + std::to_string(++n);
        nameEdit(*w)->SetValue(Variant(name));
        valueButton(*w, "btn_insert")->click();
        EXPECT_EQ(w->edt_selected->currentText(), QStringLiteral("选中")) << "kept after the insert";
        EXPECT_EQ(toolAnswer("select selected from sm_glossary_desc where name='" + name + "'"), "选中");
    }
}

// The selection mark is a closed list: a text outside it is refused at every click on 增加 or 修改,
// as at every attempt to leave the edit; the text stays and nothing is stored until the user
// changes it.
TEST_P(FixedListWindows, TheGlossaryWindowRefusesAMarkOutsideItsListAtEveryAddAndChange) {
    // One seeded entry, so stored() reads "1:稳重:选中" for as long as nothing is written. That text
    // is the row count, the smallest name and the smallest mark, joined with ':'.
    run("insert into sm_glossary_desc(glossarytype, name, selected) values('性格', '稳重', '选中')");
    TCallPgmFrm launcher(nullptr, "Tfrm_sm_glossary_desc_mtn");
    auto* w = qobject_cast<Tfrm_sm_glossary_desc_mtn*>(launcher.Window());
    ASSERT_NE(w, nullptr);
    TOvParameters call;
    call.SetParam("glossarytype", Variant("性格"));
    w->SetGlobalParamstr(global());
    w->SetCallParamstr(call.GetData());
    ASSERT_TRUE(w->InitForm());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const auto stored = [&] {
        return toolAnswer("select count(*) || ':' || min(name) || ':' || min(selected) from sm_glossary_desc");
    };
    for (const char* button : {"btn_insert", "btn_update"}) {
        SCOPED_TRACE(button);
        const bool adding = std::string(button) == "btn_insert";
        // Row 1 is the new-value row under the single entry, used for 增加; row 0 is the seeded
        // entry, used for 修改.
        w->SelectRow(adding ? 1 : 0);
        if (adding) {
            nameEdit(*w)->setFocus(Qt::MouseFocusReason);
            type(nameEdit(*w), QStringLiteral("开朗"));
        }
        w->edt_selected->setFocus(Qt::MouseFocusReason);
        // Selecting everything first makes the typing replace the shown mark instead of appending
        // to it.
        w->edt_selected->lineEdit()->selectAll();
        type(w->edt_selected->lineEdit(), QStringLiteral("abc"));
        // A second click checks that the refusal repeats: the hint shows again, the typed text
        // stays and nothing is written.
        for (int click = 1; click <= 2; ++click) {
            SCOPED_TRACE("click " + std::to_string(click));
            QTest::mouseClick(valueButton(*w, button), Qt::LeftButton);
            EXPECT_TRUE(w->edt_selected->HintShowing());
            EXPECT_EQ(w->edt_selected->currentText(), QStringLiteral("abc"));
            EXPECT_EQ(stored(), "1:稳重:选中");
        }
    }
    w->close();
}

// An entry stored with a mark outside the list (部分选中, older data): changing only its name with 修改
// stores the new name and keeps the mark, without a hint; 增加 from that row, which would store
// the mark for a new entry, refuses it until the user changes it.
TEST_P(FixedListWindows, TheGlossaryWindowKeepsAnUntouchedMarkOutsideItsListAndJudgesItForANewEntry) {
    // 部分选中 is not one of the list's marks, so the entry starts out holding a mark the edit would
    // refuse if typed.
    run("insert into sm_glossary_desc(glossarytype, name, selected) values('性格', '稳重', '部分选中')");
    TCallPgmFrm launcher(nullptr, "Tfrm_sm_glossary_desc_mtn");
    auto* w = qobject_cast<Tfrm_sm_glossary_desc_mtn*>(launcher.Window());
    ASSERT_NE(w, nullptr);
    TOvParameters call;
    call.SetParam("glossarytype", Variant("性格"));
    w->SetGlobalParamstr(global());
    w->SetCallParamstr(call.GetData());
    ASSERT_TRUE(w->InitForm());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const auto stored = [&] {
        return toolAnswer("select count(*) || ':' || min(name) || ':' || min(selected) from sm_glossary_desc");
    };
    const struct {
        const char* button;
        const char* name;
        bool refused;
        const char* stored;
    } cases[] = {
        {"btn_update", "沉稳", false, "1:沉稳:部分选中"},
        {"btn_insert", "开朗", true, "1:沉稳:部分选中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Every case starts from row 0; after the 修改 case that row holds 沉稳. Ctrl+A selects the
        // old name so the typing replaces it.
        w->SelectRow(0);
        ASSERT_EQ(w->edt_selected->currentText(), QStringLiteral("部分选中"));
        nameEdit(*w)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(nameEdit(*w), Qt::Key_A, Qt::ControlModifier);
        type(nameEdit(*w), QString::fromUtf8(c.name));
        QTest::mouseClick(valueButton(*w, c.button), Qt::LeftButton);
        // Only 增加 shows the hint. Its expected stored text equals the one after 修改, so the refused
        // insert wrote nothing.
        EXPECT_EQ(w->edt_selected->HintShowing(), c.refused);
        EXPECT_EQ(stored(), c.stored);
    }
    w->close();
}

// The desktop opens the dictionary window by its form name, as a user's menu would. The
// default-flag combo's display texts are sorted so that only which two are offered matters.
TEST_P(FixedListWindows, TheDictionaryWindowOffersTheDefaultFlags) {
    Tfrm_DeskTop desktop(loggedIn());
    desktop.show();
    desktop.OpenProgramWindow("数据字典说明维护", "frm_sm_datadic_desc_mtn");
    QApplication::processEvents();
    auto* w = desktop.findChild<Tfrm_sm_datadic_desc_mtn*>();
    ASSERT_NE(w, nullptr);
    QStringList offered;
    for (int i = 0; i < w->edt_defflag->_Items().Count(); ++i) offered << w->edt_defflag->_Items().Item(i).display;
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("缺省-缺省"), QStringLiteral("非缺省-非缺省")}));
}

// Runs every test once on SQLite in this process and once on PostgreSQL through orvex-host, with
// BackendTestName naming each instance.
INSTANTIATE_TEST_SUITE_P(Backends, FixedListWindows, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace
