// The date and time entries under a person's keys and wheel on a real X server (xdotool, through
// XTest): what the keys type is read as a paste of the same text is, and a step never stores a date
// the entry did not show. The address book's 生日 on SQLite in this process and on PostgreSQL
// through orvex-host, the row read by the database's own client (sqlite3, psql). The program runs
// under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>

#include "client/controls/ovdatetimeedit.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "client/controls/ovmoneyedit.h"
#include "client/windows/maintenance_dialog.h"
#include "client/windows/maintenance_window.h"
#include "platform/clock.h"
#include "tests/client/controls/date_reading_cases.h"
#include "tests/client/key_input.h"
#include "tests/client/windows/x_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

// True when the text holds a character other than ASCII that a date entry does not read as a
// digit, separator or blank of its own: a character xdotool cannot deliver as typed text.
bool outsideTheKeyboardMap(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() > 0x7f && orvex::client::DateInputCharacter(c, dtkDate) == c &&
               orvex::client::DateInputCharacter(c, dtkTime) == c;
    });
}

// Points the X server's pointer at the middle of the widget.
bool pointAt(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
}

// A shown, active form with one entry and a plain edit after it, at the screen's top left, and a
// recording UI service while it lives.
class XEntryForm : public testing::Test {
protected:
    void SetUp() override {
        if (!onXServer()) GTEST_SKIP() << "needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        previous_ = orvex::ui::installUiService(recorder_);
        orvex::clock::setFixedTime(orvex::formats::encodeDateTime({2005, 3, 15}, {9, 30, 5, 0}));
    }
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        if (previous_) orvex::ui::installUiService(previous_);
    }
    // A fresh form holding the entry the maker makes, shown and focused.
    template <class T>
    T* showEntry(const std::function<T*(QWidget*)>& make) {
        form_ = std::make_unique<QWidget>();
        form_->move(0, 0);
        form_->resize(300, 120);
        T* entry = make(form_.get());
        auto* after = new TOvEdit(form_.get());
        after->move(0, 60);
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        entry->setFocus(Qt::MouseFocusReason);
        recorder_->clear();
        return entry;
    }
    // The keys of the text typed by the X server, then the leaving key (Tab or Return).
    static void typeThenLeave(const QString& text, const char* leave = "Tab") {
        ASSERT_TRUE(xdotool({"type", "--delay", "20", text.toStdString()}));
        ASSERT_TRUE(xdotool({"key", leave}));
        QTest::qWait(200);
    }
    std::vector<std::string> told() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder_->shown()) texts.push_back(box.text);
        return texts;
    }

private:
    std::shared_ptr<orvex::ui::RecordingUiService> recorder_ = std::make_shared<orvex::ui::RecordingUiService>();
    std::shared_ptr<orvex::ui::UiService> previous_;
    std::unique_ptr<QWidget> form_;
};

// Left with Tab or with Enter, the key clerks use to move between fields: Enter fills today's date
// only into an entry left empty.
TEST_F(XEntryForm, ADateOrTimeTypedOnTheXServerIsReadAsItsPasteIsWhicheverKeyLeavesIt) {
    for (const char* leave : {"Tab", "Return"}) {
        for (const DateReadingCase& c : dateReadingCases()) {
            for (const bool typed : {true, false}) {
                // A tab key leaves the entry: a tab comes between the parts only pasted.
                if (typed && c.text.contains(QLatin1Char('\t'))) continue;
                // A paste is read, or refused leaving the entry empty, before any key leaves it;
                // Enter in an entry left empty is another case (today's date).
                if (!typed && std::string(leave) == "Return") continue;
                // xdotool types a character outside the X keyboard map on a scratch key that the
                // program receives without the character (no symbol, no text); such text comes by
                // an input method, whose commit the offscreen tests send.
                if (typed && outsideTheKeyboardMap(c.text)) continue;
                SCOPED_TRACE(std::string(c.behaviour) + (typed ? ", typed" : ", pasted") + ", left with " + leave);
                auto* entry = showEntry<TOvDateTimeEdit>([&](QWidget* form) {
                    auto* date = new TOvDateTimeEdit(form);
                    date->set_Kind(c.kind);
                    return date;
                });
                entry->setCursorPosition(0);
                if (typed) {
                    typeThenLeave(c.text, leave);
                } else {
                    QGuiApplication::clipboard()->setText(c.text);
                    ASSERT_TRUE(xdotool({"key", "ctrl+v", leave}));
                    QTest::qWait(200);
                }
                EXPECT_FALSE(entry->hasFocus()) << "the entry is left";
                const orvex::Variant value = entry->GetValue();
                EXPECT_EQ(value.isEmpty() ? QString() : QString::fromStdString(value.toText()), c.value);
                EXPECT_EQ(told(), c.told);
            }
        }
    }
}

TEST_F(XEntryForm, EnterInAnEmptyDateEntryFillsTodaysDate) {
    auto* entry = showEntry<TOvDateTimeEdit>([](QWidget* form) {
        auto* date = new TOvDateTimeEdit(form);
        date->set_Kind(dtkDate);
        return date;
    });
    ASSERT_TRUE(xdotool({"key", "Return"}));
    QTest::qWait(200);
    EXPECT_FALSE(entry->hasFocus());
    EXPECT_EQ(QString::fromStdString(entry->GetValue().toText()), "2005-03-15");
    EXPECT_EQ(told(), std::vector<std::string>{});
}

// A comma typed in the whole-number entry is refused aloud, as its paste is, never dropped into
// another number ("1,5" as 15): the entry keeps what it shows and cannot be left with it.
TEST_F(XEntryForm, ACommaTypedInTheIntegerEntryIsRefusedWithTheEntrysMessage) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1,5", "15"}, {"12,34", "1,234"}, {"1,23", "123"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* entry = showEntry<TOvIntegerEdit>([](QWidget* form) { return new TOvIntegerEdit(form); });
        typeThenLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(told(), (std::vector<std::string>{"输入的浮点数无效", "输入的浮点数无效"}));
        EXPECT_TRUE(entry->hasFocus());
        EXPECT_EQ(entry->text(), QString::fromLatin1(c.shown));
    }
}

// Several refused keys in one typing are told once; leaving is another attempt, told again.
TEST_F(XEntryForm, AFloatTypedWithSeveralRefusedKeysIsToldOnce) {
    auto* entry = showEntry<TOvCustomDBFloatEdit>([](QWidget* form) { return new TOvCustomDBFloatEdit(form); });
    typeThenLeave(QStringLiteral("1e-320"));
    EXPECT_EQ(told(), (std::vector<std::string>{"输入的浮点数无效", "输入的浮点数无效"}));
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_EQ(entry->text(), QStringLiteral("1,320"));
}

// Each numeric entry under the X server's keys and mouse: a typed key it refuses leaves a text
// that is kept, never emptied, and the entry cannot be left with it, by Tab or by a click into the
// next field, each attempt told, until the operator types over it. The same text pasted with
// Ctrl+V is refused whole, the entry as it was.
TEST_F(XEntryForm, ARefusedKeyKeepsItsTextWhicheverWayTheEntryIsLeft) {
    const struct {
        const char* behaviour;
        std::function<TOvCustomDBFloatEdit*(QWidget*)> make;
        const char* given;
        const char* shown;
        const char* told;
    } cases[] = {
        {"floating, a third decimal", [](QWidget* f) { return new TOvCustomDBFloatEdit(f); }, "12.345", "12.34", "输入的浮点数无效"},
        {"whole number, a letter", [](QWidget* f) { return new TOvIntegerEdit(f); }, "12a3", "123", "输入的浮点数无效"},
        {"whole number, past 32 bits", [](QWidget* f) { return new TOvIntegerEdit(f); }, "3000000000", "300,000,000",
         "超出整数的范围(-2147483648 至 2147483647)"},
        {"money, a third decimal", [](QWidget* f) { return new TOvMoneyEdit(f); }, "12.345", "12.34", "输入的浮点数无效"},
        {"money, grouped by thousands", [](QWidget* f) { return new TOvMoneyEdit(f); }, "1,234.56", "1.23", "输入的浮点数无效"},
    };
    for (const auto& c : cases) {
        for (const bool pasted : {false, true}) {
            SCOPED_TRACE(std::string(c.behaviour) + (pasted ? ", pasted" : ", typed"));
            auto* entry = showEntry<TOvCustomDBFloatEdit>(c.make);
            QWidget* after = entry->parentWidget()->findChild<TOvEdit*>();
            if (pasted) {
                QGuiApplication::clipboard()->setText(QString::fromLatin1(c.given));
                ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
                QTest::qWait(200);
                // The comma of a paste groups thousands: the amount is taken as it is written.
                if (std::string(c.given) == "1,234.56") {
                    EXPECT_EQ(told(), std::vector<std::string>{});
                    EXPECT_EQ(entry->text(), QStringLiteral("1,234.56"));
                    continue;
                }
                EXPECT_EQ(told(), std::vector<std::string>{c.told});
                EXPECT_EQ(entry->text(), QString());
                continue;
            }
            typeThenLeave(QString::fromLatin1(c.given));
            ASSERT_TRUE(pointAt(after));
            ASSERT_TRUE(xdotool({"click", "1"}));
            QTest::qWait(200);
            EXPECT_TRUE(entry->hasFocus());
            EXPECT_EQ(entry->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(told(), std::vector<std::string>(3, c.told)) << "the key, Tab, the click";
            // Typed over, the entry is left with what was typed.
            ASSERT_TRUE(xdotool({"type", "--delay", "20", "7"}));
            ASSERT_TRUE(xdotool({"key", "Tab"}));
            QTest::qWait(200);
            EXPECT_FALSE(entry->hasFocus());
            EXPECT_EQ(entry->GetValue().toDouble(), 7);
        }
    }
}

// A date or time pasted that names none is refused and writes nothing: Enter then moves on, and
// the entry stays empty; no date the operator did not give, in every style and the time entry.
TEST_F(XEntryForm, EnterAfterARefusedPasteNeverFillsToday) {
    const struct {
        TDateTimeKind kind;
        TDateStyle style;
        const char* pasted;
    } cases[] = {
        {dtkDate, dsYYYYMMDD, "2026-00-15"}, {dtkDate, dsYYYYMM, "2026-00"}, {dtkDate, dsYYMMDD, "26-00-15"},
        {dtkDate, dsYYMM, "26-00"},          {dtkDate, dsMMDD, "00-15"},     {dtkDate, dsYYYY, "0000"},
        {dtkDate, dsMM, "00"},               {dtkDate, dsDD, "00"},          {dtkTime, dsYYYYMMDD, "12:3 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        auto* entry = showEntry<TOvDateTimeEdit>([&](QWidget* form) {
            auto* date = new TOvDateTimeEdit(form);
            date->set_Kind(c.kind);
            date->set_DateKind(c.style);
            return date;
        });
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        ASSERT_TRUE(xdotool({"key", "ctrl+v", "Return"}));
        QTest::qWait(200);
        EXPECT_FALSE(entry->hasFocus());
        EXPECT_TRUE(entry->GetValue().isEmpty());
        EXPECT_EQ(told(), std::vector<std::string>{"输入的时间/日期无效"});
    }
}

class XBirthdayStep : public XWindowTest {
protected:
    void SetUp() override {
        XWindowTest::SetUp();
        if (IsSkipped()) return;
        orvex::clock::setFixedTime(orvex::formats::encodeDateTime({2026, 12, 15}, {9, 30, 5, 0}));
    }
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        WindowTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, XBirthdayStep, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// Up or a wheel notch in the empty 生日 (or over a stored value it cannot show), then 确认: the
// entry shows a whole date before anything is stored, and the row holds that date.
TEST_P(XBirthdayStep, AStepInAnEmptyBirthdayStoresTheDateTheEntryShowed) {
    // A contact stored with a birthday its entry cannot show, as an import stores it.
    TOvParameters bag;
    bag.SetData(global());
    run("insert into sm_partaker (name, tel, creator, birthday) values ('卯', '111', :creator, '19800506')",
        {{"creator", bag.GetParam("Opr")}});
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    enum class Step { HomeUp, UpOnTheDay, WheelUp, TypedYear };
    struct Case {
        const char* name;
        Step step;
        bool overUnshown;  // 修改 over a contact stored with 19800506, else 增加
        const char* shown;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"子", Step::HomeUp, false, "2026-12-15", {}},
        {"丑", Step::UpOnTheDay, false, "2026-12-15", {}},
        {"寅", Step::WheelUp, false, "2026-12-15", {}},
        {"卯", Step::HomeUp, true, "2026-12-15", {"以下项目的已存值不能在此显示，不修改该项则保持原值：\n生日：19800506"}},
        {"辰", Step::TypedYear, false, "0001-12-15", {"输入的日期 0001 不完整，已用今天的日期补全为 0001-12-15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->clear();
        if (c.overUnshown) {
            int row = 0;
            while (row < dataRows() && gridValue(row, "name").toText() != c.name) ++row;
            ASSERT_LT(row, dataRows());
            clickRow(row);
        }
        QString shownBeforeOk;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            if (!c.overUnshown) {
                QWidget* name = dialog->Edit("name")->control();
                name->setFocus(Qt::MouseFocusReason);
                for (const QChar ch : QString::fromUtf8(c.name)) typeCharacter(name, ch);
            }
            auto* birthday = static_cast<TOvDateTimeEdit*>(dialog->Edit("birthday")->control());
            birthday->setFocus(Qt::MouseFocusReason);
            // The add dialog offers the date entered last: the user empties the entry first.
            ASSERT_TRUE(xdotool({"key", "ctrl+a", "Delete"}));
            QTest::qWait(100);
            ASSERT_EQ(birthday->MaskedText().trimmed(), QStringLiteral("-  -")) << "the entry is empty";
            birthday->setCursorPosition(c.step == Step::UpOnTheDay ? 8 : 0);
            if (c.step == Step::HomeUp) { ASSERT_TRUE(xdotool({"key", "Home", "Up"})); }
            else if (c.step == Step::UpOnTheDay) { ASSERT_TRUE(xdotool({"key", "Up"})); }
            else if (c.step == Step::WheelUp) { ASSERT_TRUE(pointAt(birthday) && xdotool({"click", "4"})); }
            else { ASSERT_TRUE(xdotool({"type", "--delay", "20", "0001"})); }
            QTest::qWait(200);
            if (c.step == Step::HomeUp && !c.overUnshown) shootIfAsked(*birthday, "birthday_after_up_in_an_empty_entry");
            shownBeforeOk = birthday->MaskedText();
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button(c.overUnshown ? "btn_update" : "btn_insert"), Qt::LeftButton);
        // A step shows the whole date at once; typed keys are completed as the entry is left, in
        // view and with a word, before the row is stored.
        if (c.step != Step::TypedYear) {
            EXPECT_EQ(shownBeforeOk, QString::fromUtf8(c.shown));
        }
        EXPECT_EQ(toolAnswer(std::string("select birthday from sm_partaker where name = '") + c.name + "'"), c.shown);
        EXPECT_EQ(shownTexts(), c.told);
    }
}

}  // namespace
