// The edit base: attached label, colours, navigation keys, completeness check, drop-down placement.
#include <functional>

#include <QPalette>

#include "client/controls/ovedit.h"
#include "tests/client/controls/controls_fixture.h"

namespace {

QColor labelColour(const TOvCustomEdit* edit) { return edit->_EditLabel()->palette().color(QPalette::WindowText); }
QColor background(const TOvCustomEdit* edit) { return edit->palette().color(QPalette::Base); }

const QColor teal(0, 128, 128), black(0, 0, 0), white(255, 255, 255), skyBlue(0xA6, 0xCA, 0xF0);

// Both the edit base and the general edit must navigate alike; the general edit runs its own
// key handling before the base's rules.
using EditFactory = std::function<TOvCustomEdit*(QWidget*)>;
const std::vector<std::pair<const char*, EditFactory>> editKinds = {
    {"TOvCustomEdit", [](QWidget* parent) { return new TOvCustomEdit(parent); }},
    {"TOvEdit", [](QWidget* parent) { return new TOvEdit(parent); }},
};

}  // namespace

// The form fixture owns the edit through its parent, so the test never deletes it; a new edit is
// 189 x 25 and white before it is ever shown.
TEST_F(ControlsTest, NewEditIsWideWhiteWithItsNameLeftOfIt) {
    auto* edit = new TOvCustomEdit(form.get());
    edit->setObjectName("edt_name");
    edit->move(120, 40);
    EXPECT_EQ(edit->size(), QSize(189, 25));
    EXPECT_EQ(background(edit), white);
    showForm();

    TOvLabel* label = edit->_EditLabel();
    ASSERT_NE(label, nullptr);
    // The edit creates its own label, named SubLabel and captioned with the edit's object name;
    // the label's parent is the form, not the edit, which lets it sit left of the edit, outside
    // the edit's own rectangle.
    EXPECT_EQ(label->objectName(), "SubLabel");
    EXPECT_EQ(label->Caption(), "edt_name");
    EXPECT_EQ(label->parentWidget(), form.get());
    EXPECT_TRUE(label->isVisible());
    // With the default spacing of 3, the label's right edge plus 3 lands on the edit's left x of
    // 120.
    EXPECT_EQ(label->x() + label->width() + 3, 120);
    // The label is centred on the edit's height. For example, a label 17 pixels high would sit at
    // 40 + (25 - 17) / 2 = 44.
    EXPECT_EQ(label->y(), 40 + (25 - label->height()) / 2);
}

TEST_F(ControlsTest, LabelPlacementFollowsPositionSpacingAndMoves) {
    struct Case {
        TLabelPosition position;
        QPoint expected;  // edit at (100, 80), 189 x 25; label 40 x 30; spacing 5
    };
    // A label 5 pixels taller than the edit sits (25 - 30) / 2 = -2 pixels above its top, truncated
    // toward zero.
    const Case cases[] = {
        {TLabelPosition::lpAbove, {100, 45}},
        {TLabelPosition::lpBelow, {100, 110}},
        {TLabelPosition::lpLeft, {55, 78}},
        {TLabelPosition::lpRight, {294, 78}},
    };
    // Expected points: Above y = 80 - 30 - 5 = 45; Below y = 80 + 25 + 5 = 110; Left x = 100 - 40
    // - 5 = 55; Right x = 100 + 189 + 5 = 294. Left and Right both use y 78.
    auto* edit = new TOvCustomEdit(form.get());
    edit->_EditLabel()->setCaption("地址");
    // The size is forced after the caption, so placement works with 40 x 30 and not with a size
    // taken from the text.
    edit->_EditLabel()->resize(40, 30);
    edit->set_LabelSpacing(5);
    showForm();
    for (const auto& c : cases) {
        // Moving away first and back after the position change makes the final move to (100, 80) a
        // real move, so the check sees the label placed again on that move.
        edit->move(0, 0);
        edit->set_LabelPosition(c.position);
        edit->move(100, 80);
        EXPECT_EQ(edit->_EditLabel()->pos(), c.expected) << static_cast<int>(c.position);
    }
    // A caption change resizes the label, which asks the edit to place it again.
    edit->set_LabelPosition(TLabelPosition::lpLeft);
    edit->_EditLabel()->setCaption("很长的通讯地址");
    // The longer caption widens the label, yet its right edge still ends exactly the 5-pixel
    // spacing left of the edit at x 100.
    EXPECT_EQ(edit->_EditLabel()->x() + edit->_EditLabel()->width() + 5, 100);
}

TEST_F(ControlsTest, LabelColourTellsWhetherEmptyIsAllowedAndLabelFollowsTheEdit) {
    auto* edit = new TOvEdit(form.get());
    showForm();
    EXPECT_EQ(labelColour(edit), black);
    // Allowing an empty value turns the label teal; forbidding it again returns it to black.
    edit->set_Empty(true);
    EXPECT_EQ(labelColour(edit), teal);
    edit->set_Empty(false);
    EXPECT_EQ(labelColour(edit), black);

    // Disabling, hiding and showing the edit carry over to its label.
    edit->setEnabled(false);
    EXPECT_FALSE(edit->_EditLabel()->isEnabled());
    edit->hide();
    EXPECT_FALSE(edit->_EditLabel()->isVisible());
    edit->show();
    EXPECT_TRUE(edit->_EditLabel()->isVisible());
    // Deleting the label from outside leaves the edit's pointer null rather than dangling; the
    // move that follows runs placement with no label at all.
    delete edit->_EditLabel();
    EXPECT_EQ(edit->_EditLabel(), nullptr);
    edit->move(10, 10);  // no label to place any more
}

TEST_F(ControlsTest, FocusColourWhileFocusedThenSavedColourBack) {
    auto* first = new TOvEdit(form.get());
    first->setObjectName("edt_first");
    auto* second = new TOvEdit(form.get());
    second->setObjectName("edt_second");
    second->move(0, 40);
    // Reading the bytes from the low end gives red FF, green FF and blue 00, which is QColor(255,
    // 255, 0).
    second->set_EditFocusColor(0x00FFFF);  // yellow, as $00BBGGRR
    showForm();

    first->setFocus();
    // With no focus colour set, focus paints the edit sky blue.
    EXPECT_EQ(background(first), skyBlue);
    second->setFocus();
    // Losing focus restores the colour saved before focus came in, here white.
    EXPECT_EQ(background(first), white);
    EXPECT_EQ(background(second), QColor(255, 255, 0));
}

TEST_F(ControlsTest, NavigationKeysMoveBetweenFields) {
    struct Case {
        const char* name;
        int maxLength;
        bool mustFull, fullCtl, backCtl;
        QString text;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    // Maximum 0 means no maximum, and then Enter moves on even in a must-full edit. With a
    // maximum, a must-full edit moves on only when it is full and _FullCtl is set. Fullness counts
    // GBK bytes, so 中文 is 2 + 2 = 4 of 4, and it ignores trailing blanks, so "abcd  " counts 4 of
    // 6. Ctrl+Up, and Backspace in an empty edit, go back unless _BackCtl is set.
    const Case cases[] = {
        {"Enter without a maximum", 0, true, false, false, "abc", Qt::Key_Return, Qt::NoModifier, "e3"},
        {"Ctrl+Down without a maximum", 0, false, false, false, "", Qt::Key_Down, Qt::ControlModifier, "e3"},
        {"Down alone stays", 0, false, false, false, "", Qt::Key_Down, Qt::NoModifier, "e2"},
        {"Enter when fullness is not required", 6, false, false, false, "ab", Qt::Key_Return, Qt::NoModifier, "e3"},
        {"Enter in a short must-full edit stays", 6, true, false, false, "abc", Qt::Key_Return, Qt::NoModifier, "e2"},
        {"Enter in a full must-full edit without _FullCtl stays", 6, true, false, false, "abcdef", Qt::Key_Enter,
         Qt::NoModifier, "e2"},
        {"Enter in a full must-full edit with _FullCtl", 6, true, true, false, "abcdef", Qt::Key_Return,
         Qt::NoModifier, "e3"},
        {"Full counts GBK bytes", 4, true, true, false, "中文", Qt::Key_Return, Qt::NoModifier, "e3"},
        {"Trailing blanks do not count", 6, true, true, false, "abcd  ", Qt::Key_Return, Qt::NoModifier, "e2"},
        {"Ctrl+Up", 0, false, false, false, "abc", Qt::Key_Up, Qt::ControlModifier, "e1"},
        {"Ctrl+Up with _BackCtl stays", 0, false, false, true, "abc", Qt::Key_Up, Qt::ControlModifier, "e2"},
        {"Backspace in an empty edit", 0, false, false, false, "", Qt::Key_Backspace, Qt::NoModifier, "e1"},
        {"Backspace with _BackCtl stays", 0, false, false, true, "", Qt::Key_Backspace, Qt::NoModifier, "e2"},
    };
    for (const auto& [kind, make] : editKinds) {
        for (const auto& c : cases) {
            // A fresh form per case keeps the edits, focus and messages of one case out of the
            // next.
            freshForm();
            TOvCustomEdit* edits[3];
            for (int i = 0; i < 3; ++i) {
                // The edits are created e1 to e3, and Qt's default focus chain follows creation
                // order, so e2, the edit under test, has e1 before it and e3 after it.
                edits[i] = make(form.get());
                edits[i]->setObjectName(QStringLiteral("e%1").arg(i + 1));
                edits[i]->move(100, 10 + 40 * i);
            }
            TOvCustomEdit* e2 = edits[1];
            e2->SetMaxLength(c.maxLength);
            e2->set_MustFull(c.mustFull);
            e2->set_FullCtl(c.fullCtl);
            e2->set_BackCtl(c.backCtl);
            e2->setText(c.text);
            showForm();
            e2->setFocus();
            key(c.key, c.modifiers);
            EXPECT_EQ(focused(), c.expected) << kind << ": " << c.name;
            // No navigation case shows a message box, including those where the focus stays.
            EXPECT_TRUE(shown().empty()) << kind << ": " << c.name;
        }
    }
}

TEST_F(ControlsTest, BackspaceAtStartOfTextStays) {
    auto* e1 = new TOvEdit(form.get());
    e1->setObjectName("e1");
    auto* e2 = new TOvEdit(form.get());
    e2->setObjectName("e2");
    e2->move(0, 40);
    e2->setText("ab");
    showForm();
    e2->setFocus();
    // Backspace with the caret at the start deletes nothing and does not go back while the edit
    // holds text.
    e2->setCursorPosition(0);
    key(Qt::Key_Backspace);
    EXPECT_EQ(focused(), "e2");
    EXPECT_EQ(e2->text(), "ab");
}

TEST_F(ControlsTest, TypingIntoAFullEditMovesOnWithThatKeystroke) {
    struct Case {
        int maxLength;
        QString typed;
        QString expectedText;
    };
    // The keystroke that fills the edit stays; the next one moves on and is refused by the limit.
    const Case cases[] = {{3, "abcd", "abc"}, {4, "中文x", "中文"}, {3, "中文", "中"}};
    for (const auto& c : cases) {
        freshForm();
        auto* e2 = new TOvEdit(form.get());
        e2->setObjectName("e2");
        auto* e3 = new TOvEdit(form.get());
        e3->setObjectName("e3");
        e3->move(0, 40);
        e2->SetMaxLength(c.maxLength);
        e2->set_FullCtl(true);
        showForm();
        e2->setFocus();
        // All characters but the last must leave the focus in e2, even when the last of them fills
        // the edit.
        type(c.typed.left(c.typed.size() - 1));
        EXPECT_EQ(focused(), "e2") << c.typed.toStdString();
        // The last keystroke alone; e3 stays empty in every case, so that keystroke is not carried
        // into the next edit.
        type(c.typed.right(1));
        EXPECT_EQ(e2->text(), c.expectedText) << c.typed.toStdString();
        EXPECT_TRUE(e3->text().isEmpty());
    }
    freshForm();
    // Without _FullCtl the limit alone applies and the focus stays.
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("e2");
    // An unnamed second edit gives the focus somewhere to go, so staying in e2 is a real outcome.
    new TOvEdit(form.get());
    edit->SetMaxLength(2);
    showForm();
    edit->setFocus();
    // 中 takes both bytes of the limit of 2, yet without _FullCtl the focus stays.
    type("中");
    EXPECT_EQ(focused(), "e2");
    EXPECT_EQ(edit->text(), "中");
}

TEST_F(ControlsTest, MustFullEditRefusesToBeLeftShort) {
    auto* e2 = new TOvEdit(form.get());
    e2->setObjectName("e2");
    auto* e3 = new TOvEdit(form.get());
    e3->setObjectName("e3");
    e3->move(0, 40);
    e3->set_MustFull(true);  // never entered meanwhile, so never checked
    e3->SetMaxLength(4);
    e2->SetMaxLength(8);
    e2->set_MustFull(true);
    e2->setText("abcde");
    showForm();
    e2->setFocus();

    // Tab out with 5 of 8 characters triggers the must-full check on leaving.
    key(Qt::Key_Tab);
    auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "提示");
    EXPECT_EQ(messages[0].text, "请输入完整的数据！");
    EXPECT_EQ(messages[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONWARNING);
    EXPECT_EQ(focused(), "e2");
    // A refused leave puts the caret at the end of the text (5) with nothing selected, and keeps
    // the focus colour because the focus never really left.
    EXPECT_EQ(e2->cursorPosition(), 5);
    EXPECT_FALSE(e2->hasSelectedText());
    EXPECT_EQ(background(e2), skyBlue);

    // At 8 of 8 the edit is full; the message count stays at the earlier 1, so passing shows
    // nothing new.
    e2->setText("abcdefgh");
    key(Qt::Key_Tab);
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(focused(), "e3");
    // A real leave restores white.
    EXPECT_EQ(background(e2), white);
}

TEST_F(ControlsTest, HelpTextIsTheHint) {
    auto* edit = new TOvEdit(form.get());
    edit->set_HelpStr("请输入姓名");
    // The help text becomes the widget's tooltip.
    EXPECT_EQ(edit->toolTip(), "请输入姓名");
}

TEST(PlaceDropDown, BelowAboveShrunkAndAligned) {
    struct Case {
        const char* name;
        QPoint editAt;  // the edit is 100 x 20; the work area is (0, 0) to (800, 600)
        QSize dropDown;
        int alignment;
        QPoint expected;
        QSize expectedSize;
    };
    // Below starts at 100 + 20 = 120, and 120 + 200 = 320 fits in 600. At 380, 400 + 200 = 600
    // still fits below. At 450, 470 + 200 = 670 does not, so it opens above at 450 - 200 = 250. A
    // 400-high window fits on neither side: at 250, below has 600 - 270 = 330 against 250 above;
    // at 350, above has 350 against 230 below.
    const Case cases[] = {
        {"below when it fits", {50, 100}, {150, 200}, 0, {50, 120}, {150, 200}},
        {"exactly to the bottom still below", {50, 380}, {150, 200}, 0, {50, 400}, {150, 200}},
        {"above when below is short", {50, 450}, {150, 200}, 0, {50, 250}, {150, 200}},
        {"shrunk below when below has more room", {50, 250}, {150, 400}, 0, {50, 270}, {150, 330}},
        {"shrunk above when above has more room", {50, 350}, {150, 400}, 0, {50, 0}, {150, 350}},
        {"right-aligned", {300, 100}, {150, 200}, 1, {250, 120}, {150, 200}},
        {"centred", {300, 100}, {150, 200}, 2, {275, 120}, {150, 200}},
        {"negative x starts at 0", {10, 100}, {150, 200}, 1, {0, 120}, {150, 200}},
        {"past the right edge", {700, 100}, {150, 200}, 0, {650, 120}, {150, 200}},
        {"wider than the work area", {50, 100}, {900, 200}, 0, {0, 120}, {800, 200}},
    };
    // Records every grip move in order, so the test can count them and check which sides they
    // point to.
    struct GripDropDown : QWidget, TSizeGripOwner {
        std::vector<TSizeGripChangePosition> moves;
        void MoveSizeGrip(TSizeGripChangePosition position) override { moves.push_back(position); }
    };
    // Alignment 1 lines up the right edges, 300 + 100 - 150 = 250. Alignment 2 centres, 300 + (100
    // - 150) / 2 = 275. 10 + 100 - 150 = -40 is clamped to 0. 700 + 150 passes 800, giving 800 -
    // 150 = 650. A width of 900 is cut to 800 at 0.
    for (const auto& c : cases) {
        GripDropDown dropDown;
        dropDown.resize(c.dropDown);
        const QPoint at = PlaceDropDown(QRect(0, 0, 800, 600), c.editAt, QSize(100, 20), &dropDown, c.alignment);
        EXPECT_EQ(at, c.expected) << c.name;
        EXPECT_EQ(dropDown.size(), c.expectedSize) << c.name;
        // Every placement moves the grip exactly twice.
        ASSERT_EQ(dropDown.moves.size(), 2u) << c.name;
    }
    // The grip goes to the side the window opens to, and away from a screen edge it was pushed from.
    GripDropDown above;
    above.resize(150, 200);
    // At (700, 450) the window opens above, since 470 + 200 > 600, and is pushed left from 850 to
    // 650. The grip therefore goes to the top first, then to the left.
    PlaceDropDown(QRect(0, 0, 800, 600), {700, 450}, QSize(100, 20), &above, 0);
    EXPECT_EQ(above.moves, (std::vector<TSizeGripChangePosition>{sgcpToTop, sgcpToLeft}));
}

TEST_F(ControlsTest, PlaceDropDownUsesTheEditsScreenPosition) {
    auto* edit = new TOvEdit(form.get());
    edit->move(30, 40);
    showForm();
    QWidget dropDown;
    dropDown.resize(120, 80);
    const QPoint screenAt = form->mapToGlobal(QPoint(30, 40));
    // The overload taking the edit maps the edit's top-left to screen coordinates and opens the
    // window just below the edit's height.
    EXPECT_EQ(PlaceDropDown(edit, &dropDown, 0), QPoint(screenAt.x(), screenAt.y() + edit->height()));
}
