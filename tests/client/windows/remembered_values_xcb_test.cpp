// A field with remembered values (a dictionary's list) on a real X server: entered empty, by a
// click or by Tab, it suggests the list's most used value selected, so that what the user types,
// pastes with Ctrl+V or with the middle button replaces it; left alone it stays empty, and only
// a suggestion the user takes (End) is stored. The shipped windows' add dialogs (通讯录, 用户权限),
// a declared window's (the price list's 单位) and the dossier window's lending and merge dialogs, on SQLite in this process and on PostgreSQL
// through orvex-host, driven by the X server's own keys and clicks (xdotool); the rows and the
// dictionary read back by the database's own client. Runs under xvfb-run with
// QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "client/controls/ovcombobox.h"
#include "client/do/do_dossier_dialogs.h"
#include "client/do/do_interior_dialogs.h"
#include "client/windows/maintenance_dialog.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/windows/x_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

enum class Entry { Click, Tab };
enum class Input { Typed, CtrlV, MiddleButton, Untouched, TakenWithEnd };

struct EntryCase {
    const char* what;
    Entry entry;
    Input input;
    const char* stored;  // the column as stored afterwards
};

// Every case enters the empty field while the list's most used value is Mr.
const EntryCase kCases[] = {
    {"a click, Dr typed", Entry::Click, Input::Typed, "Dr"},
    {"Tab, Dr typed", Entry::Tab, Input::Typed, "Dr"},
    {"a click, Dr pasted with Ctrl+V", Entry::Click, Input::CtrlV, "Dr"},
    {"Tab, Dr pasted with the middle button", Entry::Tab, Input::MiddleButton, "Dr"},
    {"a click, nothing typed", Entry::Click, Input::Untouched, ""},
    {"Tab, nothing typed", Entry::Tab, Input::Untouched, ""},
    {"a click, End pressed on the suggestion", Entry::Click, Input::TakenWithEnd, "Mr"},
};

// A window's add dialog with a field of remembered values: the field, the field before it in tab
// order, and the required fields given the case's row key.
struct WindowCase {
    const char* className;
    const char* table;
    const char* keyColumn;
    std::vector<const char*> required;
    const char* column;
    const char* before;
    const char* dictionary;
};

const WindowCase kWindows[] = {
    {"Tfrm_sm_partaker_mtn", "sm_partaker", "name", {"name"}, "symbol", "code", "称谓"},
    {"Tfrm_sm_opr_mtn", "sm_opr", "code", {"code", "name"}, "dept", "duty", "部门"},
    {"Tfrm_tst_price_mtn", "tst_price", "code", {"code"}, "unit", "price", "计量单位"},
};

void click(QWidget* widget) { xClick(widget); }
void keys(const std::vector<std::string>& arguments) { xKeys(arguments); }
void typeText(const std::string& text) { xType(text); }

// Enters the field as the case says and gives it the case's input, with the X server's events.
void enterAndGive(const EntryCase& c, QWidget* before, TOvMemoryEdit* field, const std::string& picture = {}) {
    if (c.entry == Entry::Click) {
        click(field->lineEdit());
    } else {
        click(before);
        keys({"Tab"});
    }
    ASSERT_TRUE(field->hasFocus()) << "the field has the focus";
    ASSERT_EQ(field->currentText(), QStringLiteral("Mr")) << "the most used value is suggested";
    ASSERT_EQ(field->lineEdit()->selectedText(), QStringLiteral("Mr")) << "selected, so typing replaces it";
    if (!picture.empty()) screenPicture(picture);
    switch (c.input) {
        case Input::Typed: typeText("Dr"); break;
        case Input::CtrlV:
            QGuiApplication::clipboard()->setText(QStringLiteral("Dr"));
            keys({"ctrl+v"});
            break;
        case Input::MiddleButton: {
            QGuiApplication::clipboard()->setText(QStringLiteral("Dr"), QClipboard::Selection);
            const QPoint at = field->lineEdit()->mapToGlobal(field->lineEdit()->rect().center());
            ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "2"}));
            QTest::qWait(250);
            break;
        }
        case Input::Untouched: break;
        case Input::TakenWithEnd: keys({"End"}); break;
    }
}

class XRememberedValues : public XWindowTest {
protected:
    // An open list whose most used value is Mr.
    void rememberMr(const char* dictionary) {
        const std::string type(dictionary);
        run("insert into sm_datadic(name, canNew) values('" + type + "', '是')");
        run("insert into sm_datadic_desc(orderno, datadictype, name) values(7, '" + type + "', 'Mr')");
        run("insert into sm_datadic_desc(orderno, datadictype, name) values(1, '" + type + "', 'Ms')");
    }
    std::string dictionary(const char* type) const {
        std::string values;
        for (const char* name : {"Mr", "Ms", "Dr"}) {
            const std::string count = toolAnswer("select count(*) from sm_datadic_desc where datadictype = '" +
                                                 std::string(type) + "' and name = '" + name + "'");
            values += std::string(name) + "=" + count + " ";
        }
        return values + "all=" + toolAnswer("select count(*) from sm_datadic_desc where datadictype = '" +
                                            std::string(type) + "'");
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, XRememberedValues, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(XRememberedValues, AnAddDialogsFieldStoresOnlyWhatTheUserTypedPastedOrTook) {
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.className);
        rememberMr(w.dictionary);
        TMaintenanceWindow* window = open(w.className);
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(bringUp(window));
        int row = 0;
        int dr = 0;
        for (const EntryCase& c : kCases) {
            SCOPED_TRACE(c.what);
            const std::string key = "K" + std::to_string(++row);
            dr += std::string(c.stored) == "Dr";
            clickRow(dataRows());
            QString shown;
            whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                for (const char* required : w.required) {
                    click(dialog->Edit(required)->control());
                    typeText(key);
                }
                auto* field = qobject_cast<TOvMemoryEdit*>(dialog->Edit(w.column)->control());
                ASSERT_NE(field, nullptr);
                enterAndGive(c, dialog->Edit(w.before)->control(), field,
                             row == 1 && w.table == std::string("sm_partaker") ? "suggestion_selected_on_entry" : "");
                if (c.entry == Entry::Tab && c.input == Input::Untouched) keys({"Tab"});
                click(dialog->OkButton());
                shown = field->currentText();
                click(dialog->CancelButton());
                if (dialog->isVisible()) dialog->CancelButton()->click();
            });
            QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
            EXPECT_EQ(toolAnswer("select '[' || " + std::string(w.column) + " || ']' from " + w.table + " where " +
                                 w.keyColumn + " = '" + key + "'"),
                      "[" + std::string(c.stored) + "]");
        }
        // Only the values the user gave joined or counted: Mr once (taken), Dr for each typed or
        // pasted, nothing joined to Mr.
        EXPECT_EQ(dictionary(w.dictionary), "Mr=1 Ms=1 Dr=1 all=3");
        EXPECT_EQ(toolAnswer("select orderno from sm_datadic_desc where datadictype = '" + std::string(w.dictionary) +
                             "' and name = 'Mr'"),
                  "8");
        EXPECT_EQ(toolAnswer("select orderno from sm_datadic_desc where datadictype = '" + std::string(w.dictionary) +
                             "' and name = 'Dr'"),
                  std::to_string(dr - 1));
    }
}

// The dossier window's lending dialog (借阅, also 转移's) and merge dialog (合并) on the X server:
// their dictionary fields (借阅人员, 案卷分类) take what the user types over the suggestion.
TEST_P(XRememberedValues, TheDossierDialogsFieldsTakeWhatIsTypedOverTheSuggestion) {
    rememberMr("借阅人员");
    rememberMr("案卷分类");
    const struct {
        const char* what;
        std::function<std::unique_ptr<TPlacedDialog>()> make;
        const char* column;
        const char* before;
    } dialogs[] = {
        {"借阅", [] { return std::make_unique<Tfrm_do_interior_his_outreg>(); }, "fjperson", "fjdate"},
        {"合并", [] { return std::make_unique<Tfrm_do_dossier_catalog_coali>(); }, "dotype", "fnumber"},
    };
    for (const auto& d : dialogs) {
        for (const EntryCase& c : {kCases[0], kCases[3], kCases[5]}) {
            SCOPED_TRACE(std::string(d.what) + ": " + c.what);
            std::unique_ptr<TPlacedDialog> dialog = d.make();
            dialog->SetGlobalParamstr(global());
            dialog->FillValueLists();
            dialog->move(0, 0);
            dialog->show();
            dialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
            auto* field = qobject_cast<TOvMemoryEdit*>(dialog->Edit(d.column)->control());
            ASSERT_NE(field, nullptr);
            ASSERT_NO_FATAL_FAILURE(enterAndGive(c, dialog->Edit(d.before)->control(), field));
            // Leaving the field: a click into the dialog's first field.
            click(dialog->Edits().front().control());
            EXPECT_EQ(dialog->Edit(d.column)->value().isEmpty() ? std::string() : dialog->Edit(d.column)->value().toText(),
                      c.stored);
            EXPECT_EQ(field->currentText().toStdString(), c.stored);
        }
    }
}

}  // namespace
