// The glossary pick list, the glossary edit and the drop button: comma texts, checking from a
// value, cancel, merging on accept, the new-word button and the drop button's choices.
#include <stdexcept>

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "client/controls/comma_text.h"
#include "client/controls/ovbuttons.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovglossaryedit.h"
#include "client/controls/ovgsy.h"
#include "tests/client/controls/controls_fixture.h"

using orvex::Variant;
namespace cl = orvex::client;

namespace {

// Walks the check list in row order and collects the text of each checked row, so a test can
// compare what is ticked with an expected list. A list with nothing ticked gives an empty list.
QStringList checkedWords(TGlossary* glossary) {
    QStringList words;
    for (int i = 0; i < glossary->CheckList()->count(); ++i)
        if (glossary->CheckList()->item(i)->checkState() == Qt::Checked) words << glossary->CheckList()->item(i)->text();
    return words;
}

// Ticks or unticks the one row whose text matches exactly. When the word is missing or appears
// more than once, the assertion records a failure and returns without ticking, so a misspelled
// word cannot pass unnoticed.
void tick(TGlossary* glossary, const QString& word, bool checked) {
    const auto items = glossary->CheckList()->findItems(word, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << word.toStdString();
    items[0]->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

class GlossaryTest : public ControlsTest {
protected:
    // Builds a fresh form with the labelled glossary edit and a plain edit placed below it. Tab
    // then has somewhere to move focus, and leaving the edit is when the tests read its value.
    TOvGlossaryEdit* makeForm() {
        freshForm();
        auto* edit = new TOvGlossaryEdit(form.get());
        edit->setObjectName("edt_hobby");
        edit->_EditLabel()->setCaption("爱好");
        auto* after = new TOvEdit(form.get());
        after->setObjectName("edt_after");
        after->move(0, 40);
        return edit;
    }
};

}  // namespace

TEST(CommaText, SplitsOnCommasOnlyAndJoinsWithCommas) {
    struct Case {
        QString text;
        QStringList entries;
    };
    // The cases show the splitting rules: blanks around commas are trimmed but blanks inside an
    // entry stay, quotes keep a comma inside one entry, and empty pieces between or after commas
    // are dropped.
    const Case cases[] = {
        {"学习,游泳", {"学习", "游泳"}},
        {" 学习 , 游泳 ", {"学习", "游泳"}},
        {"看 书,游泳", {"看 书", "游泳"}},  // a blank inside keeps the entry whole
        {"\"a,b\",c", {"a,b", "c"}},
        {"a,,b,", {"a", "b"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(cl::SplitCommaText(c.text), c.entries) << c.text.toStdString();
    EXPECT_EQ(cl::JoinCommaText({"看 书", "a,b", "c"}), "看 书,\"a,b\",c");
    // Joining and then splitting gives back the same entries, even ones that hold a blank, a comma
    // or quotes.
    EXPECT_EQ(cl::SplitCommaText(cl::JoinCommaText({"看 书", "a,b", "say \"hi\""})),
              (QStringList{"看 书", "a,b", "say \"hi\""}));
}

TEST_F(GlossaryTest, PickListChecksFromAValueAndCancelKeepsIt) {
    auto* edit = makeForm();
    TPopupGlossary* pick = edit->PickList();
    // An entry added with the state text 选中 starts checked. Entries with an empty state start
    // unchecked, as the following check shows.
    pick->AddItem("学习", "选中");
    pick->AddItem("游泳", "");
    pick->AddItem("看 书", "");
    EXPECT_EQ(checkedWords(pick), (QStringList{"学习"}));
    pick->SetValue(Variant("游泳, 看 书,散步"));  // texts that are no entries are ignored
    EXPECT_EQ(checkedWords(pick), (QStringList{"游泳", "看 书"}));
    EXPECT_EQ(pick->GetValue().toText(), "游泳,看 书");
    // Setting an empty value gives back a text value holding the empty string, not an empty
    // variant.
    pick->SetValue(Variant(""));
    EXPECT_EQ(pick->GetValue().toText(), "");
    EXPECT_TRUE(pick->GetValue().isText());

    // Escape brings back the value that was set before the tick. The list reports the key as
    // handled and marks itself cancelled, while a plain letter key is not handled.
    pick->SetValue(Variant("学习"));
    tick(pick, "游泳", true);
    EXPECT_TRUE(pick->HandleKey(Qt::Key_Escape, QChar()));
    EXPECT_TRUE(pick->Cancelled());
    EXPECT_EQ(pick->GetValue().toText(), "学习");  // the value it was given
    EXPECT_FALSE(pick->HandleKey(Qt::Key_A, QLatin1Char('x')));
}

TEST_F(GlossaryTest, AddItemKeepsOneWordAndShowsTheChecked) {
    auto* edit = makeForm();
    EXPECT_TRUE(edit->AddItem("学习", "选中"));
    // A trailing blank does not make a new word. The duplicate is refused and the edit still holds
    // one word.
    EXPECT_FALSE(edit->AddItem("学习 ", "选中"));
    EXPECT_EQ(edit->Words().size(), 1);
    EXPECT_EQ(edit->text(), "学习");
    EXPECT_TRUE(edit->AddItem("读书", "长长长长a长"));  // 8 GBK bytes end inside the fifth character
    EXPECT_EQ(edit->WordState(1), "长长长长");
    EXPECT_EQ(edit->GetValue().toText(), "学习");
    // Clearing the items empties both the text and the value. CheckNotEmpty still passes and shows
    // no message.
    edit->ClearItems();
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(edit->GetValue().isEmpty());
    EXPECT_TRUE(edit->CheckNotEmpty());
    EXPECT_TRUE(shown().empty());
}

TEST_F(GlossaryTest, AcceptingMergesWithTheText) {
    struct Case {
        const char* behaviour;
        QString text;
        QStringList checked;
        QString expected;
    };
    const Case cases[] = {
        {"glossary words not picked leave, picked ones join", "学习,游泳", {"读书"}, "读书"},
        {"words that are no glossary words stay", "学习,散步", {"读书"}, "散步,读书"},
        {"an empty text takes the picked words", "", {"学习", "读书"}, "学习,读书"},
        {"picked words already there stay once", "游泳", {"游泳", "学习"}, "游泳,学习"},
    };
    for (const auto& c : cases) {
        auto* edit = makeForm();
        for (const char* word : {"学习", "游泳", "读书"}) edit->AddItem(word, "");
        showForm();
        edit->setFocus();
        edit->SetValue(Variant(c.text.toStdString()));
        // Alt+Down opens the pick list while focus stays in the edit. The Return that follows
        // therefore reaches the list and accepts the ticks.
        key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(edit->PickListOpen()) << c.behaviour;
        EXPECT_TRUE(edit->PickList()->isVisible());
        EXPECT_EQ(focused(), "edt_hobby");
        for (const char* word : {"学习", "游泳", "读书"}) tick(edit->PickList(), word, c.checked.contains(word));
        key(Qt::Key_Return);
        EXPECT_FALSE(edit->PickListOpen()) << c.behaviour;
        EXPECT_EQ(edit->text(), c.expected) << c.behaviour;
        // Tab leaves the edit, and the value is compared only after leaving.
        key(Qt::Key_Tab);
        EXPECT_EQ(edit->GetValue().toText(), c.expected.toStdString()) << c.behaviour;
    }
}

TEST_F(GlossaryTest, OkAndCancelButtonsOfThePickList) {
    auto* edit = makeForm();
    for (const char* word : {"学习", "游泳"}) edit->AddItem(word, "");
    showForm();
    edit->setFocus();
    edit->SetValue(Variant("学习"));
    // The first edit button opens the pick list. Cancel throws the tick away and keeps 学习. Opening
    // it again and pressing Ok merges the tick into the text.
    QTest::mouseClick(edit->ButtonControl(0), Qt::LeftButton);
    ASSERT_TRUE(edit->PickListOpen());
    tick(edit->PickList(), "游泳", true);
    edit->PickList()->CancelButton()->click();
    EXPECT_FALSE(edit->PickListOpen());
    EXPECT_EQ(edit->text(), "学习");
    QTest::mouseClick(edit->ButtonControl(0), Qt::LeftButton);
    tick(edit->PickList(), "游泳", true);
    edit->PickList()->OkButton()->click();
    EXPECT_EQ(edit->text(), "学习,游泳");
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Escape);  // closes without taking the pick
    EXPECT_FALSE(edit->PickListOpen());
    EXPECT_EQ(edit->text(), "学习,游泳");
}

TEST_F(GlossaryTest, TypedTextIsTheValueAndTheNewButtonAsksTheWindow) {
    auto* edit = makeForm();
    showForm();
    edit->setFocus();
    type("游泳");
    EXPECT_EQ(edit->GetValue().toText(), "游泳");
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    // Text emptied by typing stays a text value, unlike ClearItems, which leaves an empty value.
    EXPECT_TRUE(edit->GetValue().isText());  // emptied by typing: the empty string
    EXPECT_EQ(edit->GetValue().toText(), "");

    // The recorded order shows that Insert runs the new-items handler, with the second button as
    // sender, before the first item's click handler.
    std::vector<std::string> order;
    edit->_OnNewItemsEvent = [&](QObject* sender) {
        EXPECT_EQ(sender, edit->ButtonControl(1));
        order.push_back("new");
    };
    edit->_EditButtons()->Items(0)->_OnClick = [&](QObject*, bool&) { order.push_back("click"); };
    key(Qt::Key_Insert);
    EXPECT_EQ(order, (std::vector<std::string>{"new", "click"}));
    // Turning the new button off hides the second button control.
    edit->set_NewButtonVisible(false);
    EXPECT_FALSE(edit->_NewButtonVisible());
    EXPECT_FALSE(edit->ButtonControl(1)->isVisible());
}

TEST_F(ControlsTest, DropButtonEntriesAndChoices) {
    auto* button = new TOvDropButton(form.get());
    button->setObjectName("btn_print");
    button->setTitle("打印");
    std::vector<std::pair<std::string, int>> chosen;
    button->_OnDropDown = [&](QObject* sender, const QString& title, int value) {
        EXPECT_EQ(sender, button);
        chosen.emplace_back(title.toStdString(), value);
    };
    showForm();
    // The drop button compares entries without regard to case. Its first entry becomes the menu's
    // default action, and a click on the main part reports that entry's title and value.
    button->MainPart()->click();  // no entries: nothing happens
    EXPECT_TRUE(chosen.empty());
    button->AddItem("一览表", 3);
    button->AddItem("Card", 4);
    button->AddItem("CARD", 5);  // differs only in case: not added
    EXPECT_EQ(button->_ItemCount(), 2);
    ASSERT_EQ(button->Menu()->actions().size(), 2);
    EXPECT_EQ(button->Menu()->defaultAction(), button->Menu()->actions()[0]);
    // The second action carries the object name mnuAddFields, and triggering it reports Card with
    // 4.
    EXPECT_EQ(button->Menu()->actions()[1]->objectName(), "mnuAddFields");
    button->MainPart()->click();  // the first entry
    button->Menu()->actions()[1]->trigger();
    EXPECT_EQ(chosen, (std::vector<std::pair<std::string, int>>{{"一览表", 3}, {"Card", 4}}));

    button->DropPart()->click();
    EXPECT_TRUE(button->Menu()->isVisible());
    button->Menu()->hide();

    // The separator width starts at 11, and the drop part is that wide. A negative width throws
    // invalid_argument and leaves the width unchanged.
    EXPECT_EQ(button->_SepWidth(), 11);
    try {
        button->set_SepWidth(-1);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "SepWidth Value than 0!");
    }
    EXPECT_EQ(button->_SepWidth(), 11);
    EXPECT_EQ(button->DropPart()->width(), 11);
    // Disabling the button disables both its main part and its drop part.
    button->Set_Enabled(false);
    EXPECT_FALSE(button->MainPart()->isEnabled());
    EXPECT_FALSE(button->DropPart()->isEnabled());
}
