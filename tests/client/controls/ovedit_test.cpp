// The general edit: input filters, integer conversion, value model, required-entry check,
// Escape, button shortcuts, inner labels and the bound use.
#include <cstdlib>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMargins>
#include <QMenu>
#include <QTimer>

#include "client/controls/controls_common.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "platform/recordset.h"
#include "client/controls/qt_ui_service.h"
#include "client/controls/quoted_text.h"
#include "tests/client/controls/controls_fixture.h"

using orvex::Variant;
namespace ui = orvex::ui;

namespace {

// Records every value _OnValueChanged delivers, in order, so a test can count the firings and
// check the last value.
struct Events {
    std::vector<Variant> values;
    void attach(TOvCustomDBEdit* edit) {
        edit->_OnValueChanged = [this](QObject*, const Variant& value) { values.push_back(value); };
    }
};

}  // namespace

// Each format keeps only its own characters. etInteger keeps "-" and the digits but drops "." and
// letters, so "-1.5a" becomes "-15". etNumeral keeps the "." and drops the trailing "+". etString
// drops Chinese and "_". etChinese keeps only double-byte characters. etDigitalnChar drops "-",
// "_" and "€".
TEST_F(ControlsTest, FmtStrFiltersTypedCharacters) {
    struct Case {
        TFmtType type;
        QString typed;
        QString expected;
    };
    // "€" is byte 128 in GBK, below the double-byte range.
    const Case cases[] = {
        {TFmtType::etAllPrintable, "a1 中-.", "a1 中-."},
        {TFmtType::etCharacter, "a1 B中-", "a B"},
        {TFmtType::etDigital, "1a2", "12"},
        {TFmtType::etString, "a1 中_Z", "a1 Z"},
        {TFmtType::etNumeral, "-1.5a+", "-1.5"},
        {TFmtType::etInteger, "-1.5a", "-15"},
        {TFmtType::etChinese, "中a1文€ ", "中文"},
        {TFmtType::etDigitalnChar, "a1 中-_€", "a1 中"},
    };
    // Each format gets a fresh form and a fresh edit, so the filters never meet.
    for (const auto& c : cases) {
        freshForm();
        auto* edit = new TOvEdit(form.get());
        edit->setObjectName("edt_code");
        edit->set_FmtStr(c.type);
        showForm();
        edit->setFocus();
        type(c.typed);
        EXPECT_EQ(edit->text(), c.expected) << static_cast<int>(c.type);
        key(Qt::Key_Backspace);  // every filter takes Backspace
        // After Backspace, only the last kept character is gone.
        EXPECT_EQ(edit->text(), c.expected.left(c.expected.size() - 1)) << static_cast<int>(c.type);
    }
}

// Setting a format makes the edit left-aligned, even after it was set to align right.
TEST_F(ControlsTest, SettingFmtStrLeftJustifies) {
    auto* edit = new TOvEdit(form.get());
    edit->SetAlignment(Qt::AlignRight);
    edit->set_FmtStr(TFmtType::etDigital);
    EXPECT_TRUE(edit->alignment() & Qt::AlignLeft);
}

TEST_F(ControlsTest, IntegerEditConvertsOnLeaving) {
    // The title given here is the caption of the error box checked below.
    orvex::client::SetApplicationTitle("澄岳ERP");
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("edt_count");
    auto* next = new TOvEdit(form.get());
    next->setObjectName("edt_next");
    next->move(0, 40);
    edit->set_FmtStr(TFmtType::etInteger);
    showForm();

    edit->setFocus();
    // On leaving, "007" is converted to the integer and shown as "7", with no message.
    type("007");
    key(Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(focused(), "edt_next");
    EXPECT_TRUE(shown().empty());

    edit->setFocus();
    key(Qt::Key_Backspace);
    // "-" alone is not an integer. Leaving shows an error box, keeps the focus and keeps the text.
    // shown() gathers every box so far, so later counts include this one.
    type("-");
    key(Qt::Key_Tab);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "无效的整数-");
    EXPECT_EQ(messages[0].caption, "澄岳ERP");
    EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(focused(), "edt_count");
    EXPECT_EQ(edit->text(), "-");

    key(Qt::Key_Backspace);  // an empty integer edit leaves without a conversion
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "edt_next");
    EXPECT_EQ(shown().size(), 1u);
}

// With an empty title the box's caption is "错误". Of the 120 typed nines, the message quotes the
// first 40, followed by the cut mark.
TEST_F(ControlsTest, AnIntegerEditsRefusalHasATitleAndAQuoteItsBoxShowsWhole) {
    // Before the program has a title of its own, the box still says what it is.
    orvex::client::SetApplicationTitle(QString());
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("edt_count");
    auto* next = new TOvEdit(form.get());
    next->setObjectName("edt_next");
    next->move(0, 40);
    edit->set_FmtStr(TFmtType::etInteger);
    showForm();
    edit->setFocus();
    type(QString(120, QLatin1Char('9')));
    key(Qt::Key_Tab);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "错误");
    EXPECT_EQ(QString::fromStdString(messages[0].text),
              QStringLiteral("无效的整数") + QString(40, QLatin1Char('9')) + orvex::client::quotedCutMark());
    // The title is set back here, so what comes after sees the usual caption.
    orvex::client::SetApplicationTitle(QStringLiteral("澄岳ERP"));
    // With ORVEX_SHOTS (under xvfb-run), the box as the desktop shows it.
    if (const char* folder = std::getenv("ORVEX_SHOTS"); folder != nullptr && *folder != '\0') {
        // The timer is queued before the box, because messageBox returns only when the box closes.
        // After 200 ms the timer saves a picture of the open box and closes it.
        QTimer::singleShot(200, [folder] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                EXPECT_TRUE(box->grab().save(QString::fromStdString(std::string(folder) + "/integer-refusal.png")));
                box->close();
            }
        });
        QtUiService().messageBox(messages[0].caption, messages[0].text, messages[0].flags);
    }
}

// Each case is a run of SetValue calls with the events it should raise, the stored value and the
// text. A value equal to the last one, and of the same kind, fires nothing; int 5 then text "5"
// fires twice because the kinds differ. A second float changes the text but neither the stored
// value nor the event count. Null fires and empties the text. No case shows a box.
TEST_F(ControlsTest, SetValueFiresOnTypeChangeAndOnChangedIntegersOrTexts) {
    struct Case {
        const char* name;
        std::vector<Variant> set;
        std::size_t events;
        Variant stored;
        QString text;
    };
    const Case cases[] = {
        {"a value over an unassigned edit fires", {Variant(std::int32_t{5})}, 1, Variant(std::int32_t{5}), "5"},
        {"equal integers fire once", {Variant(std::int32_t{5}), Variant(std::int32_t{5})}, 1, Variant(std::int32_t{5}), "5"},
        {"different integers fire twice", {Variant(std::int32_t{5}), Variant(std::int32_t{6})}, 2, Variant(std::int32_t{6}), "6"},
        {"integer then text fires twice", {Variant(std::int32_t{5}), Variant("5")}, 2, Variant("5"), "5"},
        {"equal texts fire once", {Variant("张三"), Variant("张三")}, 1, Variant("张三"), "张三"},
        {"different texts fire twice", {Variant("张三"), Variant("李四")}, 2, Variant("李四"), "李四"},
        {"a second float is shown but not stored", {Variant(2.5), Variant(3.5)}, 1, Variant(2.5), "3.5"},
        {"Null shows an empty text", {Variant("x"), Variant::null()}, 2, Variant::null(), ""},
        {"Unassigned over unassigned is no change", {Variant()}, 0, Variant(), ""},
    };
    for (const auto& c : cases) {
        freshForm();
        auto* edit = new TOvEdit(form.get());
        Events events;
        events.attach(edit);
        for (const auto& value : c.set) edit->SetValue(value);
        EXPECT_EQ(events.values.size(), c.events) << c.name;
        EXPECT_EQ(edit->StoredValue(), c.stored) << c.name;
        EXPECT_EQ(edit->text(), c.text) << c.name;
        // The last event carries the value that ended up stored.
        if (!events.values.empty()) {
            EXPECT_EQ(events.values.back(), c.stored) << c.name;
        }
        EXPECT_TRUE(shown().empty()) << c.name;
    }
}

TEST_F(ControlsTest, LeavingStoresTheTextAsString) {
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("edt_age");
    auto* next = new TOvEdit(form.get());
    next->setObjectName("edt_next");
    next->move(0, 40);
    Events events;
    events.attach(edit);
    showForm();

    edit->SetValue(Variant(std::int32_t{5}));
    edit->setFocus();
    // Leaving stores the text as a string even when nothing was typed, so the int32 5 becomes "5"
    // and a second event fires.
    next->setFocus();  // untouched, but the integer becomes the text "5"
    ASSERT_EQ(events.values.size(), 2u);
    EXPECT_EQ(events.values[1], Variant("5"));

    edit->setFocus();
    next->setFocus();  // same text again: no event
    EXPECT_EQ(events.values.size(), 2u);

    edit->setFocus();
    // Typing changes the text, and leaving stores "42" with a third event.
    type("42");
    next->setFocus();
    ASSERT_EQ(events.values.size(), 3u);
    EXPECT_EQ(events.values[2], Variant("42"));
}

// The text comes back as it is, blanks included. Null makes the value unassigned, and ClearValue
// empties both GetValue and StoredValue.
TEST_F(ControlsTest, GetValueIsTheTextOrUnassigned) {
    auto* edit = new TOvEdit(form.get());
    EXPECT_TRUE(edit->GetValue().isEmpty());
    edit->setText("  ");
    EXPECT_EQ(edit->GetValue(), Variant("  "));
    edit->SetValue(Variant::null());
    EXPECT_TRUE(edit->GetValue().isEmpty());
    edit->SetValue(Variant(std::int32_t{12}));
    edit->ClearValue();
    EXPECT_TRUE(edit->GetValue().isEmpty());
    EXPECT_TRUE(edit->StoredValue().isEmpty());
}

TEST_F(ControlsTest, AValueThatCannotBeShownIsReportedAndStillStored) {
    auto* edit = new TOvEdit(form.get());
    Events events;
    events.attach(edit);
    // A byte array cannot be shown as text. SetValue warns with caption "提示", and the event still
    // fires once, so the value is still taken.
    edit->SetValue(Variant(orvex::ByteArray{1, 2, 3}));
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "提示");
    EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONWARNING);
    EXPECT_FALSE(messages[0].text.empty());
    EXPECT_EQ(events.values.size(), 1u);
}

// With its text empty, CheckNotEmpty returns false. It warns with the label's caption followed by
// "：不允许为空！" and moves the focus to the edit.
TEST_F(ControlsTest, CheckNotEmptyWarnsWithTheLabelAndTakesTheFocus) {
    auto* name = new TOvEdit(form.get());
    name->setObjectName("edt_name");
    name->_EditLabel()->setCaption("姓名");
    auto* other = new TOvEdit(form.get());
    other->setObjectName("edt_other");
    other->move(0, 40);
    showForm();
    other->setFocus();

    EXPECT_FALSE(name->CheckNotEmpty());
    auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "提示");
    EXPECT_EQ(messages[0].text, "姓名：不允许为空！");
    EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONWARNING);
    EXPECT_EQ(focused(), "edt_name");

    name->setText("王");
    name->setCursorPosition(0);
    other->setFocus();
    // A text is enough to pass, and with set_Empty(true) an empty text passes too. Neither case
    // shows a box or takes the focus.
    EXPECT_TRUE(name->CheckNotEmpty());
    name->setText("");
    name->set_Empty(true);
    EXPECT_TRUE(name->CheckNotEmpty());
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(focused(), "edt_other");

    // The text is tested, not the stored value.
    name->set_Empty(false);
    // The stored "赵" does not count, because only the text is checked. The failing check also puts
    // the caret at 0 and shows a second box.
    name->SetValue(Variant("赵"));
    name->setText("");
    EXPECT_FALSE(name->CheckNotEmpty());
    EXPECT_EQ(name->cursorPosition(), 0);
    EXPECT_EQ(shown().size(), 2u);
}

// Escape brings back the last text that SetValue gave, here "原值", and selects it all. Once leaving
// has posted "新", Escape turns "新x" back into "新" and not into "原值".
TEST_F(ControlsTest, EscapeRestoresTheLastGivenOrPostedText) {
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("edt_memo");
    auto* next = new TOvEdit(form.get());
    next->setObjectName("edt_next");
    next->move(0, 40);
    showForm();

    edit->SetValue(Variant("原值"));
    next->setFocus();
    edit->setFocus();
    type("改");
    EXPECT_EQ(edit->text(), "改");
    key(Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "原值");
    EXPECT_EQ(edit->selectedText(), "原值");

    edit->selectAll();
    type("新");
    next->setFocus();  // leaving posts the text
    edit->setFocus();
    edit->end(false);
    type("x");
    key(Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "新");
}

// Typing "q" clicks the button whose shortcut is 'Q': _OnDown runs once, then _OnClick with the
// button as sender. The letter never reaches the text, while "w" does.
TEST_F(ControlsTest, ButtonShortcutClicksAndTheKeyNeverReachesTheText) {
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("edt_file");
    TVisibleEditButton* button = edit->_EditButtons()->Add();
    button->set_Style(TEditButtonStyle::ebsEllipsis);
    button->set_ShortCut('Q');
    int clicks = 0, downs = 0;
    button->_OnClick = [&](QObject* sender, bool&) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    button->_OnDown = [&](QObject*, bool, bool&, bool&) { ++downs; };
    showForm();
    edit->setFocus();

    type("q");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(edit->text(), "");
    type("w");
    EXPECT_EQ(edit->text(), "w");

    // The mouse on the button control does the same; the main button of a general edit is hidden.
    TEditButtonControl* control = edit->ButtonControl(1);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(edit->ButtonControl(0)->isVisible());
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    // The right text margin is the button's width plus 1, so the text stops short of the button.
    EXPECT_EQ(edit->textMargins().right(), control->width() + 1);
}

// The before-label, 20 wide, makes a left margin of 24. With setPercent the after-label's 50 is
// half of the content width, so the right margin is that half, rounded, plus 4. Clicking the
// before-label's QLabel fires _OnLabelClick. Hiding the label removes its QLabel and sets the
// margin back to 0.
TEST_F(ControlsTest, InnerLabelsNarrowTheTextAndReportClicks) {
    auto* edit = new TOvEdit(form.get());
    int clicks = 0;
    edit->_OnLabelClick = [&](QObject*) { ++clicks; };
    showForm();
    edit->_BefLabel()->setText("￥");
    edit->_BefLabel()->setWidth(20);
    edit->_BefLabel()->setVisible(true);
    edit->_AftLabel()->setText("元");
    edit->_AftLabel()->setWidth(50);
    edit->_AftLabel()->setPercent(true);
    edit->_AftLabel()->setVisible(true);

    EXPECT_EQ(edit->textMargins().left(), 24);
    EXPECT_EQ(edit->textMargins().right(), std::lround(edit->contentsRect().width() * 0.5) + 4);
    QLabel* before = edit->_BefLabel()->LabelControl();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->text(), "￥");
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    edit->_BefLabel()->setVisible(false);
    EXPECT_EQ(edit->_BefLabel()->LabelControl(), nullptr);
    EXPECT_EQ(edit->textMargins().left(), 0);
}

// The name field is a varchar of size 6 and age an integer, in a single row. Binding shows "张三"
// and "30", takes 6 as the maximum length, and right-aligns the integer field.
TEST_F(ControlsTest, BoundEditShowsAndWritesItsField) {
    auto rows = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
        {"name", orvex::AdoType::adVarChar, 6, true}, {"age", orvex::AdoType::adInteger, 0, true}});
    rows->appendRow({Variant("张三"), Variant(std::int32_t{30})});
    TDataSource source;
    source.setDataSet(rows);

    auto* name = new TOvEdit(form.get());
    name->setObjectName("edt_name");
    auto* age = new TOvEdit(form.get());
    age->setObjectName("edt_age");
    age->move(0, 40);
    name->set_DataSource(&source);
    name->set_DataField("name");
    age->set_DataSource(&source);
    age->set_DataField("age");
    showForm();

    EXPECT_EQ(name->text(), "张三");
    EXPECT_EQ(age->text(), "30");
    EXPECT_EQ(name->MaxLength(), 6);  // the field's size in GBK bytes
    EXPECT_TRUE(age->alignment() & Qt::AlignRight);

    name->setFocus();
    // Each character here takes 2 GBK bytes, so only three fit into 6, and leaving writes "李四五" to
    // the row.
    type("李四五六");  // the fourth character does not fit six bytes
    age->setFocus();
    EXPECT_EQ(rows->value("name"), Variant("李四五"));

    type("4x2");  // an integer field refuses the letter
    name->setFocus();
    // With the "x" refused, leaving writes "42" to the integer field as int32 42.
    EXPECT_EQ(rows->value("age"), Variant(std::int32_t{42}));
}

// With a 1 in the second mask field, the literals stay in the masked text, and the "/" shows as
// "-". With 0 only the typed digits remain. In "(999)000", five digits leave the last required
// place blank.
TEST_F(ControlsTest, MaskedEntryKeepsLiteralsAndRefusesAnIncompleteText) {
    struct Case {
        const char* mask;
        QString typed;
        QString masked;
    };
    const Case cases[] = {
        {"0000/00/00;1;_", "20050301", "2005-03-01"},
        {"0000/00/00;0;_", "20050301", "20050301"},
        {"(999)000;1;_", "12345", "(123)45 "},
    };
    for (const auto& c : cases) {
        freshForm();
        auto* edit = new TOvEdit(form.get());
        edit->set_EditMask(c.mask);
        showForm();
        edit->setFocus();
        edit->home(false);
        type(c.typed);
        EXPECT_EQ(edit->MaskedText(), c.masked) << c.mask;
    }

    // The last required digit is missing: leaving shows the mask error and keeps the focus.
    auto* next = new TOvEdit(form.get());
    next->setObjectName("edt_next");
    next->move(0, 40);
    next->show();
    // Only the last case's edit, with the "(999)000" mask and one digit short, is on the form now.
    auto* edit = form->findChild<TOvEdit*>();
    edit->setObjectName("edt_code");
    edit->setFocus();
    key(Qt::Key_Tab);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(focused(), "edt_code");
}

namespace {

// A fresh form holding one shown entry, focused, with the format and the byte limit given, for
// what an input method commits into it.
class InputMethodCommitTest : public ControlsTest {
protected:
    // The byte limit is in GBK bytes. In these cases a limit of 0 cuts nothing.
    TOvEdit* focusedEntry(TFmtType type, int maxLength) {
        freshForm();
        auto* edit = new TOvEdit(form.get());
        edit->setObjectName("edt_code");
        edit->set_FmtStr(type);
        edit->SetMaxLength(maxLength);
        showForm();
        edit->setFocus();
        return edit;
    }
};

// Sends what an input method commits when the operator picks a candidate.
void commitFromInputMethod(QWidget* target, const QString& text) {
    // The preedit "zhong" comes first, as during composing; the commit that follows replaces it
    // with the chosen text.
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QApplication::sendEvent(target, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

}  // namespace

// Full-width "２" is not a digit for etDigital, so "1a２3中" keeps "13". Under a limit of 5, "中文字符"
// keeps two characters (4 bytes), since a third would make 6. "a中b" is 4 bytes and fits whole.
TEST_F(InputMethodCommitTest, InputMethodCommitsPassTheFiltersAndTheLengthLimit) {
    struct Case {
        const char* behaviour;
        TFmtType type;
        int maxLength;
        QString committed;
        QString expected;
    };
    const Case cases[] = {
        {"digits only: letters and full-width digits are dropped", TFmtType::etDigital, 0, "1a２3中", "13"},
        {"letters only", TFmtType::etCharacter, 0, "ab1中c", "abc"},
        {"Chinese only", TFmtType::etChinese, 0, "中a文", "中文"},
        {"the GBK limit keeps what fits", TFmtType::etAllPrintable, 5, "中文字符", "中文"},
        {"a mixed commit within the limit", TFmtType::etAllPrintable, 5, "a中b", "a中b"},
    };
    for (const auto& c : cases) {
        TOvEdit* edit = focusedEntry(c.type, c.maxLength);
        commitFromInputMethod(edit, c.committed);
        EXPECT_EQ(edit->text(), c.expected) << c.behaviour;
    }
}

// In the integer entry, "12ab３4" keeps 1, 2, ３ (read as 3) and 4. The entry shows "1,234", with a
// group separator, and its value is 1234.
TEST_F(ControlsTest, InputMethodCommitsInANumberEntryAreFilteredToo) {
    auto* edit = new TOvIntegerEdit(form.get());
    edit->setObjectName("int_count");
    showForm();
    edit->setFocus();
    // A full-width digit is the digit it stands for, as a pasted one is; letters go.
    commitFromInputMethod(edit, "12ab３4");
    EXPECT_EQ(edit->text(), "1,234");
    EXPECT_EQ(edit->GetValue().toDouble(), 1234);
}

namespace {

// Sends an input method's commit that replaces `length` characters starting `from` characters
// after the caret (negative: before it), as a reconversion does.
void commitReplacing(QWidget* target, const QString& text, int from, int length) {
    QInputMethodEvent commit;
    commit.setCommitString(text, from, length);
    QApplication::sendEvent(target, &commit);
}

}  // namespace

// "12345" with the caret after "4" and a commit at offset -3 for 3 characters replaces "234". A
// commit with no digits changes nothing, "234" included. Under a limit of 5, replacing "234" frees
// 3 bytes: "问" (2) fits and "题" would not, giving "1问5".
TEST_F(InputMethodCommitTest, AnInputMethodCommitReplacingTextPassesTheFiltersAndTheLimit) {
    struct Case {
        const char* behaviour;
        TFmtType type;
        int maxLength;
        QString before;
        QString committed;
        QString expected;  // the commit replaces "234" (or its bytes' worth) before the caret
    };
    const Case cases[] = {
        {"digits only: nothing of a commit without digits", TFmtType::etDigital, 0, "12345", "ab中", "12345"},
        {"digits only: the digits of a mixed commit", TFmtType::etDigital, 0, "12345", "a9中8", "1985"},
        {"the GBK limit keeps what fits in the replaced bytes", TFmtType::etAllPrintable, 5, "12345", "问题提", "1问5"},
        {"any text when nothing filters", TFmtType::etAllPrintable, 0, "12345", "问题", "1问题5"},
    };
    for (const auto& c : cases) {
        TOvEdit* edit = focusedEntry(c.type, c.maxLength);
        edit->setText(c.before);
        edit->setCursorPosition(4);
        commitReplacing(edit, c.committed, -3, 3);
        EXPECT_EQ(edit->text(), c.expected) << c.behaviour;
    }
}

// The limit is 10 bytes and "问" takes 2. An empty entry takes five. After "abc" (3 bytes) three
// fit, since a fourth would make 11. A caret in "ab" leaves 8 bytes for "XYZ12345". Replacing
// three of five "问" frees 6 bytes for "abcdef".
TEST_F(ControlsTest, AnOverLongPasteKeepsThePartThatFitsAsTypingDoes) {
    const QString longText(10000, QChar(u'问'));
    struct Case {
        const char* behaviour;
        QString before;
        int selectFrom, selectLength;  // the selection the paste replaces; the caret when the length is 0
        QString clipboard;
        const char* how;  // "key", "shift-insert" or "menu"
        QString expected;
    };
    const Case cases[] = {
        {"10,000 characters into an empty entry", "", 0, 0, longText, "key", "问问问问问"},
        {"the same through Shift+Insert", "", 0, 0, longText, "shift-insert", "问问问问问"},
        {"the same through the context menu", "", 0, 0, longText, "menu", "问问问问问"},
        {"cut at a character, not inside one", "abc", 3, 0, longText, "key", "abc问问问"},
        {"at the caret, the text after it kept", "ab", 1, 0, "XYZ12345678", "key", "aXYZ12345b"},
        {"over a selection, whose bytes are free", "问问问问问", 1, 3, "abcdefgh", "menu", "问abcdef问"},
        {"a paste that fits is taken whole", "ab", 2, 0, "问题", "key", "ab问题"},
    };
    for (const auto& c : cases) {
        freshForm();
        auto* edit = new TOvEdit(form.get());
        edit->setObjectName("edt_name");
        edit->SetMaxLength(10);
        showForm();
        edit->setFocus();
        edit->setText(c.before);
        if (c.selectLength > 0) edit->setSelection(c.selectFrom, c.selectLength);
        else edit->setCursorPosition(c.selectFrom);
        QApplication::clipboard()->setText(c.clipboard);
        const std::string how = c.how;
        if (how == "key") {
            key(Qt::Key_V, Qt::ControlModifier);
        } else if (how == "shift-insert") {
            key(Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            // The menu returned by ContextMenu is owned by the test and deleted at the end of the
            // case. Its paste action is triggered directly, without showing the menu.
            std::unique_ptr<QMenu> menu(edit->ContextMenu());
            QAction* paste = pasteEntry(*menu);
            ASSERT_NE(paste, nullptr) << c.behaviour;
            paste->trigger();
        }
        EXPECT_EQ(edit->text(), c.expected) << c.behaviour;
        key(Qt::Key_Tab);
        // Leaving stores exactly the text the cut paste left.
        EXPECT_EQ(QString::fromStdString(edit->GetValue().toText()), c.expected) << c.behaviour;
    }
}
