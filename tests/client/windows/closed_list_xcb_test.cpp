// A closed list's refusal on a real X server: the address book's 称谓 (its dictionary row closes the
// list) in the edit and add dialogs, on SQLite in this process and on PostgreSQL through
// orvex-host, driven by the X server's own key and mouse events (xdotool, through XTest). A text
// outside the list is refused the same way however the user goes on (Tab, a click into another
// field, 确认 clicked once or again): the hint shows, the text and the focus stay, the dialog stays
// open and nothing is stored; the field is empty only when the user empties it. A stored value
// outside the list that the user leaves alone never blocks a save of its row, and a text differing
// from a listed value in letter case only (typed, pasted with Ctrl+V or the middle button,
// imported) is stored as listed. What the database holds is read by its own client (sqlite3,
// psql). The program runs under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <string>
#include <vector>

#include <QClipboard>
#include <QProcess>
#include <QScreen>
#include <QToolButton>

#include "client/controls/ovcombobox.h"
#include "client/grid/dbimport.h"
#include "client/windows/maintenance_dialog.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/windows/x_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

// What the user does after typing a text outside the list.
enum class Step { Tab, ClickTelephone, ClickOk };

struct GoingOn {
    const char* what;
    std::vector<Step> steps;
};

const GoingOn kGoingOn[] = {
    {"Tab, then 确认", {Step::Tab, Step::ClickOk}},
    {"a click into 电话, then 确认", {Step::ClickTelephone, Step::ClickOk}},
    {"确认 clicked, then 确认 again", {Step::ClickOk, Step::ClickOk}},
    {"Tab, a click into 电话, and 确认 three times", {Step::Tab, Step::ClickTelephone, Step::ClickOk, Step::ClickOk, Step::ClickOk}},
};

void click(QWidget* widget) { xClick(widget); }
void keys(const std::vector<std::string>& arguments) { xKeys(arguments); }
void typeText(const std::string& text) { xType(text); }

class XClosedList : public XWindowTest {
protected:
    void SetUp() override {
        XWindowTest::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_datadic(name, canNew) values('称谓', '')");
        run("insert into sm_datadic_desc(orderno, datadictype, name) values(5, '称谓', '先生')");
        run("insert into sm_datadic_desc(orderno, datadictype, name) values(2, '称谓', '女士')");
        TOvParameters bag;
        bag.SetData(global());
        run("insert into sm_partaker(name, symbol, tel, creator) values('联系人', '先生', '111', :creator)",
            {{"creator", bag.GetParam("Opr")}});
    }

    // The address book shown at the screen's top left, as the desktop's only window.
    void openAddressBook() {
        TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(bringUp(window));
    }

    // The state a refusal leaves, checked after each step of the user's.
    static void expectRefused(TMaintenanceDialog* dialog, TOvMemoryEdit* symbol, const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        EXPECT_EQ(symbol->currentText(), QStringLiteral("abc")) << "the text typed stays";
        EXPECT_TRUE(symbol->HintShowing()) << "the hint shows";
        EXPECT_EQ(symbol->RefusalHint() ? symbol->RefusalHint()->text().toStdString() : std::string(),
                  "列表中没有该值，请重新输入或选择");
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == symbol || focus == symbol->lineEdit()) << "the focus stays in 称谓";
    }

    // Opens the dialog of the button over the contact (修改) or the empty row (增加), types abc into
    // 称谓 with the X server's keys and goes on as the case says; then the user either leaves with
    // 退出 or, emptying, clears the field and clicks 确认 (then 退出 for a dialog that stays open).
    void refuseAndLeave(const char* buttonName, const GoingOn& going, bool emptyAtTheEnd,
                        const std::string& picture = {}) {
        const bool adding = std::string(buttonName) == "btn_insert";
        if (adding) clickRow(dataRows());
        else clickRow(0);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            if (adding) {
                click(dialog->Edit("name")->control());
                typeText("Zhao");
            }
            auto* symbol = qobject_cast<TOvMemoryEdit*>(dialog->Edit("symbol")->control());
            ASSERT_NE(symbol, nullptr);
            click(symbol->lineEdit());
            keys({"ctrl+a"});
            typeText("abc");
            ASSERT_EQ(symbol->currentText(), QStringLiteral("abc"));
            for (std::size_t i = 0; i < going.steps.size(); ++i) {
                switch (going.steps[i]) {
                    case Step::Tab: keys({"Tab"}); break;
                    case Step::ClickTelephone: click(dialog->Edit("tel")->control()); break;
                    case Step::ClickOk: click(dialog->OkButton()); break;
                }
                expectRefused(dialog, symbol, ("after step " + std::to_string(i + 1)).c_str());
                if (!dialog->isVisible()) return;
            }
            if (!picture.empty()) screenPicture(picture);
            if (emptyAtTheEnd) {
                click(symbol->lineEdit());
                keys({"ctrl+a", "BackSpace"});
                click(dialog->OkButton());
            }
            if (dialog->isVisible()) click(dialog->CancelButton());
            EXPECT_FALSE(dialog->isVisible()) << "退出 closes the dialog";
            if (dialog->isVisible()) dialog->CancelButton()->click();
            EXPECT_FALSE(symbol->HintShowing()) << "the hint goes with the dialog";
        });
        QTest::mouseClick(button(buttonName), Qt::LeftButton);
    }

};

INSTANTIATE_TEST_SUITE_P(Backends, XClosedList, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(XClosedList, InTheEditDialogEveryOkRefusesATextOutsideTheListAndTheStoredValueStays) {
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    for (const GoingOn& going : kGoingOn) {
        SCOPED_TRACE(going.what);
        refuseAndLeave("btn_update", going, false,
                       &going == &kGoingOn[std::size(kGoingOn) - 1] ? "closed_list_refused_at_every_ok" : "");
        EXPECT_EQ(toolAnswer("select symbol from sm_partaker where name = '联系人'"), "先生");
    }
    // Emptied by the user, the field is stored empty.
    refuseAndLeave("btn_update", kGoingOn[2], true);
    EXPECT_EQ(toolAnswer("select '[' || symbol || ']' from sm_partaker where name = '联系人'"), "[]");
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '称谓'"), "2");
}

TEST_P(XClosedList, InTheAddDialogEveryOkRefusesATextOutsideTheListAndNoRowIsStored) {
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    for (const GoingOn& going : kGoingOn) {
        SCOPED_TRACE(going.what);
        refuseAndLeave("btn_insert", going, false);
        EXPECT_EQ(toolAnswer("select count(*) from sm_partaker"), "1");
    }
    // Emptied by the user, the contact is stored without a 称谓.
    refuseAndLeave("btn_insert", kGoingOn[0], true);
    EXPECT_EQ(toolAnswer("select '[' || symbol || ']' from sm_partaker where name = 'Zhao'"), "[]");
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '称谓'"), "2");
}

// Blanks typed over a closed list's value (spaces, a full-width space) are refused like any text
// the list lacks, in 修改 and in 增加: after Tab the field shows the blanks under the hint, never
// the list's most used value, and 确认 saves nothing; the stored value stays. Then the user
// empties the field and the row is saved without a value.
TEST_P(XClosedList, BlanksInAClosedListAreRefusedAndNeverBecomeAListedValue) {
    run("update sm_partaker set symbol = '女士' where name = '联系人'");
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    const struct {
        const char* what;
        const char* button;
        const char* typed;  // after Ctrl+A
        bool pasted;        // with Ctrl+V, as a full-width space arrives from another program
    } cases[] = {
        {"修改, two spaces typed", "btn_update", "  ", false},
        {"修改, a full-width space pasted", "btn_update", "\u3000", true},
        {"增加, two spaces typed", "btn_insert", "  ", false},
        {"增加, a space and a full-width space pasted", "btn_insert", " \u3000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool adding = std::string(c.button) == "btn_insert";
        clickRow(adding ? dataRows() : 0);
        QString afterTab, afterOk;
        bool hinted = false, open = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            if (adding) {
                click(dialog->Edit("name")->control());
                typeText("Blank");
            }
            auto* symbol = qobject_cast<TOvMemoryEdit*>(dialog->Edit("symbol")->control());
            ASSERT_NE(symbol, nullptr);
            click(symbol->lineEdit());
            keys({"ctrl+a"});
            if (c.pasted) {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.typed));
                keys({"ctrl+v"});
            } else {
                typeText(c.typed);
            }
            keys({"Tab"});
            afterTab = symbol->currentText();
            hinted = symbol->HintShowing();
            if (&c == &cases[0]) screenPicture("closed_list_blanks_refused");
            click(dialog->OkButton());
            afterOk = symbol->currentText();
            open = dialog->isVisible();
            click(dialog->CancelButton());
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        const QString blanks = QString::fromUtf8(c.typed);
        EXPECT_EQ(afterTab, blanks) << "the blanks stay, never a listed value";
        EXPECT_TRUE(hinted) << "refused with the hint";
        EXPECT_EQ(afterOk, blanks);
        EXPECT_TRUE(open) << "确认 is refused too";
        EXPECT_EQ(toolAnswer("select symbol from sm_partaker where name = '联系人'"), "女士");
        EXPECT_EQ(toolAnswer("select count(*) from sm_partaker"), "1");
    }
    EXPECT_EQ(toolAnswer("select orderno from sm_datadic_desc where datadictype = '称谓' and name = '先生'"), "5");
}

// A contact whose 称谓 is Dr (older data, outside the list): the user goes through 称谓 with Tab,
// types a new telephone and clicks 确认. No hint shows, the telephone is stored and Dr stays.
TEST_P(XClosedList, AnUntouchedTitleOutsideTheListNeverBlocksASaveOfItsRow) {
    run("update sm_partaker set symbol = 'Dr' where name = '联系人'");
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    clickRow(0);
    bool hinted = false, closed = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* symbol = qobject_cast<TOvMemoryEdit*>(dialog->Edit("symbol")->control());
        ASSERT_NE(symbol, nullptr);
        ASSERT_EQ(symbol->currentText(), QStringLiteral("Dr"));
        click(symbol->lineEdit());
        keys({"Tab"});
        hinted = symbol->HintShowing();
        click(dialog->Edit("tel")->control());
        keys({"ctrl+a"});
        typeText("5550123");
        screenPicture("untouched_title_kept_at_save");
        click(dialog->OkButton());
        hinted = hinted || symbol->HintShowing();
        closed = !dialog->isVisible();
        if (!closed) click(dialog->CancelButton());
        if (dialog->isVisible()) dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    EXPECT_FALSE(hinted) << "no hint under a field the user did not touch";
    EXPECT_TRUE(closed) << "the save went through";
    EXPECT_EQ(toolAnswer("select symbol || ':' || tel from sm_partaker where name = '联系人'"), "Dr:5550123");
    screenPicture("untouched_title_kept_after_save");
}

// New contacts whose 称谓 the user gives in another letter case than the list's (Mr, Ms): typed,
// pasted with Ctrl+V, pasted from the X selection with the middle button; each is stored as listed
// and the list gains nothing.
TEST_P(XClosedList, ATitleDifferingFromAListedOneInLetterCaseOnlyIsStoredAsListed) {
    run("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', 'Mr')");
    run("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', 'Ms')");
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    enum class Route { Typed, CtrlV, MiddleButton };
    const struct {
        const char* name;
        Route route;
        const char* text;
        const char* stored;
    } cases[] = {
        {"Zhao", Route::Typed, "MS", "Ms"},
        {"Qian", Route::CtrlV, "mr", "Mr"},
        {"Sun", Route::MiddleButton, "MS", "Ms"},
        {"Li", Route::MiddleButton, "mr", "Mr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(dataRows());
        bool hinted = true;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            click(dialog->Edit("name")->control());
            typeText(c.name);
            auto* symbol = qobject_cast<TOvMemoryEdit*>(dialog->Edit("symbol")->control());
            ASSERT_NE(symbol, nullptr);
            click(symbol->lineEdit());
            keys({"ctrl+a", "BackSpace"});
            const QString text = QString::fromUtf8(c.text);
            switch (c.route) {
                case Route::Typed: typeText(c.text); break;
                case Route::CtrlV:
                    QGuiApplication::clipboard()->setText(text);
                    keys({"ctrl+v"});
                    break;
                case Route::MiddleButton: {
                    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
                    const QPoint at = symbol->lineEdit()->mapToGlobal(symbol->lineEdit()->rect().center());
                    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()),
                                         "click", "2"}));
                    QTest::qWait(250);
                    break;
                }
            }
            EXPECT_EQ(symbol->currentText().compare(text, Qt::CaseInsensitive), 0) << "the text arrived";
            click(dialog->OkButton());
            hinted = symbol->HintShowing();
            // The add dialog stays open for the next contact.
            click(dialog->CancelButton());
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
        EXPECT_FALSE(hinted);
        EXPECT_EQ(toolAnswer("select symbol from sm_partaker where name = '" + std::string(c.name) + "'"), c.stored);
    }
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '称谓'"), "4");
}

// A workbook (made by openpyxl) whose second contact's 称谓 is ms, opened and imported with the X
// server's clicks on 打开 and 导入: the contact is stored as Ms.
TEST_P(XClosedList, AnImportedTitleDifferingFromAListedOneInLetterCaseOnlyIsStoredAsListed) {
    run("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', 'Ms')");
    const auto workbook = folder() / "contacts.xlsx";
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral(ORVEX_MAKE_CONTACTS_WORKBOOK), QString::fromStdString(workbook.string()),
                                 QString(), QStringLiteral("ms")}),
              0);
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    whenModal<TfrmImport>([&](TfrmImport* form) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        recorder->answerText(workbook.string());
        click(form->findChild<QToolButton*>(QStringLiteral("btnOpen")));
        ASSERT_EQ(form->grdimport()->_RowCount(), 2);
        click(form->findChild<QToolButton*>(QStringLiteral("btn_insert")));
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    ASSERT_FALSE(shownTexts().empty());
    EXPECT_EQ(shownTexts().back(), "数据导入完毕");
    EXPECT_EQ(toolAnswer("select symbol from sm_partaker where name = '孙八'"), "Ms");
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '称谓'"), "3");
}

}  // namespace
