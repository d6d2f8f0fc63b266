// A field with remembered values (a dictionary's list) on a real X server: entered empty, by a
// click or by Tab, it suggests the list's most used value selected, so that what the user types,
// pastes with Ctrl+V or with the middle button replaces it; left alone it stays empty, and only
// a suggestion the user takes (End) is stored. The shipped windows' add dialogs (通讯录, 用户权限),
// a declared window's (the price list's 单位) and the dossier window's lending and merge dialogs, on SQLite in this process and on PostgreSQL
// through orvex-host, driven by the X server's own keys and clicks (xdotool); the rows and the
// dictionary read back by the database's own client. Runs under xvfb-run with
// QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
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

// One step of what the user does in the field: characters typed, keys pressed (xdotool's names),
// a second click in the text, or a drag across it.
struct Step {
    enum Kind { Type, Keys, Click, Drag } kind;
    std::string text;
};

// A case of listed values where one begins another (Mr/Mrs, 经理/经理助理, 张三/张三丰): the field
// entered by a click (its most used value, the shorter one, suggested), then the steps; the
// column as stored after 确认.
struct PrefixCase {
    const char* what;
    const char* column;
    std::vector<Step> steps;
    const char* stored;
};

const PrefixCase kPrefixCases[] = {
    {"Mr typed whole", "symbol", {{Step::Type, "Mr"}}, "Mr"},
    {"Mrs typed whole", "symbol", {{Step::Type, "Mrs"}}, "Mrs"},
    {"M typed: the offered r is not stored", "symbol", {{Step::Type, "M"}}, "M"},
    {"M typed, End takes the offer", "symbol", {{Step::Type, "M"}, {Step::Keys, "End"}}, "Mr"},
    {"M typed, Right takes the offer", "symbol", {{Step::Type, "M"}, {Step::Keys, "Right"}}, "Mr"},
    {"Mr typed, End takes the offered s", "symbol", {{Step::Type, "Mr"}, {Step::Keys, "End"}}, "Mrs"},
    {"M typed, Shift+Left: the offer withdrawn", "symbol", {{Step::Type, "M"}, {Step::Keys, "shift+Left"}}, "M"},
    {"M typed, Home, x typed", "symbol", {{Step::Type, "M"}, {Step::Keys, "Home"}, {Step::Type, "x"}}, "xMr"},
    {"End on the suggestion", "symbol", {{Step::Keys, "End"}}, "Mr"},
    {"Home on the suggestion", "symbol", {{Step::Keys, "Home"}}, "Mr"},
    {"Left on the suggestion", "symbol", {{Step::Keys, "Left"}}, "Mr"},
    {"Right on the suggestion", "symbol", {{Step::Keys, "Right"}}, "Mr"},
    {"a second click, Dr typed", "symbol", {{Step::Click, ""}, {Step::Type, "Dr"}}, "Dr"},
    {"a second click, nothing typed", "symbol", {{Step::Click, ""}}, ""},
    {"a drag across it, Dr typed", "symbol", {{Step::Drag, ""}, {Step::Type, "Dr"}}, "Dr"},
    {"Shift+Left, Dr typed", "symbol", {{Step::Keys, "shift+Left"}, {Step::Type, "Dr"}}, "Dr"},
    {"Shift+Home, Dr typed", "symbol", {{Step::Keys, "shift+Home"}, {Step::Type, "Dr"}}, "Dr"},
    {"经理 typed whole", "duty", {{Step::Type, "经理"}}, "经理"},
    {"经理助理 typed whole", "duty", {{Step::Type, "经理助理"}}, "经理助理"},
    {"经 typed", "duty", {{Step::Type, "经"}}, "经"},
    {"经 typed, End takes the offer", "duty", {{Step::Type, "经"}, {Step::Keys, "End"}}, "经理"},
    {"经理 typed, a click in it, 人 typed", "duty", {{Step::Type, "经理"}, {Step::Click, ""}, {Step::Type, "人"}}, "经理人"},
    {"张三 typed whole", "relatype", {{Step::Type, "张三"}}, "张三"},
    {"张三丰 typed whole", "relatype", {{Step::Type, "张三丰"}}, "张三丰"},
    {"张 typed", "relatype", {{Step::Type, "张"}}, "张"},
    {"End on the suggested 张三", "relatype", {{Step::Keys, "End"}}, "张三"},
};

// Latin text typed with the X server's keys; Chinese as an input method gives it, one committed
// character after another.
void typeOrCommit(const std::string& text) {
    const QString characters = QString::fromStdString(text);
    bool latin = true;
    for (const QChar c : characters) latin = latin && c.unicode() < 128;
    if (latin) {
        typeText(text);
        return;
    }
    for (const QChar c : characters) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        QTest::qWait(60);
    }
}

// Listed values where one begins another, typed whole, typed in part, with End, Home, the arrow
// keys, a second click, a drag and Shift with an arrow, in the address book's add dialog: each
// row stores exactly what was typed or taken, and the lists hold nothing else (read back by
// sqlite3 or psql).
TEST_P(XRememberedValues, AValueAnotherListedValueBeginsWithIsStoredAsTypedOrTaken) {
    const struct {
        const char* type;
        std::vector<std::pair<const char*, int>> values;  // name and use count: the first is suggested
    } lists[] = {
        {"称谓", {{"Mr", 7}, {"先生", 3}, {"女士", 2}, {"Mrs", 1}}},
        {"职务", {{"经理", 5}, {"主任", 2}, {"经理助理", 1}}},
        {"关系类型", {{"张三", 5}, {"李四", 2}, {"张三丰", 1}}},
    };
    for (const auto& list : lists) {
        run("insert into sm_datadic(name, canNew) values('" + std::string(list.type) + "', '是')");
        for (const auto& [name, count] : list.values)
            run("insert into sm_datadic_desc(orderno, datadictype, name) values(" + std::to_string(count) + ", '" +
                list.type + "', '" + name + "')");
    }
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    int row = 0;
    for (const PrefixCase& c : kPrefixCases) {
        SCOPED_TRACE(c.what);
        const std::string key = "P" + std::to_string(++row);
        clickRow(dataRows());
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            click(dialog->Edit("name")->control());
            typeText(key);
            auto* field = qobject_cast<TOvMemoryEdit*>(dialog->Edit(c.column)->control());
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->lineEdit()->completer(), nullptr) << "the field's own completion is the only one";
            click(field->lineEdit());
            ASSERT_TRUE(field->hasFocus());
            ASSERT_TRUE(field->SuggestionShown()) << field->currentText().toStdString();
            QLineEdit* edit = field->lineEdit();
            for (const Step& step : c.steps) {
                switch (step.kind) {
                    case Step::Type: typeOrCommit(step.text); break;
                    case Step::Keys: keys({step.text}); break;
                    case Step::Click: click(edit); break;
                    case Step::Drag: {
                        const QPoint from = edit->mapToGlobal(QPoint(2, edit->height() / 2));
                        const QPoint to = edit->mapToGlobal(QPoint(edit->width() / 2, edit->height() / 2));
                        ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()),
                                             "mousedown", "1", "mousemove", "--sync", std::to_string(to.x()),
                                             std::to_string(to.y()), "mouseup", "1"}));
                        QTest::qWait(250);
                        break;
                    }
                }
            }
            if (row == 3) screenPicture("completion_offered_after_m");
            click(dialog->OkButton());
            click(dialog->CancelButton());
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
        EXPECT_EQ(toolAnswer("select '[' || " + std::string(c.column) + " || ']' from sm_partaker where name = '" + key +
                             "'"),
                  "[" + std::string(c.stored) + "]");
    }
    // The lists hold their values and those typed in part, nothing joined to a value.
    const auto listed = [&](const char* type) {
        const auto found = rows("select name from sm_datadic_desc where datadictype = :t order by name",
                                {{"t", orvex::Variant(std::string(type))}});
        std::set<std::string> names;
        for (std::size_t i = 0; i < found->recordCount(); ++i) names.insert(found->cell(i, 0).toText());
        return names;
    };
    EXPECT_EQ(listed("称谓"), (std::set<std::string>{"Dr", "M", "Mr", "Mrs", "xMr", "先生", "女士"}));
    EXPECT_EQ(listed("职务"), (std::set<std::string>{"主任", "经", "经理", "经理人", "经理助理"}));
    EXPECT_EQ(listed("关系类型"), (std::set<std::string>{"张", "张三", "张三丰", "李四"}));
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
