// Every way a text gets into an entry meets the rule a paste meets: a text dropped with the mouse
// (a drag-enter, drag-move and drop carrying QMimeData), an input method's commit, typed keys
// and the program's own values. A dropped text is read as a pasted one: filtered with the same
// hint, fitted to the length limit, read whole as a date or a number or refused with the entry's
// message; a typed date whose digits the mask has no room for is refused as its paste would be.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QInputMethodEvent>
#include <QLineEdit>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovdatetimeedit.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "client/controls/ovmemo.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "tests/client/controls/controls_fixture.h"
#include "tests/client/controls/date_reading_cases.h"
#include "tests/client/drop_input.h"

using orvex::Variant;

namespace {

const QString kPasteHint = QStringLiteral("粘贴的内容中有本栏不接受的字符，已略去。");
const QString kCutHint = QStringLiteral("粘贴的内容超过本栏的长度，只保留了前面的部分。");
const std::string kInvalidDate = "输入的时间/日期无效";
const std::string kInvalidNumber = "输入的浮点数无效";
const std::string kInt32Range = "超出整数的范围(-2147483648 至 2147483647)";

class EntryRoutesTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        orvex::clock::setFixedTime(orvex::formats::encodeDateTime({2005, 3, 15}, {9, 30, 5, 0}));
    }
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        ControlsTest::TearDown();
    }

    // A fresh shown form with the entry made by the maker, focused, and a plain edit to leave to.
    template <class T>
    T* focused(const std::function<T*(QWidget*)>& make) {
        freshForm();
        T* entry = make(form.get());
        entry->setObjectName("edt_entry");
        auto* after = new TOvEdit(form.get());
        after->setObjectName("edt_after");
        after->move(0, 120);
        showForm();
        entry->setFocus();
        return entry;
    }

    // A fresh date entry, the text put in by the way given, the entry left with the key: its value
    // (empty for none).
    QString dateAfter(const std::function<void(TOvDateTimeEdit*)>& enter, TDateTimeKind kind = dtkDate,
                      Qt::Key leave = Qt::Key_Tab) {
        auto* edit = focused<TOvDateTimeEdit>([kind](QWidget* f) {
            auto* date = new TOvDateTimeEdit(f);
            date->set_Kind(kind);
            return date;
        });
        edit->setCursorPosition(0);
        enter(edit);
        key(leave);
        EXPECT_NE(QApplication::focusWidget(), edit) << "the entry is left";
        const Variant value = edit->GetValue();
        return value.isEmpty() ? QString() : QString::fromStdString(value.toText());
    }

    enum class Route { Typed, InputMethod, Paste, Drop };
    // The same for the text given by the route.
    QString dateAfter(Route route, const QString& text, TDateTimeKind kind, Qt::Key leave = Qt::Key_Tab) {
        return dateAfter(
            [&](TOvDateTimeEdit* edit) {
                if (route == Route::Typed) {
                    type(text);
                } else if (route == Route::InputMethod) {
                    QInputMethodEvent commit;
                    commit.setCommitString(text);
                    QApplication::sendEvent(edit, &commit);
                } else if (route == Route::Paste) {
                    QApplication::clipboard()->setText(text);
                    key(Qt::Key_V, Qt::ControlModifier);
                } else {
                    dropText(edit, text);
                }
            },
            kind, leave);
    }

    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : shown()) texts.push_back(box.text);
        return texts;
    }
};

TOvEdit* filtered(QWidget* form, TFmtType type, int maxLength = 0) {
    auto* edit = new TOvEdit(form);
    edit->set_FmtStr(type);
    edit->SetMaxLength(maxLength);
    edit->set_HelpStr(QStringLiteral("本栏的提示"));
    return edit;
}

}  // namespace

TEST_F(EntryRoutesTest, ADroppedTextMeetsTheGeneralEditsFilterAndLimitWithThePasteHint) {
    struct Case {
        const char* behaviour;
        TFmtType type;
        int maxLength;
        QString dropped;
        QString kept;
        QString told;  // the box's first line; empty: no box
    };
    const Case cases[] = {
        {"digits only: the letters go", TFmtType::etDigital, 0, "12ab34", "1234", kPasteHint},
        {"digits only: Chinese and letters go", TFmtType::etDigital, 0, "中文x5", "5", kPasteHint},
        {"Chinese only: digits and letters go", TFmtType::etChinese, 0, "12ab34", "", kPasteHint},
        {"a limit of 4 bytes keeps what fits, and says so", TFmtType::etAllPrintable, 4, "123456", "1234", kCutHint},
        {"a limit counts Chinese as two bytes", TFmtType::etAllPrintable, 4, "中文字", "中文", kCutHint},
        {"a text that fits the limit is not remarked on", TFmtType::etAllPrintable, 4, "中文", "中文", ""},
        {"letters left out and the rest cut: one box says both", TFmtType::etDigital, 4, "12ab34567", "1234",
         kPasteHint + "\n" + kCutHint},
        {"no control or direction mark arrives", TFmtType::etAllPrintable, 0,
         QStringLiteral("a") + QChar(1) + QChar(0x85) + QChar(0x202E) + QChar(0xFEFF) + QChar(0x2028) + "b", "ab", kPasteHint},
        {"a text the filter takes whole is not remarked on", TFmtType::etDigital, 0, "2006", "2006", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto* edit = focused<TOvEdit>([&](QWidget* f) { return filtered(f, c.type, c.maxLength); });
        EXPECT_TRUE(dropText(edit, c.dropped));
        EXPECT_EQ(edit->text(), c.kept);
        if (!c.told.isEmpty()) {
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_EQ(shown()[0].caption, "提示");
            EXPECT_EQ(QString::fromStdString(shown()[0].text), c.told + QStringLiteral("\n本栏的提示"));
        } else {
            EXPECT_TRUE(shown().empty());
        }
        key(Qt::Key_Tab);
        const Variant value = edit->GetValue();
        EXPECT_EQ(value.isEmpty() ? QString() : QString::fromStdString(value.toText()), c.kept);
    }
}

TEST_F(EntryRoutesTest, AnInputMethodsCommitIsToldAsAPasteWhenTheFilterLeftSomethingOut) {
    auto* edit = focused<TOvEdit>([](QWidget* f) { return filtered(f, TFmtType::etDigital); });
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("12ab34"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), "1234");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(QString::fromStdString(shown()[0].text), kPasteHint + QStringLiteral("\n本栏的提示"));
}

TEST_F(EntryRoutesTest, ANumberEntryTellsTheRefusalOfOneCommitOnce) {
    auto* edit = focused<TOvCustomDBFloatEdit>([](QWidget* f) { return new TOvCustomDBFloatEdit(f); });
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("12ab34"));
    QApplication::sendEvent(edit, &commit);
    ASSERT_EQ(shownTexts(), std::vector<std::string>{kInvalidNumber});
    // What is left says no number that was committed: leaving is refused, keeping it, and told.
    key(Qt::Key_Tab);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kInvalidNumber, kInvalidNumber}));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "1,234");
}

TEST_F(EntryRoutesTest, ADateDroppedIsReadAsAPastedOneWholeOrRefused) {
    struct Case {
        const char* behaviour;
        QString dropped;
        QString value;  // after leaving; empty: nothing
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"the system's own form", "2006-07-08", "2006-07-08", {}},
        {"slashes in the format's order", "2006/7/8", "2006-07-08", {}},
        {"full-width digits and Chinese marks", QStringLiteral("２００６年７月８日"), "2006-07-08", {}},
        {"no date at all", "0000-00-00", "", {kInvalidDate}},
        {"the year last cannot be told apart", "7/8/2006", "", {kInvalidDate}},
        {"the year last, day first", "31/12/2006", "", {kInvalidDate}},
        {"letters", "12ab34", "", {kInvalidDate}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(dateAfter([&](TOvDateTimeEdit* edit) { dropText(edit, c.dropped); }), c.value);
        EXPECT_EQ(shownTexts(), c.told);
    }
}

TEST_F(EntryRoutesTest, ATypedDateWhoseDigitsFindNoPlaceIsRefusedAsItsPasteIs) {
    struct Case {
        const char* behaviour;
        QString typed;
        QString value;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"the year last: its digits find no place", "7/8/2006", "", {kInvalidDate}},
        {"day first and the year last", "31/12/2006", "", {kInvalidDate}},
        {"the system's own form", "2006-07-08", "2006-07-08", {}},
        {"digits alone", "20060708", "2006-07-08", {}},
        {"full-width digits", QStringLiteral("２００６０７０８"), "2006-07-08", {}},
        {"a short year completed as ever", "6/7/8", "2006-07-08", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(dateAfter([&](TOvDateTimeEdit*) { type(c.typed); }), c.value);
        EXPECT_EQ(shownTexts(), c.told);
    }
}

TEST_F(EntryRoutesTest, ANumberDroppedIsReadAsAPastedOneOrTakenBackWithTheEntrysMessage) {
    struct Case {
        const char* behaviour;
        QString dropped;
        QString text;  // what the entry shows afterwards, still focused
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"a number", "1234", "1,234", {}},
        {"letters among the digits", "12ab34", "", {kInvalidNumber}},
        {"Chinese and a letter", "中文x5", "", {kInvalidNumber}},
        {"beyond 32 bits", "2147483648", "", {kInt32Range}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto* edit = focused<TOvIntegerEdit>([](QWidget* f) { return new TOvIntegerEdit(f); });
        dropText(edit, c.dropped);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(shownTexts(), c.told);
    }
}

TEST_F(EntryRoutesTest, ATextDroppedOnAComboIsFilteredWithThePasteHint) {
    auto* combo = focused<TOvComboBox>([](QWidget* f) {
        auto* box = new TOvComboBox(f);
        box->setStyle(csDropDown);
        return box;
    });
    ASSERT_NE(combo->lineEdit(), nullptr);
    EXPECT_TRUE(dropText(combo->lineEdit(), QStringLiteral("甲") + QChar(0) + QChar(0x202E) + QStringLiteral("乙")));
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("甲乙"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(shown()[0].text).startsWith(kPasteHint));
}

TEST_F(EntryRoutesTest, AValueTheProgramSetsHoldsNoControlOrDirectionMarkAndShowsNoBox) {
    auto* edit = focused<TOvEdit>([](QWidget* f) { return filtered(f, TFmtType::etAllPrintable); });
    const QString hostile = QStringLiteral("甲") + QChar(0x85) + QChar(0x202E) + QChar(0x2066) + QChar(0xFEFF) +
                            QChar(0x2029) + QStringLiteral("乙");
    edit->SetValue(Variant(hostile.toStdString()));
    EXPECT_EQ(edit->text(), QStringLiteral("甲乙"));
    EXPECT_TRUE(shown().empty());
}

TEST_F(EntryRoutesTest, ANumberEntryReadsAPastedAndATypedTextAlikeAndSaysWhyItRefusesOne) {
    struct Case {
        const char* behaviour;
        bool whole;  // the integer edit, else the floating one
        QString text;
        QString shown;  // what the entry shows after the paste, still focused
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"not a number", false, "NaN", "", {kInvalidNumber}},
        {"infinity", false, "inf", "", {kInvalidNumber}},
        {"beyond a double", false, "1e309", "", {kInvalidNumber}},
        {"thousand separators that group nothing", false, "1,2,3", "", {kInvalidNumber}},
        {"thousands grouped", false, "1,234.5", "1,234.5", {}},
        {"full-width digits", false, QStringLiteral("１２３"), "123", {}},
        {"beyond 32 bits in the integer edit", true, "2147483648", "", {kInt32Range}},
        {"a huge exponent in the integer edit", true, "1e308", "", {kInvalidNumber}},
        {"full-width digits in the integer edit", true, QStringLiteral("１２３"), "123", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        QLineEdit* edit = c.whole ? static_cast<QLineEdit*>(focused<TOvIntegerEdit>([](QWidget* f) { return new TOvIntegerEdit(f); }))
                                  : focused<TOvCustomDBFloatEdit>([](QWidget* f) { return new TOvCustomDBFloatEdit(f); });
        QApplication::clipboard()->setText(c.text);
        key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(shownTexts(), c.told);
    }
    // Typed, full-width digits are the digits a paste reads.
    auto* typed = focused<TOvIntegerEdit>([](QWidget* f) { return new TOvIntegerEdit(f); });
    type(QStringLiteral("１２３"));
    EXPECT_EQ(typed->text(), "123");
}

TEST_F(EntryRoutesTest, ANumberTypedEndsAsTheSameTextPastedOrTheOperatorIsToldWhy) {
    struct Case {
        const char* behaviour;
        bool whole;  // the integer edit, else the floating one
        bool noMinus;    // _MustCorr: no minus sign
        QString text;
        QString pasted;  // the value after the paste and leaving; empty: none
        bool pasteTold;  // refused with the entry's message (past the range: naming it)
        QString typed;   // the value after typing it and leaving; empty: none, or the entry kept
                         // its text and the focus, refusing to be left
        bool typingTold;
    };
    const Case cases[] = {
        {"a second decimal separator", false, false, "1,2,3", "", true, "", true},
        {"a comma typed is the decimal separator, pasted it groups no thousands", false, false, "1,5", "", true, "1.5", false},
        {"letters", false, false, "12ab34", "", true, "", true},
        {"not a number", false, false, "NaN", "", true, "", true},
        {"a third decimal", false, false, "1.234", "", true, "", true},
        {"full-width digits", false, false, QStringLiteral("１２３"), "123", false, "123", false},
        {"beyond 32 bits", true, false, "2147483648", "", true, "", true},
        {"a decimal point in the whole-number edit", true, false, "1.5", "", true, "", true},
        {"commas in the whole-number edit, typed or pasted", true, false, "1,2,3", "", true, "", true},
        {"a comma before one digit in the whole-number edit", true, false, "1,5", "", true, "", true},
        {"a comma before two digits in the whole-number edit", true, false, "12,34", "", true, "", true},
        {"a comma before three digits in the whole-number edit", true, false, "1,234", "1234", false, "", true},
        {"a minus sign the entry takes from no route", false, true, "-5", "", true, "", true},
        {"an exponent that writes out three decimals", false, false, "1.5e-2", "", true, "", true},
        {"a thousandth as an exponent", false, false, "1e-3", "", true, "", true},
        {"an exponent no key types", false, false, "1e3", "", true, "", true},
        {"an exponent in the whole-number edit", true, false, "1E3", "", true, "", true},
        {"a number too small for a double", false, false, "1e-320", "", true, "", true},
        {"seventeen significant digits", false, false, "12345678901234567", "", true, "", true},
        {"twenty nines", false, false, "99999999999999999999", "", true, "", true},
        {"fifteen significant digits are kept", false, false, "1234567890123.45", "1234567890123.45", false,
         "1234567890123.45", false},
        {"a lone minus sign is no number", false, false, "-", "", true, "", true},
        {"a lone minus sign in the whole-number edit", true, false, "-", "", true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto entry = [&] {
            TOvCustomDBFloatEdit* edit =
                c.whole ? static_cast<TOvCustomDBFloatEdit*>(focused<TOvIntegerEdit>([](QWidget* f) { return new TOvIntegerEdit(f); }))
                        : focused<TOvCustomDBFloatEdit>([](QWidget* f) { return new TOvCustomDBFloatEdit(f); });
            edit->set_MustCorr(c.noMinus);
            return edit;
        };
        const auto after = [&](const std::function<void()>& enter, bool& told) {
            TOvCustomDBEdit* edit = entry();
            enter();
            key(Qt::Key_Tab);
            const std::vector<std::string> texts = shownTexts();
            told = !texts.empty() && std::all_of(texts.begin(), texts.end(), [](const std::string& t) {
                       return t == kInvalidNumber || t == kInt32Range;
                   });
            EXPECT_TRUE(told || texts.empty());
            // A refused text is never emptied: the entry keeps it and the focus.
            if (edit->hasFocus()) {
                EXPECT_TRUE(told);
                EXPECT_FALSE(edit->text().isEmpty());
                return QString();
            }
            const Variant value = edit->GetValue();
            return value.isEmpty() ? QString() : QString::fromStdString(value.toText());
        };
        bool pasteTold = false, typingTold = false;
        EXPECT_EQ(after([&] {
                      QApplication::clipboard()->setText(c.text);
                      key(Qt::Key_V, Qt::ControlModifier);
                  }, pasteTold),
                  c.pasted);
        EXPECT_EQ(pasteTold, c.pasteTold);
        EXPECT_EQ(after([&] { type(c.text); }, typingTold), c.typed);
        EXPECT_EQ(typingTold, c.typingTold);
    }
}

// A pasted text is read by the one number reader; the comma key itself types the decimal separator
// (or nothing in the whole-number entry), which the table above covers.
TEST_F(EntryRoutesTest, ACommaPastedGroupsThousandsOrIsRefusedInEveryNumberEntry) {
    struct Case {
        const char* behaviour;
        QString text;
        QString value;  // in every entry after leaving; empty: refused with the message
    };
    const Case cases[] = {
        {"a full-width comma alone", QStringLiteral("，"), ""},
        {"a comma alone", ",", ""},
        {"two commas", ",,", ""},
        {"a comma between blanks", " , ", ""},
        {"a comma before one digit", "1,5", ""},
        {"a comma before two digits", "12,34", ""},
        {"commas between single digits", "1,2,3", ""},
        {"a comma after a leading zero", "0,123", ""},
        {"a comma in the decimals", "1.2,3", ""},
        {"thousands grouped", "1,234", "1234"},
        {"millions grouped", "1,234,567", "1234567"},
        {"full-width thousands", QStringLiteral("１，２３４"), "1234"},
    };
    enum class Entry { Float, Integer, Money };
    const auto make = [](Entry kind) -> std::function<TOvCustomDBFloatEdit*(QWidget*)> {
        if (kind == Entry::Integer) return [](QWidget* f) { return new TOvIntegerEdit(f); };
        return [kind](QWidget* f) {
            auto* edit = new TOvCustomDBFloatEdit(f);
            edit->setCurrency(kind == Entry::Money);
            return edit;
        };
    };
    for (const auto& c : cases) {
        for (const Entry kind : {Entry::Float, Entry::Integer, Entry::Money}) {
            SCOPED_TRACE(std::string(c.behaviour) + " in entry " + std::to_string(static_cast<int>(kind)));
            TOvCustomDBFloatEdit* edit = focused<TOvCustomDBFloatEdit>(make(kind));
            QApplication::clipboard()->setText(c.text);
            key(Qt::Key_V, Qt::ControlModifier);
            key(Qt::Key_Tab);
            const Variant value = edit->GetValue();
            EXPECT_EQ(value.isEmpty() ? QString() : QString::fromStdString(value.toText()), c.value);
            const std::vector<std::string> told = shownTexts();
            if (c.value.isEmpty()) {
                EXPECT_FALSE(told.empty()) << "refused without a word";
                for (const std::string& text : told) EXPECT_EQ(text, kInvalidNumber);
            } else {
                EXPECT_TRUE(told.empty());
            }
        }
    }
}

TEST_F(EntryRoutesTest, ADateOrTimeWithABlankIsTheSameOnEveryRouteWhateverTheMaskMadeOfTheKeys) {
    struct Case {
        const char* behaviour;
        TDateTimeKind kind;
        QString text;
        QString value;
    };
    const Case cases[] = {
        {"a blank before the year", dtkDate, " 1980-05-06", "1980-05-06"},
        {"a blank before the last day of a year", dtkDate, " 2024-12-31", "2024-12-31"},
        {"a blank before a date whose parts could be swapped", dtkDate, " 2006-07-08", "2006-07-08"},
        {"a blank after the year", dtkDate, "2006 -07-08", "2006-07-08"},
        {"a blank before a time", dtkTime, " 12:30:00", "12:30:00"},
        {"a blank after the hours", dtkTime, "12 :30:00", "12:30:00"},
    };
    for (const Route route : {Route::Typed, Route::InputMethod, Route::Paste, Route::Drop}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.behaviour) + " by route " + std::to_string(static_cast<int>(route)));
            EXPECT_EQ(dateAfter(route, c.text, c.kind), c.value);
            EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        }
    }
}

// Typed keys, an input method's commit, a paste and a drop end in the one reader of dates and of
// times, left with Tab or with Enter: the same value, or the same refusal, and the same words to
// the operator.
TEST_F(EntryRoutesTest, ADateOrTimeIsReadByTheOneReaderWhicheverRouteItCameAndWhicheverKeyLeftIt) {
    for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        for (const Route route : {Route::Typed, Route::InputMethod, Route::Paste, Route::Drop}) {
            for (const DateReadingCase& c : dateReadingCases()) {
                // A tab key leaves the entry: a tab comes between the parts only by the other routes.
                if (route == Route::Typed && c.text.contains(QLatin1Char('\t'))) continue;
                // A paste or a drop is read, or refused leaving the entry empty, before any key
                // leaves it; Enter in an entry left empty is another case (today's date).
                if (leave == Qt::Key_Return && (route == Route::Paste || route == Route::Drop)) continue;
                SCOPED_TRACE(std::string(c.behaviour) + " by route " + std::to_string(static_cast<int>(route)) +
                             (leave == Qt::Key_Tab ? ", left with Tab" : ", left with Enter"));
                EXPECT_EQ(dateAfter(route, c.text, c.kind, leave), c.value);
                EXPECT_EQ(shownTexts(), c.told);
            }
        }
    }
}

// However many of its keys a number entry refuses, the typing is told once, and leaving, which
// refuses what is left, does not tell it again.
TEST_F(EntryRoutesTest, ATypedNumberWithSeveralRefusedKeysIsToldOnce) {
    const struct {
        const char* behaviour;
        QString typed;
    } cases[] = {
        {"an exponent with its sign", "1e-320"},
        {"letters among the digits", "12ab34"},
        {"a second and a third decimal separator", "1.2.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto* edit = focused<TOvCustomDBFloatEdit>([](QWidget* f) { return new TOvCustomDBFloatEdit(f); });
        type(c.typed);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{kInvalidNumber});
        // Leaving is another attempt, refused and told, the text kept.
        const QString shownText = edit->text();
        key(Qt::Key_Tab);
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{kInvalidNumber, kInvalidNumber}));
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->text(), shownText);
    }
    // A refusal corrected with Backspace is over: the next refused key is told again.
    auto* edit = focused<TOvCustomDBFloatEdit>([](QWidget* f) { return new TOvCustomDBFloatEdit(f); });
    type("12e");
    key(Qt::Key_Backspace);
    type("5e");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{kInvalidNumber, kInvalidNumber}));
    EXPECT_EQ(edit->text(), "15");
}

TEST_F(EntryRoutesTest, AComboMenusPasteAndALimitedMemosPasteSayWhatTheyLeftOut) {
    // The combo's right-click menu pastes as its keys do, with the hint for what it dropped.
    auto* combo = focused<TOvComboBox>([](QWidget* f) {
        auto* box = new TOvComboBox(f);
        box->setStyle(csDropDown);
        return box;
    });
    ASSERT_NE(combo->lineEdit(), nullptr);
    QApplication::clipboard()->setText(QStringLiteral("甲") + QChar(1) + QChar(0x202E) + QStringLiteral("乙"));
    // Picks the menu's paste once the menu is up; the timer goes with the test either way.
    QTimer pick;
    pick.setSingleShot(true);
    QObject::connect(&pick, &QTimer::timeout, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = pasteEntry(*menu);
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    });
    pick.start(0);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, combo->lineEdit()->rect().center(),
                                combo->lineEdit()->mapToGlobal(combo->lineEdit()->rect().center()));
    QApplication::sendEvent(combo->lineEdit(), &menuEvent);
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("甲乙"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(shown()[0].text).startsWith(kPasteHint));

    // A memo of 4 bytes keeps what fits of a dropped text, and says it cut the rest.
    auto* memo = focused<TOvMemo>([](QWidget* f) {
        auto* m = new TOvMemo(f);
        m->SetMaxLength(4);
        return m;
    });
    EXPECT_TRUE(dropText(memo->viewport(), QStringLiteral("12ab34")));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("12ab"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(shown()[0].text).startsWith(kCutHint));
}
