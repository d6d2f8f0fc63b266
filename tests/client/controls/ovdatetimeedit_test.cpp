// The date and time entry on a form: completion on leaving, Enter and Backspace, stepping,
// separator typing, values, the required check and the calendar drop-down.
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QWheelEvent>

#include "client/controls/ovdatetimeedit.h"
#include "client/controls/ovedit.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "tests/client/controls/controls_fixture.h"

using orvex::Variant;
namespace fmt = orvex::formats;

namespace {

class DateEditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // Every completion from today reads this fixed 2005-03-15 09:30:05, so the expected dates
        // do not depend on when the tests run.
        orvex::clock::setFixedTime(fmt::encodeDateTime({2005, 3, 15}, {9, 30, 5, 0}));
    }
    void TearDown() override {
        // Clearing the fixed time lets later tests see the real clock again.
        orvex::clock::setFixedTime(std::nullopt);
        ControlsTest::TearDown();
    }
    // A form with one date entry between two plain edits.
    TOvDateTimeEdit* makeForm(TDateTimeKind kind = dtkDate, TDateStyle style = dsYYYYMMDD) {
        freshForm();
        // The plain edits before and after the entry give Backspace, Tab and Enter a named place
        // to land.
        auto* before = new TOvEdit(form.get());
        before->setObjectName("edt_before");
        auto* edit = new TOvDateTimeEdit(form.get());
        edit->setObjectName("edt_birthday");
        edit->_EditLabel()->setCaption("出生日期");
        edit->move(0, 40);
        edit->set_Kind(kind);
        edit->set_DateKind(style);
        auto* after = new TOvEdit(form.get());
        after->setObjectName("edt_after");
        after->move(0, 80);
        showForm();
        edit->setFocus();
        // The caret starts at the first position, so typed text fills the entry from the year.
        edit->setCursorPosition(0);
        return edit;
    }
    static QString valueText(const Variant& v) {
        // An empty Variant is rendered as a marker, so an unassigned value cannot be mistaken for
        // an empty string.
        return v.isEmpty() ? QStringLiteral("<unassigned>") : QString::fromStdString(v.toText());
    }
};

}  // namespace

TEST_F(DateEditTest, LeavingCompletesFromToday) {
    struct Case {
        const char* behaviour;
        TDateStyle style;
        QString typed;
        QString expected;  // GetValue after leaving
    };
    // "2004" takes month and day from today, 03-15. 2005 is not a leap year, so 31 February is
    // pulled back to the 28th. The YYMMDD style keeps its two-digit text 45-01-01. Zero parts give
    // no date rather than one completed from today.
    const Case cases[] = {
        {"only the year", dsYYYYMMDD, "2004", "2004-03-15"},
        {"the 31st of February", dsYYYYMMDD, "20050231", "2005-02-28"},
        {"nothing typed", dsYYYYMMDD, "", "<unassigned>"},
        {"two-digit year 45", dsYYMMDD, "450101", "45-01-01"},
        {"month only", dsMM, "7", "07"},
        {"zeros alone are no date", dsYYYYMMDD, "00000000", "<unassigned>"},
        {"a year of four zeros names no date, not this year's", dsYYYYMMDD, "00000506", "<unassigned>"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm(dtkDate, c.style);
        type(c.typed);
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), "edt_after") << c.behaviour;
        // GetValue gives the text in the entry's own style.
        EXPECT_EQ(valueText(edit->GetValue()), c.expected) << c.behaviour;
        const Variant value = edit->GetValue();
        if (!value.isEmpty()) {
            EXPECT_TRUE(value.isText()) << c.behaviour;  // a string, never a date
        }
    }
}

TEST_F(DateEditTest, TwoDigitYearsPivot) {
    auto* edit = makeForm(dtkDate, dsYYMMDD);
    type("450101");
    // ParsedValue reads the entry while it is still focused; 45 lands in 1945 and 44 in 2044, so
    // the pivot lies between them.
    EXPECT_EQ(fmt::decodeDate(edit->ParsedValue().dateTime()).year, 1945);
    // Leaving and coming back with the caret at 0 lets the second year type over the first.
    key(Qt::Key_Tab);
    edit->setFocus();
    edit->setCursorPosition(0);
    type("440101");
    EXPECT_EQ(fmt::decodeDate(edit->ParsedValue().dateTime()).year, 2044);
}

TEST_F(DateEditTest, EnterInAnEmptyEntryFillsTodayAndMovesOn) {
    auto* edit = makeForm();
    // Enter in an empty date entry fills today from the fixed clock and moves on as Tab does.
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), "edt_after");
    EXPECT_EQ(valueText(edit->GetValue()), "2005-03-15");

    auto* time = makeForm(dtkTime);
    key(Qt::Key_Return);
    // The time kind takes the clock's time, 09:30:05.
    EXPECT_EQ(valueText(time->GetValue()), "09:30:05");
}

// A paste the entry refuses writes nothing into it, yet the operator gave something: Enter then
// moves on as Tab does, never putting in today's date, in every date style and in the time entry.
// Enter in the entry left as it was still gives today.
TEST_F(DateEditTest, EnterAfterARefusedPasteLeavesTheEntryAsItWas) {
    const struct {
        TDateTimeKind kind;
        TDateStyle style;
        const char* pasted;  // a text no reading makes a date or time of
    } cases[] = {
        {dtkDate, dsYYYYMMDD, "2026-00-15"}, {dtkDate, dsYYYYMM, "2026-00"}, {dtkDate, dsYYMMDD, "26-00-15"},
        {dtkDate, dsYYMM, "26-00"},          {dtkDate, dsMMDD, "00-15"},     {dtkDate, dsYYYY, "0000"},
        {dtkDate, dsMM, "00"},               {dtkDate, dsDD, "00"},          {dtkTime, dsYYYYMMDD, "12:3 0"},
    };
    for (const auto& c : cases) {
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(std::string(c.pasted) + (stored ? " over a stored value" : " into an empty entry"));
            auto* edit = makeForm(c.kind, c.style);
            // The stored run checks that a refused paste does not wipe out a value already in the
            // entry.
            if (stored) edit->SetValue(Variant(c.kind == dtkDate ? "2001-02-03" : "08:09:10"));
            edit->setFocus();
            // Selecting everything first makes the paste a replacement of the whole text.
            edit->selectAll();
            const QString before = edit->text();
            QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
            key(Qt::Key_V, Qt::ControlModifier);
            // The entry still looks untouched here, yet Enter must move on as Tab does and must
            // not fill today's date.
            key(Qt::Key_Return);
            EXPECT_EQ(focused(), "edt_after");
            EXPECT_EQ(edit->text(), before);
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_EQ(shown()[0].text, "输入的时间/日期无效");
            const Variant value = edit->GetValue();
            // A stored value still parses after the refused paste.
            if (stored) { EXPECT_EQ(edit->ParsedValue().isEmpty(), false); }
            else EXPECT_EQ(valueText(value), "<unassigned>");
            // Entered again and left as it is, Enter is the quick way to today's date once more.
            if (stored) continue;
            // The entry is still empty, so Enter once more fills today.
            edit->setFocus();
            key(Qt::Key_Return);
            EXPECT_NE(valueText(edit->GetValue()), "<unassigned>");
        }
    }
}

TEST_F(DateEditTest, BackspaceInAnEmptyEntryAtTheStartGoesBack) {
    makeForm();
    key(Qt::Key_Backspace);
    EXPECT_EQ(focused(), "edt_before");
}

TEST_F(DateEditTest, ArrowKeysStepThePartUnderTheCaret) {
    auto* edit = makeForm();
    edit->SetValue(Variant("2005-01-31"));
    // Position 9 lies in the day part, which covers positions 8 and 9 of 2005-01-31.
    edit->setCursorPosition(9);
    key(Qt::Key_Up);
    // The day steps within its own range, 31 wrapping to 01 without carrying into the month, and
    // the caret moves to the part's first position, 8.
    EXPECT_EQ(edit->MaskedText(), "2005-01-01");
    EXPECT_EQ(edit->cursorPosition(), 8);
    edit->setCursorPosition(5);
    key(Qt::Key_Down);
    // Month 01 stepped down wraps to 12; the year is unchanged.
    EXPECT_EQ(edit->MaskedText(), "2005-12-01");

    auto* time = makeForm(dtkTime);
    time->SetValue(Variant("23:15"));
    // A time given without seconds shows seconds 00.
    EXPECT_EQ(time->MaskedText(), "23:15:00");
    // From a date-and-time text the time entry keeps only the time.
    time->SetValue(Variant("2005-01-01 23:15:00"));
    time->setCursorPosition(0);
    key(Qt::Key_Up);
    // Hour 23 stepped up wraps to 00; the minutes are unchanged.
    EXPECT_EQ(time->MaskedText(), "00:15:00");
}

// A step never leaves a date with parts the entry would later take from today unseen: over an
// entry not yet whole it first shows the whole date (or time) the entry will keep.
TEST_F(DateEditTest, AStepOverAnEntryNotYetWholeShowsItWholeFirst) {
    enum class Step { Up, Down, WheelUp };
    struct Case {
        const char* behaviour;
        TDateTimeKind kind;
        QString typed;  // before the steps
        int caret;
        std::vector<Step> steps;
        QString shown;  // after the steps, still focused
    };
    // The first step over an entry with a missing part only completes it. A date comes from today,
    // 2005-03-15, and keeps a typed year of 2004. An empty time takes the clock's time, while
    // typed hours 08 get zero minutes and seconds. Only the second step changes the part under the
    // caret: year 2005 to 2006, or day 15 to 16.
    const Case cases[] = {
        {"Up on the empty year", dtkDate, "", 0, {Step::Up}, "2005-03-15"},
        {"Up on the empty day", dtkDate, "", 8, {Step::Up}, "2005-03-15"},
        {"Down on the empty month", dtkDate, "", 5, {Step::Down}, "2005-03-15"},
        {"a wheel notch over the empty entry", dtkDate, "", 0, {Step::WheelUp}, "2005-03-15"},
        {"Up over the year alone", dtkDate, "2004", 0, {Step::Up}, "2004-03-15"},
        {"once whole, the next Up steps the year", dtkDate, "", 0, {Step::Up, Step::Up}, "2006-03-15"},
        {"once whole, the next Up steps the day", dtkDate, "", 8, {Step::Up, Step::Up}, "2005-03-16"},
        {"Up in an empty time", dtkTime, "", 0, {Step::Up}, "09:30:05"},
        {"Up over the hours alone", dtkTime, "08", 0, {Step::Up}, "08:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto* edit = makeForm(c.kind);
        type(c.typed);
        edit->setCursorPosition(c.caret);
        for (const Step step : c.steps) {
            if (step == Step::WheelUp) {
                const QPointF at = edit->rect().center();
                // A vertical angle delta of 120 is one standard wheel notch, which acts like Up
                // here.
                QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(edit, &wheel);
            } else {
                key(step == Step::Up ? Qt::Key_Up : Qt::Key_Down);
            }
        }
        EXPECT_EQ(edit->MaskedText(), c.shown);
        // Completing does not move the caret from where the case set it.
        EXPECT_EQ(edit->cursorPosition(), c.caret);
        key(Qt::Key_Tab);
        // Leaving gives exactly what was shown and warns about nothing.
        EXPECT_EQ(valueText(edit->GetValue()), c.shown) << "what was shown is what the entry gives";
        EXPECT_TRUE(shown().empty());
    }
}

TEST_F(DateEditTest, TypingTheSeparatorSelectsTheNextPart) {
    auto* edit = makeForm();
    type("2005");
    edit->setCursorPosition(0);
    // With the year typed and the caret at the start, typing the separator jumps past the year and
    // selects the month's two positions, starting at 5.
    type("-");
    EXPECT_EQ(edit->selectionStart(), 5);
    EXPECT_EQ(edit->selectedText().size(), 2);
    EXPECT_EQ(edit->MaskedText(), "2005-  -  ");  // the separator is not typed
}

TEST_F(DateEditTest, SetValueShowsTheStyleAndRefusesNonDates) {
    auto* edit = makeForm();
    std::vector<Variant> events;
    // Collects every value-changed event so the test can count them.
    edit->_OnValueChanged = [&](QObject*, const Variant& v) { events.push_back(v); };
    edit->SetValue(Variant(fmt::encodeDate(2005, 3, 1)));
    EXPECT_EQ(edit->MaskedText(), "2005-03-01");
    EXPECT_EQ(events.size(), 1u);
    edit->SetValue(Variant(fmt::encodeDate(2005, 3, 1)));
    EXPECT_EQ(events.size(), 1u);  // two equal dates fire no event

    // Text that is no date shows the warning and keeps the previous text.
    edit->SetValue(Variant("不是日期"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "提示");
    EXPECT_EQ(shown()[0].text, "输入的时间/日期无效");
    EXPECT_EQ(edit->MaskedText(), "2005-03-01");  // the previous text stays

    edit->SetValue(Variant(""));
    // An empty string clears the value.
    EXPECT_TRUE(edit->GetValue().isEmpty());
}

TEST_F(DateEditTest, CheckValueCompletesOrWarns) {
    auto* edit = makeForm();
    // An empty entry that may not be empty fails, and the warning begins with the label caption
    // set in makeForm.
    EXPECT_FALSE(edit->CheckValue());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "出生日期：不允许为空！");
    EXPECT_EQ(shown()[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONWARNING);
    type("      1");  // one digit of the month is enough: the rest comes from today
    EXPECT_TRUE(edit->CheckValue());
    // A passing check shows no new message.
    EXPECT_EQ(shown().size(), 1u);
    edit->ClearValue();
    edit->set_Empty(true);
    // Once empty is allowed, the cleared entry passes.
    EXPECT_TRUE(edit->CheckValue());
}

TEST_F(DateEditTest, CalendarDropsDownAndPicks) {
    auto* edit = makeForm();
    EXPECT_TRUE(edit->EditButton()->_Visible());
    edit->SetValue(Variant("2005-03-01"));
    // Alt+Down opens the calendar on the entry's own date.
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->CalendarOpen());
    ASSERT_NE(edit->Calendar(), nullptr);
    EXPECT_TRUE(edit->Calendar()->isVisible());
    EXPECT_EQ(edit->Calendar()->selectedDate(), QDate(2005, 3, 1));
    EXPECT_EQ(focused(), "edt_birthday");  // shown without taking the focus
    key(Qt::Key_Right);  // goes to the calendar
    // Right moves the calendar's selection one day forward.
    EXPECT_EQ(edit->Calendar()->selectedDate(), QDate(2005, 3, 2));
    // Return copies the calendar's date into the entry and closes the calendar.
    key(Qt::Key_Return);
    EXPECT_FALSE(edit->CalendarOpen());
    EXPECT_EQ(edit->MaskedText(), "2005-03-02");
    key(Qt::Key_Tab);
    EXPECT_EQ(valueText(edit->GetValue()), "2005-03-02");

    // Escape closes without taking the date; an empty entry opens on today.
    edit->setFocus();
    edit->ClearValue();
    key(Qt::Key_Down, Qt::AltModifier);
    // An empty entry opens the calendar on the fixed today.
    EXPECT_EQ(edit->Calendar()->selectedDate(), QDate(2005, 3, 15));
    key(Qt::Key_Escape);
    EXPECT_FALSE(edit->CalendarOpen());
    // Escape leaves the entry empty.
    EXPECT_TRUE(edit->GetValue().isEmpty());
}

TEST_F(DateEditTest, ADateTheCalendarCannotShowIsRefused) {
    auto* edit = makeForm();
    // A 1700 date cannot be shown by the calendar, so Alt+Down shows a message instead of opening
    // it.
    edit->SetValue(Variant("1700-01-01"));
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(edit->CalendarOpen());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "提示");
    EXPECT_EQ(shown()[0].text, "输入的日期不正确");
}

TEST_F(DateEditTest, KindAndStyleDecideTheButtonAndMask) {
    auto* edit = makeForm(dtkTime);
    EXPECT_FALSE(edit->EditButton()->_Visible());
    // The time kind has no calendar button.
    EXPECT_EQ(edit->EditMask(), "!99:99:99;1; ");
    edit->set_Kind(dtkDate);
    EXPECT_TRUE(edit->EditButton()->_Visible());
    edit->set_DateKind(dsYYYYMM);
    // The YYYYMM style hides the button, and its mask uses a slash.
    EXPECT_FALSE(edit->EditButton()->_Visible());
    EXPECT_EQ(edit->EditMask(), "!9999/99;1; ");
    edit->set_DateKind(dsYYYYMMDD);
    EXPECT_TRUE(edit->EditButton()->_Visible());
}

TEST_F(DateEditTest, DatesTypedWithSeparatorsAreTheDatesTyped) {
    struct Case {
        const char* behaviour;
        TDateStyle style;
        QString typed;
        QString shown;     // while the entry has the focus
        QString expected;  // GetValue after leaving
    };
    // A separator typed after a one-digit part pads it with a zero while focused, so 7 becomes 07.
    // The last part has no separator after it, so it stays one digit and a blank until leaving
    // pads it, 9 becoming 09. Slashes and dots are taken as the entry's own separator.
    const Case cases[] = {
        {"every part with its separator", dsYYYYMMDD, "2005-07-09", "2005-07-09", "2005-07-09"},
        {"a one-digit month ended by its separator", dsYYYYMMDD, "2005-7-19", "2005-07-19", "2005-07-19"},
        {"one-digit month and day", dsYYYYMMDD, "2005-7-9", "2005-07-9 ", "2005-07-09"},
        {"slashes in a dashed entry", dsYYYYMMDD, "2005/7/19", "2005-07-19", "2005-07-19"},
        {"dots", dsYYYYMMDD, "2005.12.1", "2005-12-1 ", "2005-12-01"},
        {"year and month", dsYYYYMM, "2005-7", "2005-7 ", "2005-07"},
        {"two-digit year", dsYYMMDD, "45-1-2", "45-01-2 ", "45-01-02"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm(dtkDate, c.style);
        type(c.typed);
        EXPECT_EQ(edit->MaskedText(), c.shown) << c.behaviour;
        key(Qt::Key_Tab);
        EXPECT_EQ(valueText(edit->GetValue()), c.expected) << c.behaviour;
        // None of these written dates raises a warning.
        EXPECT_TRUE(shown().empty()) << c.behaviour;
    }
}

TEST_F(DateEditTest, TimesTypedWithColonsAreTheTimesTyped) {
    auto* edit = makeForm(dtkTime);
    // One-digit hours and minutes ended by colons are padded on leaving.
    type("8:5:30");
    key(Qt::Key_Tab);
    EXPECT_EQ(valueText(edit->GetValue()), "08:05:30");
}

TEST_F(DateEditTest, PastedDatesAreReadInTheirNotationOrRefused) {
    struct Case {
        const char* behaviour;
        TDateStyle style;
        QString clipboard;
        const char* expected;  // GetValue after leaving; "refused" keeps the entry empty with the message
    };
    // Digits with these marks, full-width forms or surrounding blanks are read year first.
    // Refused: no date, zero parts, a trailing time, more parts than the style shows, a four-digit
    // year in the last place, or a three-digit month. A leading two-digit year is read as 2006 in
    // the full entry, and a four-digit year shrinks to 06 in the two-digit one.
    const Case cases[] = {
        {"slashes without zeros", dsYYYYMMDD, "2006/7/8", "2006-07-08"},
        {"Chinese year, month and day", dsYYYYMMDD, "2006年7月8日", "2006-07-08"},
        {"dots with zeros", dsYYYYMMDD, "2006.07.08", "2006-07-08"},
        {"dashes", dsYYYYMMDD, "2006-7-08", "2006-07-08"},
        {"digits alone", dsYYYYMMDD, "20060708", "2006-07-08"},
        {"blanks around", dsYYYYMMDD, " 2006/7/8 ", "2006-07-08"},
        {"year and month in Chinese", dsYYYYMM, "2006年7月", "2006-07"},
        {"full-width digits and marks", dsYYYYMMDD, "２００６－０７－０８", "2006-07-08"},
        {"Chinese punctuation between the parts", dsYYYYMMDD, "2006、7。8", "2006-07-08"},
        {"no date at all", dsYYYYMMDD, "明天", "refused"},
        {"zeros alone", dsYYYYMMDD, "0000-00-00", "refused"},
        {"a time after the date", dsYYYYMMDD, "2006/7/8 10:00", "refused"},
        {"a day more than the entry shows", dsYYYYMM, "2006/7/8", "refused"},
        {"day, month and a four-digit year", dsYYYYMMDD, "7/8/2006", "refused"},
        {"month, day and a four-digit year", dsYYYYMMDD, "12/31/2006", "refused"},
        {"a four-digit year where the day stands", dsYYMMDD, "06/07/2008", "refused"},
        {"a three-digit month", dsYYYYMMDD, "2006/007/8", "refused"},
        {"a two-digit year first is read", dsYYYYMMDD, "06/7/8", "2006-07-08"},
        {"a four-digit year in a two-digit entry is read", dsYYMMDD, "2006/7/8", "06-07-08"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm(dtkDate, c.style);
        QApplication::clipboard()->setText(c.clipboard);
        key(Qt::Key_V, Qt::ControlModifier);
        // The word "refused" in the expected column marks a paste that must warn and leave the
        // entry empty.
        const bool refused = std::string(c.expected) == "refused";
        if (refused) {
            ASSERT_EQ(shown().size(), 1u) << c.behaviour;
            EXPECT_EQ(shown()[0].caption, "提示") << c.behaviour;
            EXPECT_EQ(shown()[0].text, "输入的时间/日期无效") << c.behaviour;
            // Clears the recorded paste warning, so the check after Tab sees only messages raised
            // on leaving.
            recorder->clear();
        }
        key(Qt::Key_Tab);
        EXPECT_EQ(valueText(edit->GetValue()), refused ? "<unassigned>" : c.expected) << c.behaviour;
        EXPECT_TRUE(shown().empty()) << c.behaviour;
    }
}

TEST_F(DateEditTest, ADatePulledBackIntoRangeIsToldTypedOrPasted) {
    struct Case {
        const char* behaviour;
        TDateTimeKind kind;
        QString written;
        const char* expected;  // GetValue after leaving
        const char* message;
    };
    // In 2005-13-1, month 13 is pulled to 12 and the day padded. 2006 is no leap year, so February
    // 30 becomes the 28th. Hour 25 becomes 23 with minutes and seconds kept. The message names
    // both the written and the corrected text.
    const Case cases[] = {
        {"a month above 12", dtkDate, "2005-13-1", "2005-12-01", "输入的日期 2005-13-1 不存在，已改为 2005-12-01"},
        {"the 30th of February", dtkDate, "2006-02-30", "2006-02-28", "输入的日期 2006-02-30 不存在，已改为 2006-02-28"},
        {"25 o'clock", dtkTime, "25:10:00", "23:10:00", "输入的时间 25:10:00 不存在，已改为 23:10:00"},
    };
    for (const auto& c : cases) {
        // Typed and pasted input must give the same value and the same message on leaving.
        for (const bool pasted : {false, true}) {
            const std::string path = std::string(c.behaviour) + (pasted ? ", pasted" : ", typed");
            auto* edit = makeForm(c.kind);
            if (pasted) {
                QApplication::clipboard()->setText(c.written);
                key(Qt::Key_V, Qt::ControlModifier);
            } else {
                type(c.written);
            }
            key(Qt::Key_Tab);
            EXPECT_EQ(valueText(edit->GetValue()), c.expected) << path;
            ASSERT_EQ(shown().size(), 1u) << path;
            EXPECT_EQ(shown()[0].caption, "提示") << path;
            EXPECT_EQ(shown()[0].text, c.message) << path;
        }
    }
}

namespace {

// Sends what an input method commits when the operator picks a candidate.
void commitFromInputMethod(QWidget* target, const QString& text) {
    // A composing string comes first, as an input method shows it before a pick, then an event
    // carrying only the commit string.
    QInputMethodEvent composing(QStringLiteral("riqi"), {});
    QApplication::sendEvent(target, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

}  // namespace

TEST_F(DateEditTest, DatesThroughAnInputMethodAreTheDatesWritten) {
    struct Case {
        const char* behaviour;
        TDateTimeKind kind;
        TDateStyle style;
        QString committed;
        const char* expected;  // GetValue after leaving
        std::vector<std::string> told = {};
    };
    // Commits go through the same reading as a paste. Chinese numerals are not digits, so that
    // commit is refused with the warning and the entry stays unassigned. An empty told list means
    // no message was shown.
    const Case cases[] = {
        {"year, month and day marks", dtkDate, dsYYYYMMDD, "2006年7月8日", "2006-07-08"},
        {"the enumeration comma for a slash", dtkDate, dsYYYYMMDD, "2006、7、8", "2006-07-08"},
        {"the full stop for a dot", dtkDate, dsYYYYMMDD, "2006。7。8", "2006-07-08"},
        {"full-width hyphens", dtkDate, dsYYYYMMDD, "2006－7－8", "2006-07-08"},
        {"full-width digits", dtkDate, dsYYYYMMDD, "２００６－０７－０８", "2006-07-08"},
        {"month and day", dtkDate, dsMMDD, "7月8日", "07-08"},
        {"Chinese numerals are refused aloud, not read as another date", dtkDate, dsYYYYMMDD, "二〇〇六年七月八日",
         "<unassigned>", {"输入的时间/日期无效"}},
        {"a full-width colon in a time", dtkTime, dsYYYYMMDD, "8：05：30", "08:05:30"},
        {"hours, minutes and seconds in Chinese", dtkTime, dsYYYYMMDD, "8时5分30秒", "08:05:30"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm(c.kind, c.style);
        commitFromInputMethod(edit, c.committed);
        key(Qt::Key_Tab);
        EXPECT_EQ(valueText(edit->GetValue()), c.expected) << c.behaviour;
        std::vector<std::string> told;
        // Gathers every message text in the order shown, so extra or missing warnings both fail.
        for (const auto& box : shown()) told.push_back(box.text);
        EXPECT_EQ(told, c.told) << c.behaviour;
    }

    // A commit replacing the month (a reconversion) types over it as over a selection.
    auto* edit = makeForm();
    edit->SetValue(Variant("2006-07-08"));
    edit->setFocus();
    // Caret position 7 is just after the month 07.
    edit->setCursorPosition(7);
    QInputMethodEvent commit;
    // A replacement start of -2 and length 2, relative to the caret, cover 07, so the full-width
    // 12 replaces it and is read as digits.
    commit.setCommitString(QStringLiteral("１２"), -2, 2);
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->MaskedText(), "2006-12-08");
}

TEST_F(DateEditTest, TheMenuPasteReadsTheDateToo) {
    auto* edit = makeForm();
    QApplication::clipboard()->setText("2006年7月8日");
    // The test owns the menu that ContextMenu returns and deletes it through the unique_ptr.
    std::unique_ptr<QMenu> menu(edit->ContextMenu());
    // The menu's paste action must read the clipboard date the same way as Ctrl+V.
    QAction* paste = pasteEntry(*menu);
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(edit->MaskedText(), "2006-07-08");
    key(Qt::Key_Tab);
    EXPECT_EQ(valueText(edit->GetValue()), "2006-07-08");
}

TEST_F(DateEditTest, ZerosTypedOrPastedAreNoDateAndTheOperatorIsToldEitherWay) {
    struct Case {
        const char* behaviour;
        TDateStyle style;
        QString written;
    };
    const Case cases[] = {
        {"a whole date of zeros", dsYYYYMMDD, "00000000"},
        {"a year and month of zeros", dsYYYYMM, "000000"},
        {"a month of zeros", dsMM, "00"},
    };
    for (const auto& c : cases) {
        for (const bool pasted : {false, true}) {
            const std::string path = std::string(c.behaviour) + (pasted ? ", pasted" : ", typed");
            auto* edit = makeForm(dtkDate, c.style);
            if (pasted) {
                QApplication::clipboard()->setText(c.written);
                key(Qt::Key_V, Qt::ControlModifier);
            } else {
                type(c.written);
            }
            // Despite the warning, leaving still moves on to the next field and the entry stays
            // unassigned.
            key(Qt::Key_Tab);
            EXPECT_EQ(valueText(edit->GetValue()), "<unassigned>") << path;
            EXPECT_EQ(focused(), "edt_after") << path;
            ASSERT_EQ(shown().size(), 1u) << path;
            EXPECT_EQ(shown()[0].caption, "提示") << path;
            EXPECT_EQ(shown()[0].text, "输入的时间/日期无效") << path;
        }
    }
}
