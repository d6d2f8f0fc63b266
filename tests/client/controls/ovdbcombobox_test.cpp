// The choice combos and the lookup entry on a form: items shown with their keys, SetValue by
// value kind, filtering while typing, the drop-down list, leaving without a pick, the new-value
// button and the lookup keys.
#include <stdexcept>

#include <QListWidget>

#include "client/controls/ovdbcombobox.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovlookupedit.h"
#include "platform/formats.h"
#include "tests/client/controls/controls_fixture.h"

using orvex::Variant;

namespace {

// The fixture's makeForm puts a combo of the given type, defaulting to TOvSysCode, on a fresh form
// and places a plain edit 40 pixels below it. That edit is where Tab from the combo lands, so
// tests can check what leaving does. listTexts reads the open list row by row.
class ChoiceTest : public ControlsTest {
protected:
    template <class Combo = TOvSysCode>
    Combo* makeForm() {
        // freshForm comes first so each form starts empty, and both controls are parented to it,
        // so it owns them.
        freshForm();
        auto* combo = new Combo(form.get());
        combo->setObjectName("cbx_default");
        combo->_EditLabel()->setCaption("缺省");
        auto* after = new TOvEdit(form.get());
        after->setObjectName("edt_after");
        after->move(0, 40);
        return combo;
    }
    // Returns each row's text in list order, so a test can compare the whole filtered list at
    // once.
    static QStringList listTexts(QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
};

}  // namespace

// Each display reads caption, "-", key ("1" and "是" give "1-是"). Adding the same caption and key a
// second time adds nothing, so the count stays 2. SetValue finds the item by its key: "否" chooses
// index 1, and the text shows the key rather than the display.
TEST_F(ChoiceTest, ItemsShowCaptionAndKeyAndSetValueChoosesByKey) {
    auto* combo = makeForm();
    combo->_Items().AddItem("1", Variant("是"));
    combo->_Items().AddItem("0", Variant("否"));
    combo->_Items().AddItem("0", Variant("否"));  // added once
    ASSERT_EQ(combo->_Items().Count(), 2);
    EXPECT_EQ(combo->_Items().Item(0).display, "1-是");
    EXPECT_EQ(combo->_Items().Item(1).display, "0-否");
    combo->SetValue(Variant("否"));
    EXPECT_EQ(combo->text(), "否");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->GetValue().toText(), "否");

    // An int32 key is matched as an int32: the value 7 finds the third item, index 2.
    combo->_Items().AddItem("七", Variant(std::int32_t{7}));
    combo->SetValue(Variant(std::int32_t{7}));
    EXPECT_EQ(combo->ItemIndex(), 2);
    combo->SetValue(Variant("没有"));  // no item: none chosen, the text shows the key
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->text(), "没有");
    // An unassigned Variant clears both the text and the value.
    combo->SetValue(Variant());
    EXPECT_EQ(combo->text(), "");
    EXPECT_TRUE(combo->GetValue().isEmpty());
}

// The caption here is 52 GBK bytes: 24 × 2, then 2 for "ab", then 2 for the last "字". The stored
// caption keeps the first 50 bytes, so the last "字" goes. A key of 300 bytes keeps 255. The
// display is still built from the uncut caption and key.
TEST_F(ChoiceTest, CaptionAndKeyAreCutByGbkBytes) {
    auto* combo = makeForm();
    const QString caption = QString(24, QChar(u'字')) + QStringLiteral("ab字");  // 48 + 2 + 2 bytes
    combo->_Items().AddItem(caption, Variant(std::string(300, 'k')));
    EXPECT_EQ(combo->_Items().Item(0).caption, QString(24, QChar(u'字')) + QStringLiteral("ab"));
    EXPECT_EQ(combo->_Items().Item(0).key.size(), 255);
    EXPECT_EQ(combo->_Items().Item(0).display, caption + "-" + QString(300, QLatin1Char('k')));
}

// KeyItems pairs a key with each item by position: "Y" with the first and "N" with the second.
// SetValue("n") matches "N" whatever the case and chooses index 1. The text then shows the display
// "0-否", and GetValue returns the key-list entry "N" instead of the item's own key.
TEST_F(ChoiceTest, KeyModeChoosesByTheKeyList) {
    auto* combo = makeForm();
    combo->KeyItems() << "Y" << "N";
    combo->_Items().AddItem("1", Variant("是"));
    combo->_Items().AddItem("0", Variant("否"));
    ASSERT_TRUE(combo->KeyMode());
    EXPECT_TRUE(combo->ReadOnly());  // the text is chosen, never typed
    combo->SetValue(Variant("n"));
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->text(), "0-否");
    EXPECT_EQ(combo->GetValue().toText(), "N");
    showForm();
    combo->setFocus();
    key(Qt::Key_Delete);  // unbound: Delete empties the value
    EXPECT_TRUE(combo->GetValue().isEmpty());
    QTest::mouseClick(combo, Qt::LeftButton);  // a click opens the list
    EXPECT_TRUE(combo->ListOpen());
    // After Delete nothing is chosen; Down moves to the first row and Return picks it, so the
    // value becomes its key-list entry "Y".
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(combo->GetValue().toText(), "Y");
}

// Assign carries the alignment, row count and width to the target. The target keeps its own
// _AutoDrop, true on a new box, though the source's is false.
TEST(DropDownBox, AssignCopiesAllButAutoDrop) {
    TOvDropDownBox source;
    source._Align = daCenter;
    source._AutoDrop = false;
    source._Rows = 3;
    source._Width = -1;
    TOvDropDownBox target;
    target.Assign(source);
    EXPECT_EQ(target._Align, daCenter);
    EXPECT_EQ(target._Rows, 3);
    EXPECT_EQ(target._Width, -1);
    EXPECT_TRUE(target._AutoDrop);
}

// A float, a bool and a date each make SetValue throw std::runtime_error with this message.
// ADD_FAILURE marks a value that got through without one.
TEST_F(ChoiceTest, UnsupportedValueKindsReachTheCaller) {
    auto* combo = makeForm();
    for (const Variant& value : {Variant(2.5), Variant(true), Variant(orvex::formats::encodeDate(2005, 1, 1))}) {
        try {
            combo->SetValue(value);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "DataType Not Support!");
        }
    }
}

// Typing "1" keeps the items whose caption matches it ("10" and "11", not "20"), opens the list
// and chooses the first match. A second "1" narrows the list to "11". Backspace widens it again.
TEST_F(ChoiceTest, TypingFiltersByCaptionAndOffersTheList) {
    auto* combo = makeForm();
    combo->_Items().AddItem("10", Variant("甲"));
    combo->_Items().AddItem("20", Variant("乙"));
    combo->_Items().AddItem("11", Variant("丙"));
    showForm();
    combo->setFocus();
    type("1");
    ASSERT_TRUE(combo->ListOpen());
    EXPECT_EQ(listTexts(combo->List()), (QStringList{"10-甲", "11-丙"}));
    EXPECT_EQ(combo->ItemIndex(), 0);
    type("1");
    EXPECT_EQ(listTexts(combo->List()), (QStringList{"11-丙"}));
    EXPECT_EQ(focused(), "cbx_default");  // the list never takes the focus
    key(Qt::Key_Backspace);
    EXPECT_EQ(listTexts(combo->List()), (QStringList{"10-甲", "11-丙"}));
    type("-");
    type(" ");
    EXPECT_EQ(combo->text(), "1");  // "-" and blank cannot be typed
    // Down in the open list moves through its rows, and Return picks the second, "11-丙". The text
    // then shows that item's key.
    key(Qt::Key_Down);  // goes to the list
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(combo->ListOpen());
    EXPECT_EQ(combo->text(), "丙");
    EXPECT_EQ(combo->GetValue().toText(), "丙");
    key(Qt::Key_Tab);
    EXPECT_EQ(combo->GetValue().toText(), "丙");  // a pick survives leaving
}

// The value is set before the list is opened. Tab while the list is open closes it and still moves
// on, but leaves the text and the value empty.
TEST_F(ChoiceTest, LeavingAfterLookingAtTheListEmptiesTheEntry) {
    auto* combo = makeForm();
    combo->_Items().AddItem("1", Variant("是"));
    showForm();
    combo->setFocus();
    combo->SetValue(Variant("是"));
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->ListOpen());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "edt_after");
    EXPECT_FALSE(combo->ListOpen());
    EXPECT_EQ(combo->text(), "");
    EXPECT_TRUE(combo->GetValue().isEmpty());
}

// With nothing chosen, Down takes the first item and a second Down takes the next. Two Ups come
// back through the first to index -1 and an empty text.
TEST_F(ChoiceTest, ArrowKeysStepThroughTheItems) {
    auto* combo = makeForm();
    combo->_Items().AddItem("1", Variant("是"));
    combo->_Items().AddItem("0", Variant("否"));
    showForm();
    combo->setFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(combo->text(), "是");
    key(Qt::Key_Down);
    EXPECT_EQ(combo->text(), "否");
    key(Qt::Key_Up);
    key(Qt::Key_Up);  // up from the first item chooses none
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->text(), "");
}

TEST_F(ChoiceTest, ClickingAnItemPicksIt) {
    auto* combo = makeForm();
    combo->_Items().AddItem("1", Variant("是"));
    combo->_Items().AddItem("0", Variant("否"));
    showForm();
    combo->setFocus();
    // Button control 0 is the drop button, and a click on it opens the list. A click at the centre
    // of the second row picks "否" and closes the list.
    QTest::mouseClick(combo->ButtonControl(0), Qt::LeftButton);
    ASSERT_TRUE(combo->ListOpen());
    QListWidget* list = combo->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(combo->ListOpen());
    EXPECT_EQ(combo->GetValue().toText(), "否");
}

// For TOvDataDit, Insert acts as the new-value button, which is button control 1. _OnNewItemsEvent
// runs first, with that control as sender, and then the first edit button's _OnClick. Hiding the
// button hides control 1, and the help text reads back unchanged.
TEST_F(ChoiceTest, DataDitNewButtonRaisesItsEventFirst) {
    auto* dit = makeForm<TOvDataDit>();
    showForm();
    std::vector<std::string> order;
    dit->_OnNewItemsEvent = [&](QObject* sender) {
        EXPECT_EQ(sender, dit->ButtonControl(1));
        order.push_back("new");
    };
    dit->_EditButtons()->Items(0)->_OnClick = [&](QObject*, bool&) { order.push_back("click"); };
    dit->setFocus();
    key(Qt::Key_Insert);
    EXPECT_EQ(order, (std::vector<std::string>{"new", "click"}));
    dit->set_NewButtonVisible(false);
    EXPECT_FALSE(dit->ButtonControl(1)->isVisible());
    dit->set_NewButtonHelpStr("新增字典值");
    EXPECT_EQ(dit->_NewButtonHelpStr(), "新增字典值");
}

// In the lookup entry, Return with the typed "张三" first clicks the edit button, then calls
// _OnCallByEnter with the text, then moves the focus on. Return on the same text again calls
// neither. Space and "/" call their own events and leave the text empty.
TEST_F(ChoiceTest, LookupKeysCallTheWindow) {
    freshForm();
    auto* lookup = new TOvLookUpEdit(form.get());
    lookup->setObjectName("edt_code");
    auto* after = new TOvEdit(form.get());
    after->setObjectName("edt_after");
    after->move(0, 40);
    std::vector<std::string> calls;
    lookup->_OnCallByEnter = [&](QObject*, const QString& code) { calls.push_back("enter:" + code.toStdString()); };
    lookup->_OnCallBySpace = [&](QObject*) { calls.push_back("space"); };
    lookup->_OnCallByQueryAll = [&](QObject*) { calls.push_back("all"); };
    lookup->_EditButtons()->Items(0)->_OnClick = [&](QObject*, bool&) { calls.push_back("button"); };
    showForm();
    lookup->setFocus();
    type("张三");
    key(Qt::Key_Return);
    EXPECT_EQ(calls, (std::vector<std::string>{"button", "enter:张三"}));
    EXPECT_EQ(focused(), "edt_after");
    lookup->setFocus();
    key(Qt::Key_Return);  // the same text again is not sent
    EXPECT_EQ(calls.size(), 2u);
    lookup->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(calls.back(), "space");
    EXPECT_EQ(lookup->text(), "");
    lookup->setFocus();
    type("/");
    EXPECT_EQ(calls.back(), "all");
    EXPECT_EQ(lookup->text(), "");
}
