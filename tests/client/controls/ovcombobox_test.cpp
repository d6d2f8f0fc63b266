// The combo box, the memory edit and the memo on a form: keys kept with their items, completion,
// the value-changed rule, the refusal hint, the memo's value rule and the required checks.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <functional>
#include <QTextCursor>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovmemo.h"
#include "tests/client/controls/controls_fixture.h"
#include "tests/client/drop_input.h"

using orvex::Variant;

namespace {

// Each field gets an object name, which the focus checks compare with, and a label caption, which
// the required-field messages quote. It is placed at x 80 on the form.
template <class Control>
Control* addField(QWidget* form, const char* name, const QString& caption, int top) {
    auto* control = new Control(form);
    control->setObjectName(name);
    control->_EditLabel()->setCaption(caption);
    control->move(80, top);
    return control;
}

}  // namespace

// A key travels with its item through sorting and removal. An item without a key and an item keyed
// 0 both give an empty selected key. An index out of range gives key 0.
TEST_F(ControlsTest, ComboKeysStayWithTheirItems) {
    auto* combo = addField<TOvComboBox>(form.get(), "cbx_kind", "类别", 0);
    combo->Items().AddWithKey("乙类", 20);
    combo->Items().AddWithKey("甲类", 10);
    combo->Items().Add("无键");
    combo->Items().AddWithKey("零", 0);
    // Items have been added but the current index is still none, so no key is selected.
    EXPECT_TRUE(combo->GetSelectedKey().isEmpty());  // nothing selected
    combo->model()->sort(0);  // sorting moves the keys with the items
    combo->setCurrentIndex(combo->findText("甲类"));
    EXPECT_EQ(combo->GetSelectedKey().toInt32(), 10);
    combo->removeItem(combo->findText("乙类"));
    combo->setCurrentIndex(combo->findText("甲类"));
    EXPECT_EQ(combo->GetSelectedKey().toInt32(), 10);
    combo->setCurrentIndex(combo->findText("无键"));
    EXPECT_TRUE(combo->GetSelectedKey().isEmpty());
    combo->setCurrentIndex(combo->findText("零"));
    EXPECT_TRUE(combo->GetSelectedKey().isEmpty());
    EXPECT_EQ(combo->Items().GetKey(-1), 0);
    EXPECT_EQ(combo->Items().GetKey(99), 0);
}

// The typed text is compared with the items in upper case; the characters typed stay as typed and
// only the first longer item's tail is offered, selected; leaving the field takes the offer back.
TEST_F(ControlsTest, ComboOffersTheTailOfTheFirstLongerItemAndLeavingTakesItBack) {
    struct Case {
        QString typed, text, selected;
    };
    const Case cases[] = {
        {"ab", "abC", "C"},   // "AB" equals the text and is passed over
        {"abc", "abc", ""},   // "c" replaced the offered "C"; nothing longer begins with it
        {"a", "aB", "B"},
        {"x", "x", ""},
    };
    for (const auto& c : cases) {
        // A fresh form per case means every case starts with an empty combo, no earlier text and
        // no focus.
        freshForm();
        auto* combo = addField<TOvComboBox>(form.get(), "cbx_code", "代码", 0);
        combo->Items().Add("AB");
        combo->Items().Add("ABC");
        showForm();
        combo->setFocus();
        // The typed text is compared with the items in upper case. "ab" passes over "AB", which
        // equals it, and offers the "C" of "ABC".
        type(c.typed);
        EXPECT_EQ(combo->currentText(), c.text) << c.typed.toStdString();
        EXPECT_EQ(combo->lineEdit()->selectedText(), c.selected) << c.typed.toStdString();
        EXPECT_EQ(combo->CompletionShown(), !c.selected.isEmpty());
        // The line edit must carry no QCompleter, so only the combo's own offer can change the
        // text.
        EXPECT_EQ(combo->lineEdit()->completer(), nullptr) << "the combo's own completion is the only one";
        form->setFocus();
        // After the focus moves away, the offered tail is gone and exactly the typed characters
        // remain.
        EXPECT_EQ(combo->currentText(), c.typed) << "left, the field holds what was typed";
    }
}

// Value changes are compared against the index remembered when the list was last dropped. Adding
// items raises nothing. Setting an index raises an event for the index change and another for the
// text change.
TEST_F(ControlsTest, ComboValueChangedComparesWithTheDroppedIndex) {
    auto* combo = addField<TOvComboBox>(form.get(), "cbx_kind", "类别", 0);
    std::vector<Variant> events;
    combo->_OnValueChanged = [&](QObject* sender, const Variant& v) {
        EXPECT_EQ(sender, combo);
        events.push_back(v);
    };
    combo->Items().AddWithKey("甲类", 10);
    combo->Items().AddWithKey("乙类", 20);
    EXPECT_TRUE(events.empty());  // adding chooses nothing
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setCurrentIndex(1);
    ASSERT_EQ(events.size(), 2u);  // index and text change, both differ from the dropped index
    EXPECT_EQ(events.back().toInt32(), 20);
    showForm();
    // Opening the list records index 1 as the dropped index, against which later changes are
    // compared.
    combo->showPopup();  // remembers index 1
    combo->hidePopup();
    events.clear();
    // The text equals the item at the dropped index, so no event is raised.
    combo->setEditText("乙类");
    EXPECT_TRUE(events.empty());
    combo->setCurrentIndex(-1);
    ASSERT_FALSE(events.empty());
    // With no item selected the reported value reads as 0.
    EXPECT_EQ(events.back().toInt32(), 0);
}

// CheckNotEmpty counts blanks as text. For an empty combo it records one hint whose text is the
// label caption followed by the not-empty message, and it moves the focus back to the combo. After
// set_Empty(true) an empty combo passes without a new hint. Return then moves on to the next
// field.
TEST_F(ControlsTest, ComboCheckNotEmptyAndNavigation) {
    auto* combo = addField<TOvComboBox>(form.get(), "cbx_kind", "类别", 0);
    auto* next = addField<TOvEdit>(form.get(), "edt_next", "下一项", 40);
    showForm();
    combo->setFocus();
    type("  ");
    EXPECT_TRUE(combo->CheckNotEmpty());  // blanks are text
    combo->ClearText();
    next->setFocus();
    EXPECT_FALSE(combo->CheckNotEmpty());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, "提示");
    EXPECT_EQ(shown()[0].text, "类别：不允许为空！");
    EXPECT_EQ(focused(), "cbx_kind");
    combo->set_Empty(true);
    EXPECT_TRUE(combo->CheckNotEmpty());
    EXPECT_EQ(shown().size(), 1u);
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), "edt_next");
}

// Gaining focus sets the Base colour to clSkyBlue, and leaving by Tab restores the colour from
// before.
TEST_F(ControlsTest, ComboTakesTheFocusColourAndGivesItBack) {
    auto* combo = addField<TOvComboBox>(form.get(), "cbx_kind", "类别", 0);
    addField<TOvEdit>(form.get(), "edt_next", "下一项", 40);
    const QColor before = combo->palette().color(QPalette::Base);
    showForm();
    combo->setFocus();
    EXPECT_EQ(combo->palette().color(QPalette::Base), toQColor(clSkyBlue));
    key(Qt::Key_Tab);
    EXPECT_EQ(combo->palette().color(QPalette::Base), before);
}

// A text missing from a closed list keeps the focus at every attempt to leave, with a 250×15 hint
// shown. Emptying the field hides the hint and lets the focus go with an empty text. A listed text
// passes at once.
TEST_F(ControlsTest, MemoryEditRefusesATextOutsideItsList) {
    auto* memory = addField<TOvMemoryEdit>(form.get(), "cbx_city", "城市", 0);
    addField<TOvEdit>(form.get(), "edt_next", "下一项", 40);
    memory->Items().Add("北京");
    memory->setCurrentIndex(-1);
    showForm();
    memory->setFocus();
    type("上海");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "cbx_city");  // the first attempt keeps the focus
    ASSERT_TRUE(memory->HintShowing());
    EXPECT_EQ(memory->RefusalHint()->text(), "列表中没有该值，请重新输入或选择");
    EXPECT_EQ(memory->RefusalHint()->size(), QSize(250, 15));
    for (int attempt = 2; attempt <= 3; ++attempt) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), "cbx_city") << "attempt " << attempt << " is refused alike";
        EXPECT_EQ(memory->currentText(), "上海");
        EXPECT_TRUE(memory->HintShowing());
    }
    // The user empties the field: it lets go, empty.
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_FALSE(memory->HintShowing());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "edt_next");
    EXPECT_EQ(memory->currentText(), "");

    memory->setFocus();
    type("北京");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "edt_next");
}

// With set_CanNew on, a new value is kept with its surrounding blanks and joins the list once,
// however often it is read. A value of blanks alone reads as empty although the field still has
// text.
TEST_F(ControlsTest, MemoryEditRemembersNewValues) {
    auto* memory = addField<TOvMemoryEdit>(form.get(), "cbx_city", "城市", 0);
    memory->set_CanNew(true);
    memory->Set_Value(Variant(" new "));
    EXPECT_EQ(memory->Get_Value().toText(), " new ");
    EXPECT_EQ(memory->Get_Value().toText(), " new ");
    EXPECT_EQ(memory->count(), 1);  // added once
    memory->Set_Value(Variant("   "));
    EXPECT_TRUE(memory->Get_Value().isEmpty());
    EXPECT_TRUE(memory->HasText());
    memory->Clear();
    EXPECT_FALSE(memory->HasText());
}

// What the user does with a memory edit's suggestion (its list's most used value, shown selected
// when he enters the empty edit, as the dialogs do), and what the edit holds after he leaves it.
TEST_F(ControlsTest, MemoryEditSuggestionIsReplacedTakenOrWithdrawnButNeverJoined) {
    // The field is entered by Tab from the field above or by a click inside the line edit.
    enum class Entry { Tab, Click };
    struct Case {
        const char* what;
        Entry entry;
        std::function<void(TOvMemoryEdit*)> act;
        QString left;  // the text after leaving by Tab
    };
    // Each helper returns an action that ignores the edit and only types text or presses a key
    // where the focus is.
    const auto typed = [](const QString& text) { return [text](TOvMemoryEdit*) { type(text); }; };
    const auto pressed = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](TOvMemoryEdit*) { key(k, m); };
    };
    // Typing, pasting or dropping replaces the suggestion. Leaving it alone, copying or Backspace
    // withdraws it. End and Down take a list value. A second click keeps the suggestion whole and
    // selected.
    const Case cases[] = {
        {"Tab, Dr typed", Entry::Tab, typed("Dr"), "Dr"},
        {"a click, Dr typed", Entry::Click, typed("Dr"), "Dr"},
        {"a click, 女士 typed", Entry::Click, typed("女士"), "女士"},
        {"a click, Dr pasted with Ctrl+V",
         Entry::Click,
         [](TOvMemoryEdit*) {
             QGuiApplication::clipboard()->setText("Dr");
             key(Qt::Key_V, Qt::ControlModifier);
         },
         "Dr"},
        {"Tab, Dr dropped at its end",
         Entry::Tab,
         [](TOvMemoryEdit* memory) { EXPECT_TRUE(dropText(memory->lineEdit(), "Dr")); },
         "Dr"},
        {"Tab, left alone", Entry::Tab, [](TOvMemoryEdit*) {}, ""},
        {"a click, left alone", Entry::Click, [](TOvMemoryEdit*) {}, ""},
        {"a click, Ctrl+A and Ctrl+C", Entry::Click,
         [](TOvMemoryEdit*) {
             key(Qt::Key_A, Qt::ControlModifier);
             key(Qt::Key_C, Qt::ControlModifier);
         },
         ""},
        {"a click, Backspace", Entry::Click, pressed(Qt::Key_Backspace), ""},
        {"a click, End: taken", Entry::Click, pressed(Qt::Key_End), "Mr"},
        {"Tab, a second click in it: still a suggestion", Entry::Tab,
         [](TOvMemoryEdit* memory) { QTest::mouseClick(memory->lineEdit(), Qt::LeftButton); }, ""},
        {"a click, a second click, Dr typed", Entry::Click,
         [](TOvMemoryEdit* memory) {
             QTest::mouseClick(memory->lineEdit(), Qt::LeftButton, Qt::NoModifier, QPoint(8, memory->lineEdit()->height() / 2));
             EXPECT_EQ(memory->lineEdit()->selectedText(), "Mr") << "still wholly selected";
             type("Dr");
         },
         "Dr"},
        {"a click, a drag across it, Dr typed", Entry::Click,
         [](TOvMemoryEdit* memory) {
             QLineEdit* edit = memory->lineEdit();
             QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, edit->height() / 2));
             QMouseEvent move(QEvent::MouseMove, QPointF(10, edit->height() / 2), edit->mapToGlobal(QPointF(10, edit->height() / 2)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(edit, &move);
             QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
             type("Dr");
         },
         "Dr"},
        {"a click, Shift+Left, Dr typed", Entry::Click,
         [](TOvMemoryEdit*) {
             key(Qt::Key_Left, Qt::ShiftModifier);
             type("Dr");
         },
         "Dr"},
        {"a click, Down: the list's first value chosen", Entry::Click, pressed(Qt::Key_Down), "Mr"},
        {"a click, Down twice: the second value chosen", Entry::Click,
         [](TOvMemoryEdit*) {
             key(Qt::Key_Down);
             key(Qt::Key_Down);
         },
         "Ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshForm();
        auto* before = addField<TOvEdit>(form.get(), "edt_before", "上一项", 0);
        auto* memory = addField<TOvMemoryEdit>(form.get(), "cbx_title", "称谓", 40);
        addField<TOvEdit>(form.get(), "edt_next", "下一项", 80);
        memory->set_CanNew(true);
        memory->Items().Add("Mr");
        memory->Items().Add("Ms");
        // As the dialogs do: entering the empty edit suggests Mr.
        struct Suggest : QObject {
            TOvMemoryEdit* memory;
            explicit Suggest(TOvMemoryEdit* m) : QObject(m), memory(m) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::FocusIn) memory->ShowSuggestion("Mr");
                return false;
            }
        };
        // The filter's parent is the memory edit, so it is destroyed with the edit at the next
        // freshForm.
        memory->installEventFilter(new Suggest(memory));
        showForm();
        // A Tab from the field above enters through keyboard focus. A click at x 6 enters at the
        // left of the text.
        if (c.entry == Entry::Tab) {
            before->setFocus();
            key(Qt::Key_Tab);
        } else {
            QTest::mouseClick(memory->lineEdit(), Qt::LeftButton, Qt::NoModifier, QPoint(6, memory->lineEdit()->height() / 2));
        }
        ASSERT_EQ(focused(), "cbx_title");
        ASSERT_EQ(memory->currentText(), "Mr");
        EXPECT_EQ(memory->lineEdit()->selectedText(), "Mr") << "shown selected";
        EXPECT_TRUE(memory->SuggestionShown());
        // A shown suggestion is text in the field, but it is not yet the value.
        EXPECT_TRUE(memory->Get_Value().isEmpty()) << "a suggestion is no value";
        c.act(memory);
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), "edt_next");
        EXPECT_EQ(memory->currentText(), c.left);
        // An empty value is compared as an empty QString, so one column of expectations covers
        // both the text and the value.
        EXPECT_EQ(memory->Get_Value().isEmpty() ? QString() : QString::fromStdString(memory->Get_Value().toText()), c.left);
    }
}

// Blanks typed into a closed list are refused like any text the list lacks, at every attempt to
// leave: never turned into a listed value, never let through as one.
TEST_F(ControlsTest, MemoryEditRefusesBlanksInAClosedList) {
    // Plain blanks, an ideographic space and a mix of the two are each checked in a freshly built
    // form.
    for (const QString& blanks : {QStringLiteral("  "), QStringLiteral("\u3000"), QStringLiteral(" \u3000 ")}) {
        freshForm();
        auto* memory = addField<TOvMemoryEdit>(form.get(), "cbx_sex", "性别", 0);
        addField<TOvEdit>(form.get(), "edt_next", "下一项", 40);
        memory->Items().Add("女");
        memory->Items().Add("男");
        memory->Set_Value(Variant("男"));
        showForm();
        memory->setFocus();
        // Ctrl+A selects the set "男", so the blanks typed next replace it.
        key(Qt::Key_A, Qt::ControlModifier);
        type(blanks);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            key(Qt::Key_Tab);
            EXPECT_EQ(focused(), "cbx_sex") << "attempt " << attempt;
            EXPECT_EQ(memory->currentText(), blanks);
            EXPECT_TRUE(memory->HintShowing());
        }
        // After the refused attempts the field still fails the list check, and its value is empty
        // rather than a listed one.
        EXPECT_FALSE(memory->CheckInList());
        EXPECT_EQ(memory->currentText(), blanks);
        EXPECT_TRUE(memory->Get_Value().isEmpty()) << "blanks are no value";
    }
}

// The first loss of focus raises the event even for an empty memo. Later losses raise it only when
// the text differs from the last one. An integer set_Value raises it on every call, because an
// integer differs from the stored text. The value is kept as text.
TEST_F(ControlsTest, MemoValueRuleAndCheck) {
    auto* memo = addField<TOvMemo>(form.get(), "mmo_note", "备注", 0);
    memo->resize(200, 80);
    auto* next = addField<TOvEdit>(form.get(), "edt_next", "下一项", 100);
    std::vector<std::string> events;
    memo->_OnValueChanged = [&](QObject*, const Variant& v) { events.push_back(v.toText()); };
    showForm();
    memo->setFocus();
    next->setFocus();  // the first loss of focus raises the event even for an empty memo
    EXPECT_EQ(events.size(), 1u);
    memo->setFocus();
    type("第一行");
    next->setFocus();
    memo->setFocus();
    next->setFocus();  // left twice with the same text: one event
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "第一行");
    memo->set_Value(Variant(std::int32_t{7}));
    memo->set_Value(Variant(std::int32_t{7}));  // an integer differs from the stored text each time
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(memo->_Value().toText(), "7");
    EXPECT_TRUE(memo->_Value().isText());

    memo->set_MarginLeft(4);
    // A negative margin is ignored, so the margin keeps its last valid setting.
    memo->set_MarginLeft(-1);
    EXPECT_EQ(memo->_MarginLeft(), 4);

    memo->set_Value(Variant(""));
    // The empty memo fails the required check and gets the focus back, with a hint naming its
    // label.
    EXPECT_FALSE(memo->CheckNotEmpty());
    EXPECT_EQ(shown().back().text, "备注：不允许为空！");
    EXPECT_EQ(focused(), "mmo_note");
    // Beside the memo the label stands level with its top.
    EXPECT_EQ(memo->_EditLabel()->y(), memo->y());
    // Ctrl+Down leaves the memo for the next field.
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(focused(), "edt_next");
}

// A flat combo draws a solid border only while it has the focus. The line edit's right edge sits
// at the combo width minus 17.
TEST_F(ControlsTest, FlatComboDrawsItsBorderSolidOnlyWhileActive) {
    auto* combo = addField<TOvComboBox>(form.get(), "cbx_kind", "类别", 0);
    auto* next = addField<TOvEdit>(form.get(), "edt_next", "下一项", 40);
    combo->set_Flat(true);
    showForm();
    next->setFocus();
    EXPECT_FALSE(combo->_SolidBorder());
    combo->setFocus();
    EXPECT_TRUE(combo->_SolidBorder());
    // The edit part leaves room for the narrow drop button.
    EXPECT_EQ(combo->lineEdit()->geometry().right(), combo->width() - 19 + 2);
}

// Tab and Shift+Backtab move the focus forward and back without inserting a tab into the memo's
// text.
TEST_F(ControlsTest, TabInTheMemoMovesOnInsteadOfTypingATab) {
    addField<TOvEdit>(form.get(), "edt_before", "上一项", 0);
    auto* memo = addField<TOvMemo>(form.get(), "mmo_note", "备注", 40);
    memo->resize(200, 80);
    addField<TOvEdit>(form.get(), "edt_next", "下一项", 140);
    showForm();
    memo->setFocus();
    type("第一行");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "edt_next");
    EXPECT_EQ(memo->toPlainText(), "第一行");
    memo->setFocus();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "edt_before");
    EXPECT_EQ(memo->toPlainText(), "第一行");
}

// The limit counts bytes as in GBK: one for ASCII, two for a Chinese character and two for a line
// break. For example, "abcdefghi" is 9 bytes, so a "问" would make 11 and is refused. Typing "ab"
// over "问问" (4 bytes) leaves 2 + 6 = 8 bytes.
TEST_F(ControlsTest, MemoMaxLengthLimitsWhatIsTypedOrPastedInGbkBytes) {
    auto* memo = addField<TOvMemo>(form.get(), "mmo_note", "备注", 0);
    memo->resize(200, 80);
    memo->SetMaxLength(10);
    showForm();
    memo->setFocus();
    struct Case {
        const char* what;
        const char* before;  // the text set by the program
        int selectFrom, selectTo;  // the selection (in characters) that the typing or paste replaces
        const char* typed;
        bool paste;
        const char* after;
    };
    const Case cases[] = {
        {"ASCII up to the limit", "", 0, 0, "abcdefghijk", false, "abcdefghij"},
        {"a Chinese character that would cross the limit", "abcdefghi", 9, 9, "问", false, "abcdefghi"},
        {"a line break counts two bytes", "abcdefghi", 9, 9, "\r", false, "abcdefghi"},
        {"typing over a selection", "问问问问问", 0, 2, "ab", false, "ab问问问"},
        {"what fits of a paste, cut at a character", "abcdef", 6, 6, "问题提交", true, "abcdef问题"},
        {"a paste over a selection", "问问问问问", 0, 5, "0123456789AB", true, "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from text set by the program, which the limit does not cut.
        memo->setPlainText(QString::fromUtf8(c.before));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(c.selectFrom);
        cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        const QString typed = QString::fromUtf8(c.typed);
        if (c.paste) {
            QGuiApplication::clipboard()->setText(typed);
            // A paste keeps only what fits. After "abcdef" (6 bytes), 4 bytes remain, which holds
            // two of the pasted characters.
            memo->paste();
        } else if (typed == QLatin1String("\r")) {
            key(Qt::Key_Return);
        } else {
            type(typed);
        }
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(c.after));
    }
    // The program's own text is not cut.
    memo->setPlainText(QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("0123456789ABCDEF"));
}

// The 250-byte limit holds for a paste or an input-method commit, whatever its size. Anything
// longer is cut once, at a whole character.
TEST_F(ControlsTest, MemoPastesAndCommitsKeepWhatFitsInOneCut) {
    auto* memo = addField<TOvMemo>(form.get(), "mmo_content", "便笺内容", 0);
    memo->resize(200, 80);
    memo->SetMaxLength(250);
    showForm();
    memo->setFocus();
    struct Case {
        const char* behaviour;
        QString before;
        QString pasted;       // through the paste key
        QString committed;    // or an input method's commit replacing the two characters before the caret
        QString expected;
    };
    const QString question(40000, QChar(u'问'));
    const QString lines = QString("ab\n").repeated(100);  // each line two bytes, its break two more
    const QString wide = QString::fromUcs4(U"\U00020000").repeated(100);  // four bytes each, two UTF-16 units
    // The expected lengths follow from the byte counts. 125 two-byte characters make 250 bytes. 62
    // lines of 4 bytes make 248, and "ab" makes 250, so 62×3+2 characters remain. "ab" plus 62
    // four-byte characters is 250 bytes, which is 124 UTF-16 units. A commit removes two
    // characters (4 bytes) from 250, leaving room for exactly two "题".
    const Case cases[] = {
        {"a 40,000-character question keeps 250 bytes", "", question, "", question.left(125)},
        {"line breaks count two bytes each", "", lines, "", lines.left(62 * 3 + 2)},
        {"a character outside GBK is not split", "ab", wide, "", "ab" + wide.left(62 * 2)},
        {"a commit over two characters has their bytes", QString(125, QChar(u'问')), "", "题题",
         QString(123, QChar(u'问')) + "题题"},
        {"a commit keeps what fits of it", QString(125, QChar(u'问')), "", "题题题", QString(123, QChar(u'问')) + "题题"},
    };
    for (const auto& c : cases) {
        memo->setPlainText(c.before);
        memo->moveCursor(QTextCursor::End);
        if (!c.pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(c.pasted);
            key(Qt::Key_V, Qt::ControlModifier);
        } else {
            // A bare QInputMethodEvent that carries only a commit string acts as the input
            // method's final text, replacing the range given to setCommitString.
            QInputMethodEvent commit;
            commit.setCommitString(c.committed, -2, 2);
            QApplication::sendEvent(memo, &commit);
        }
        EXPECT_EQ(memo->toPlainText(), c.expected) << c.behaviour;
    }
}
