// The numeric entries on a form: grouping while typing, limits, accepted keys, stepping, paste
// rollback, the typing error and the calculator drop-down.
#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "client/controls/ovmoneyedit.h"
#include "client/controls/popupcalc.h"
#include "tests/client/controls/controls_fixture.h"

using orvex::Variant;
using orvex::VarType;

namespace {

class NumberEditTest : public ControlsTest {
protected:
    template <class Edit = TOvIntegerEdit>
    Edit* makeForm() {
        freshForm();
        auto* edit = new Edit(form.get());
        edit->setObjectName("edt_count");
        edit->_EditLabel()->setCaption("数量");
        auto* after = new TOvEdit(form.get());
        after->setObjectName("edt_after");
        after->move(0, 40);
        showForm();
        edit->setFocus();
        return edit;
    }
};

// The floating entry has no published form; the tests reach it as the windows' descendants would.
class FloatEdit : public TOvCustomDBFloatEdit {
public:
    using TOvCustomDBFloatEdit::TOvCustomDBFloatEdit;
};

}  // namespace

TEST_F(NumberEditTest, IntegerEditGroupsWhileTypingAndNotAfterLeaving) {
    auto* edit = makeForm();
    type("1234567");
    EXPECT_EQ(edit->text(), "1,234,567");
    Variant value = edit->GetValue();
    EXPECT_EQ(value.type(), VarType::Double);
    EXPECT_EQ(value.toDouble(), 1234567);
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "1234567");
    value = edit->GetValue();
    EXPECT_EQ(value.type(), VarType::Int32);
    EXPECT_EQ(value.toInt32(), 1234567);
}

TEST_F(NumberEditTest, TypingInsideGroupedDigitsKeepsTheCaretFromTheEnd) {
    auto* edit = makeForm();
    type("1234");
    EXPECT_EQ(edit->text(), "1,234");
    edit->setCursorPosition(1);  // after the "1"
    type("9");
    EXPECT_EQ(edit->text(), "19,234");
    EXPECT_EQ(edit->cursorPosition(), 2);
    key(Qt::Key_End);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left);  // caret right after the ","
    key(Qt::Key_Backspace);  // deletes the digit before the comma
    EXPECT_EQ(edit->text(), "1,234");
}

TEST_F(NumberEditTest, LimitsAndAcceptedCharacters) {
    struct Case {
        const char* behaviour;
        double min, max;
        bool mustCorr;
        QString typed, shown;
        const char* number;  // the number while focused, "none" for Unassigned
    };
    const Case cases[] = {
        {"0 rises to the minimum 1", 1, 9999, false, "0", "0", "1"},
        {"12345 falls to the maximum", 1, 9999, false, "12345", "12,345", "9999"},
        {"a lone minus is no number yet", 1, 9999, false, "-", "-", "none"},
        {"a digit after the minus is refused", 1, 9999, false, "-5", "-", "none"},
        {"minimum 5 with maximum 0: only the lower limit", 5, 0, false, "2", "2", "5"},
        {"minimum 0 with maximum 10: the upper limit", 0, 10, false, "11", "11", "10"},
        {"minimum 0 with maximum 10: no negative can be typed", 0, 10, false, "-4", "-", "none"},
        {"both 0: no limits", 0, 0, false, "-40", "-40", "-40"},
        {"minus dropped under _MustCorr", 0, 0, true, "-4", "4", "4"},
        {"letters are dropped", 0, 0, false, "1a2", "12", "12"},
        {"a comma does nothing", 0, 0, false, "1,2", "12", "12"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm();
        edit->set_MinValue(c.min);
        edit->set_MaxValue(c.max);
        edit->set_MustCorr(c.mustCorr);
        type(c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.behaviour;
        const Variant v = edit->GetValue();
        EXPECT_EQ(v.isEmpty() ? std::string("none") : v.toText(), c.number) << c.behaviour;
    }
}

TEST_F(NumberEditTest, FloatEditTakesTheDecimalSeparatorAndTwoDecimals) {
    auto* edit = makeForm<FloatEdit>();
    type("12,5");  // "," types the decimal separator
    EXPECT_EQ(edit->text(), "12.5");
    type("6");
    EXPECT_EQ(edit->text(), "12.56");
    EXPECT_EQ(edit->GetValue().toDouble(), 12.56);
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "12.56");
    // A third decimal is refused as it is typed, with the entry's words; the text left then says
    // no number that was typed, and leaving refuses it, keeping the text, as a paste of "12.567"
    // is refused.
    edit->setFocus();
    edit->selectAll();
    type("12.567");
    EXPECT_EQ(edit->text(), "12.56");
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "12.56");
    EXPECT_EQ(focused(), "edt_count");
    const auto told = shown();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].text, "输入的浮点数无效");
    EXPECT_EQ(told[1].text, "输入的浮点数无效");
}

TEST_F(NumberEditTest, SteppingWithKeysAndWheel) {
    auto* edit = makeForm();
    key(Qt::Key_Down);  // an empty entry becomes the increment, either way
    EXPECT_EQ(edit->GetValue().toDouble(), 1);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(edit->GetValue().toDouble(), 3);
    EXPECT_EQ(edit->selectedText(), edit->text());
    edit->set_MaxValue(3);
    edit->set_MinValue(1);
    key(Qt::Key_Up);
    EXPECT_EQ(edit->GetValue().toDouble(), 3);  // limited
    edit->set_Increment(0);
    key(Qt::Key_Down);
    EXPECT_EQ(edit->GetValue().toDouble(), 3);  // stepping switched off
}

TEST_F(NumberEditTest, UpDownButtonHalvesStep) {
    auto* edit = makeForm();
    edit->EditButton()->set_Style(TEditButtonStyle::ebsUpDown);
    edit->EditButton()->set_Visible(true);
    edit->set_Increment(5);
    TEditButtonControl* button = edit->ButtonControl(0);
    const QPoint top(button->width() / 2, 2), bottom(button->width() / 2, button->height() - 3);
    QTest::mouseClick(button, Qt::LeftButton, {}, top);
    QTest::mouseClick(button, Qt::LeftButton, {}, top);
    EXPECT_EQ(edit->GetValue().toDouble(), 10);
    QTest::mouseClick(button, Qt::LeftButton, {}, bottom);
    EXPECT_EQ(edit->GetValue().toDouble(), 5);
    EXPECT_FALSE(edit->CalculatorOpen());
}

TEST_F(NumberEditTest, PasteThatIsNoNumberRollsBack) {
    struct Case {
        const char* behaviour;
        QString clipboard, text;
        double number;
        bool selectedAll;
    };
    const Case cases[] = {
        {"letters roll back", "x9", "12", 12, true},
        {"digits join and group", "3456", "123,456", 123456, false},
        {"grouped digits are read", "1,000", "121,000", 121000, false},
        {"a second decimal separator rolls back", "1.2.3", "12", 12, true},
        {"a NUL between digits rolls back", QStringLiteral("3") + QChar(0) + QStringLiteral("4"), "12", 12, true},
        {"a control character between digits rolls back", QStringLiteral("3\x01") + QStringLiteral("4"), "12", 12, true},
        {"a copied cell's own line break is dropped", "34\r\n", "1,234", 1234, false},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm<FloatEdit>();
        type("12");
        QApplication::clipboard()->setText(c.clipboard);
        key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), c.text) << c.behaviour;
        EXPECT_EQ(edit->GetValue().toDouble(), c.number) << c.behaviour;
        EXPECT_EQ(edit->selectedText() == edit->text(), c.selectedAll) << c.behaviour;
        // A refused paste says why, with the entry's own message.
        if (c.selectedAll) {
            ASSERT_EQ(shown().size(), 1u) << c.behaviour;
            EXPECT_EQ(shown()[0].text, "输入的浮点数无效") << c.behaviour;
        } else {
            EXPECT_TRUE(shown().empty()) << c.behaviour;
        }
        EXPECT_EQ(focused(), "edt_count") << c.behaviour;
    }
}

TEST_F(NumberEditTest, ContextMenuPasteRollsBackToo) {
    auto* edit = makeForm();
    type("12");
    QApplication::clipboard()->setText("abc");
    std::unique_ptr<QMenu> menu(edit->ContextMenu());
    QAction* paste = pasteEntry(*menu);
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(edit->text(), "12");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "输入的浮点数无效");
}

TEST_F(NumberEditTest, DisplayTextWithoutTheFocus) {
    auto* edit = makeForm<FloatEdit>();
    key(Qt::Key_Tab);
    edit->SetValue(Variant(1234.5));
    EXPECT_EQ(edit->text(), "1234.5");  // the general float text
    edit->setCurrency(true);
    edit->SetValue(Variant(99.0));
    edit->SetValue(Variant(1234.5));
    EXPECT_EQ(edit->text(), "￥1,234.50");
    edit->set_DisplayFormat("#,##0.000元");
    EXPECT_EQ(edit->text(), "1,234.500元");
}

TEST_F(NumberEditTest, EqualFloatsFireNoEvent) {
    auto* edit = makeForm<FloatEdit>();
    std::vector<Variant> events;
    edit->_OnValueChanged = [&](QObject*, const Variant& v) { events.push_back(v); };
    edit->SetValue(Variant(2.5));
    edit->SetValue(Variant(2.5));
    EXPECT_EQ(events.size(), 1u);
    edit->SetValue(Variant(3.5));
    EXPECT_EQ(events.size(), 1u);  // same kind, not integer or text: the stored value stays
}

TEST_F(NumberEditTest, DeletingToNoNumberWhileTypingShowsTheError) {
    auto* edit = makeForm<FloatEdit>();
    type("15");
    key(Qt::Key_Left);
    type("e");  // "1e5"
    key(Qt::Key_End);
    key(Qt::Key_Backspace);  // "1e" is no number
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "错误");
    EXPECT_EQ(shown()[0].text, "输入的浮点数无效");
    EXPECT_EQ(shown()[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
    EXPECT_EQ(edit->GetValue().toDouble(), 100000);  // the previous number stays
    // Leaving refuses the text, keeping it, until the operator mends it.
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "1e");
    EXPECT_EQ(focused(), "edt_count");
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, "输入的浮点数无效");
}

TEST_F(NumberEditTest, SetValueAndItsWarning) {
    auto* edit = makeForm();
    key(Qt::Key_Tab);
    edit->SetValue(Variant(std::int32_t{42}));
    EXPECT_EQ(edit->text(), "42");
    EXPECT_EQ(edit->GetValue().type(), VarType::Int32);
    edit->SetValue(Variant("不是数"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "提示");
    edit->SetValue(Variant());
    EXPECT_TRUE(edit->GetValue().isEmpty());
    EXPECT_EQ(edit->text(), "");
}

TEST_F(NumberEditTest, CalculatorDropsDownAndGivesItsValue) {
    auto* edit = makeForm();
    edit->EditButton()->set_Visible(true);
    type("12");
    QTest::mouseClick(edit->ButtonControl(0), Qt::LeftButton);
    ASSERT_TRUE(edit->CalculatorOpen());
    EXPECT_TRUE(edit->Calculator()->isVisible());
    EXPECT_EQ(edit->Calculator()->DisplayText(), "12");
    EXPECT_EQ(focused(), "edt_count");
    type("*3");  // typed keys go to the calculator
    EXPECT_EQ(edit->text(), "12");
    key(Qt::Key_Return);
    EXPECT_FALSE(edit->CalculatorOpen());
    EXPECT_EQ(edit->GetValue().toDouble(), 36);
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "36");

    edit->setFocus();
    QTest::mouseClick(edit->ButtonControl(0), Qt::LeftButton);
    type("+1");
    key(Qt::Key_Escape);  // closes without taking the value
    EXPECT_FALSE(edit->CalculatorOpen());
    EXPECT_EQ(edit->GetValue().toInt32(), 36);
}

TEST_F(NumberEditTest, AWholeNumberBeyond32BitsIsNeverLost) {
    struct Case {
        const char* behaviour;
        QString typed;
        const char* kept;     // the value after leaving; empty: refused, naming the range
        const char* refused;  // the text the refusal keeps in the entry
    };
    const Case cases[] = {
        {"the largest whole number", "2147483647", "2147483647", ""},
        // The last digit is refused as it is typed, naming the range; what is left is no number
        // that was typed, and leaving refuses it too, keeping it, rather than storing a tenth of it.
        {"one more: the last digit is refused", "2147483648", "", "214,748,364"},
        {"ten digits beyond the range", "3000000000", "", "300,000,000"},
        {"the smallest whole number", "-2147483648", "-2147483648", ""},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm();
        std::vector<Variant> events;
        edit->_OnValueChanged = [&](QObject*, const Variant& v) { events.push_back(v); };
        type(c.typed);
        key(Qt::Key_Tab);
        if (*c.kept == 0) {
            EXPECT_EQ(focused(), "edt_count") << c.behaviour;
            EXPECT_EQ(edit->text(), c.refused) << c.behaviour;
            EXPECT_TRUE(events.empty()) << c.behaviour;
            ASSERT_EQ(shown().size(), 2u) << c.behaviour;
            for (const auto& told : shown()) EXPECT_EQ(told.text, "超出整数的范围(-2147483648 至 2147483647)") << c.behaviour;
            continue;
        }
        EXPECT_EQ(focused(), "edt_after") << c.behaviour;
        EXPECT_EQ(edit->text(), c.kept) << c.behaviour;
        ASSERT_FALSE(edit->GetValue().isEmpty()) << c.behaviour;
        EXPECT_EQ(edit->GetValue().toText(), c.kept) << c.behaviour;
        for (const Variant& v : events) EXPECT_NE(v.toText(), "") << c.behaviour;
    }
}

TEST_F(NumberEditTest, APasteBeyond32BitsRollsBackAndSteppingStopsAtTheEnd) {
    auto* edit = makeForm();
    type("12");
    QApplication::clipboard()->setText("99999999999");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(edit->GetValue().toDouble(), 12);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "超出整数的范围(-2147483648 至 2147483647)");

    edit->SetValue(Variant(std::int32_t{2147483647}));
    edit->setFocus();
    key(Qt::Key_Up);
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->GetValue().toText(), "2147483647");
}

TEST_F(NumberEditTest, AValueAnIntegerEntryCannotHoldIsRefusedInChinese) {
    struct Case {
        const char* behaviour;
        Variant value;
        const char* message;
    };
    const Case cases[] = {
        {"a 64-bit integer past 32 bits", Variant(std::int64_t{5000000000}), "数值 5000000000 超出整数的范围（-2147483648 至 2147483647）"},
        {"below the smallest", Variant(std::int64_t{-2147483649}), "数值 -2147483649 超出整数的范围（-2147483648 至 2147483647）"},
        {"a text of too many digits", Variant("99999999999"), "数值 99999999999 超出整数的范围（-2147483648 至 2147483647）"},
        {"no number at all", Variant("不是数"), "输入的整数无效"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm();
        key(Qt::Key_Tab);
        edit->SetValue(Variant(std::int32_t{42}));
        recorder->clear();
        edit->SetValue(c.value);
        ASSERT_EQ(shown().size(), 1u) << c.behaviour;
        EXPECT_EQ(shown()[0].caption, "提示") << c.behaviour;
        EXPECT_EQ(shown()[0].text, c.message) << c.behaviour;
        // The entry keeps the number it showed.
        EXPECT_EQ(edit->text(), "42") << c.behaviour;
        EXPECT_EQ(edit->GetValue().toInt32(), 42) << c.behaviour;
    }
}

namespace {

enum class NumberKind { Float, Integer, Money };

const char* const kInvalid = "输入的浮点数无效";
const char* const kInt32Range = "超出整数的范围(-2147483648 至 2147483647)";
const char* const kAmountRange = "超出金额的范围(-922337203685477.58 至 922337203685477.58)";

// A text given to each numeric entry over a value it showed, typed key by key or pasted whole.
struct RefusedCase {
    const char* behaviour;
    NumberKind kind;
    QString given;
    QString typedShows;   // what the entry shows once the typing's refused key is refused
    const char* told;     // the reason, told as the key is refused and at each attempt to leave
    const char* pasted;   // the value a paste of the same text gives; nullptr: refused with `told`
};

const RefusedCase kRefusedCases[] = {
    {"a third decimal in the floating entry", NumberKind::Float, "12.345", "12.34", kInvalid, nullptr},
    {"a third decimal in the money entry", NumberKind::Money, "12.345", "12.34", kInvalid, nullptr},
    {"a currency sign in the money entry", NumberKind::Money, "¥12.00", "12.00", kInvalid, nullptr},
    // Typed, the comma is the decimal separator; pasted, it groups thousands.
    {"an amount grouped by thousands, typed", NumberKind::Money, "1,234.56", "1.23", kInvalid, "1234.56"},
    {"a letter in the whole-number entry", NumberKind::Integer, "12a3", "123", kInvalid, nullptr},
    {"a whole number past 32 bits", NumberKind::Integer, "3000000000", "300,000,000", kInt32Range, nullptr},
    {"an amount past the largest", NumberKind::Money, "922337203685477.59", "922,337,203,685,477.5", kAmountRange, nullptr},
};

}  // namespace

// A key the entry refuses leaves a text that is not what was typed: it is neither emptied nor
// stored. Leaving the entry (Tab, or the dialog's check at 确认) refuses it as a closed list
// refuses a text outside it: the text and the focus stay, the reason is told, until the operator
// types over it. A paste of the same text is read whole: refused with the entry as it was, or taken.
TEST_F(NumberEditTest, ARefusedKeyKeepsItsTextAndTheFocusUntilTheOperatorCorrectsIt) {
    for (const RefusedCase& c : kRefusedCases) {
        for (const bool pasted : {false, true}) {
            for (const bool byTab : {true, false}) {
                SCOPED_TRACE(std::string(c.behaviour) + (pasted ? ", pasted" : ", typed") + (byTab ? ", Tab" : ", 确认's check"));
                TOvCustomDBFloatEdit* edit = c.kind == NumberKind::Float     ? makeForm<FloatEdit>()
                                             : c.kind == NumberKind::Integer ? static_cast<TOvCustomDBFloatEdit*>(makeForm<TOvIntegerEdit>())
                                                                             : makeForm<TOvMoneyEdit>();
                edit->SetValue(Variant(std::int32_t{100}));
                edit->setFocus();
                edit->selectAll();
                const QString before = edit->text();
                recorder->clear();
                if (pasted) {
                    QApplication::clipboard()->setText(c.given);
                    key(Qt::Key_V, Qt::ControlModifier);
                } else {
                    type(c.given);
                }
                if (pasted && c.pasted) {
                    EXPECT_TRUE(shown().empty());
                    key(Qt::Key_Tab);
                    EXPECT_EQ(focused(), "edt_after");
                    EXPECT_EQ(edit->GetValue().toText(), c.pasted);
                    continue;
                }
                ASSERT_EQ(shown().size(), 1u);
                EXPECT_EQ(shown()[0].text, c.told);
                EXPECT_EQ(edit->text(), pasted ? before : c.typedShows);
                if (pasted) continue;  // the entry holds what it held: nothing to refuse
                // Every attempt to leave is refused and each Tab told; the text stays. The check
                // that 确认 makes after committing the entry is told once for one click.
                for (int attempt = 2; attempt <= 3; ++attempt) {
                    if (byTab) key(Qt::Key_Tab);
                    else EXPECT_FALSE(edit->CheckNotEmpty());
                    EXPECT_EQ(focused(), "edt_count");
                    EXPECT_EQ(edit->text(), c.typedShows);
                    ASSERT_EQ(shown().size(), static_cast<std::size_t>(byTab ? attempt : 2));
                    EXPECT_EQ(shown().back().text, c.told);
                }
                // The refused text is selected: the operator types over it, and the entry is left.
                EXPECT_EQ(edit->selectedText(), edit->text());
                type("7");
                EXPECT_TRUE(edit->CheckNotEmpty());
                key(Qt::Key_Tab);
                EXPECT_EQ(focused(), "edt_after");
                EXPECT_EQ(edit->GetValue().toDouble(), 7);
                EXPECT_EQ(shown().size(), byTab ? 3u : 2u);
            }
        }
    }
}

// A point typed before its digit is a key the entry takes: never told as refused; ".5" is a half.
// Left alone, the point says no number, and leaving refuses it, keeping it.
TEST_F(NumberEditTest, APointTypedBeforeItsDigitIsTakenWithoutAWord) {
    for (const NumberKind kind : {NumberKind::Float, NumberKind::Money}) {
        SCOPED_TRACE(kind == NumberKind::Float ? "floating" : "money");
        const auto make = [&]() -> TOvCustomDBFloatEdit* {
            if (kind == NumberKind::Float) return makeForm<FloatEdit>();
            return makeForm<TOvMoneyEdit>();
        };
        TOvCustomDBFloatEdit* edit = make();
        type(".5");
        EXPECT_TRUE(shown().empty());
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), "edt_after");
        EXPECT_EQ(edit->GetValue().toDouble(), 0.5);
        edit = make();
        type(".");
        EXPECT_TRUE(shown().empty());
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), "edt_count");
        EXPECT_EQ(edit->text(), ".");
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, kInvalid);
    }
}

// The calculator of each numeric entry, driven by key events: opened and closed with Return and
// nothing computed, the entry keeps its number, every digit of it; a computation is exact; one
// whose result cannot be held exactly is refused in Chinese and the entry keeps its number.
TEST_F(NumberEditTest, TheCalculatorKeepsTheNumberItWasGivenAndComputesExactly) {
    const struct Case {
        const char* behaviour;
        NumberKind kind;
        Variant given;
        const char* opened;  // what the calculator shows on opening
        const char* keys;    // typed into the calculator, then Return
        const char* kept;    // the entry's number as its exact text afterwards (an amount with its cents)
        const char* told;    // the one message, or ""
    } cases[] = {
        {"an amount past 2^53, nothing computed", NumberKind::Money, Variant(orvex::Currency{1000000000000000100LL}),
         "100000000000000.01", "", "100000000000000.01", ""},
        {"an amount with cents, nothing computed", NumberKind::Money, Variant(orvex::Currency{123456789012345600LL}),
         "12345678901234.56", "", "12345678901234.56", ""},
        {"a cent added to an amount past 2^53", NumberKind::Money, Variant(orvex::Currency{1000000000000000100LL}),
         "100000000000000.01", "+0.01=", "100000000000000.02", ""},
        {"an amount multiplied exactly", NumberKind::Money, Variant(orvex::Currency{123456789012345600LL}),
         "12345678901234.56", "*5", "61728394506172.80", ""},
        {"a division that never ends is refused", NumberKind::Money, Variant(orvex::Currency{100000LL}), "10", "/3",
         "10.00", "计算结果不能精确表示(除不尽或小数位数过多), 未取用"},
        {"a result past the cents is refused", NumberKind::Money, Variant(orvex::Currency{100000LL}), "10", "/16", "10.00",
         "金额只能精确到分(两位小数)"},
        {"a result past the largest amount is refused", NumberKind::Money,
         Variant(orvex::Currency{9000000000000000000LL}), "900000000000000", "*2", "900000000000000.00",
         "超出金额的范围(-922337203685477.58 至 922337203685477.58)"},
        {"a division by zero is refused", NumberKind::Money, Variant(orvex::Currency{100000LL}), "10", "/0", "10.00",
         "除数不能为零"},
        {"a whole number past 2^31 is refused", NumberKind::Integer, Variant(std::int32_t{2000000000}), "2000000000",
         "*2", "2000000000", "超出整数的范围(-2147483648 至 2147483647)"},
        {"a floating number keeps its decimals", NumberKind::Float, Variant(0.1), "0.1", "+0.2", "0.30", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvCustomDBFloatEdit* edit = c.kind == NumberKind::Money     ? static_cast<TOvCustomDBFloatEdit*>(makeForm<TOvMoneyEdit>())
                                     : c.kind == NumberKind::Integer ? static_cast<TOvCustomDBFloatEdit*>(makeForm<TOvIntegerEdit>())
                                                                      : static_cast<TOvCustomDBFloatEdit*>(makeForm<FloatEdit>());
        edit->EditButton()->set_Visible(true);
        edit->SetValue(c.given);
        recorder->clear();
        QTest::mouseClick(edit->ButtonControl(0), Qt::LeftButton);
        ASSERT_TRUE(edit->CalculatorOpen());
        EXPECT_EQ(edit->Calculator()->DisplayText(), QString::fromUtf8(c.opened));
        type(QString::fromUtf8(c.keys));
        key(Qt::Key_Return);
        EXPECT_FALSE(edit->CalculatorOpen());
        EXPECT_EQ(edit->ExactText(), QString::fromUtf8(c.kept));
        std::vector<std::string> told;
        for (const auto& s : shown()) told.push_back(s.text);
        EXPECT_EQ(told, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
}
