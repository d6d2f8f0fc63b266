// The check-box tree: states by absolute index, counts in captions, and the click protocol with
// its propagation and the order of its events.
#include <stdexcept>

#include <QObject>

#include "client/controls/ovcheckboxtreeview.h"
#include "tests/client/controls/controls_fixture.h"

namespace {

// The fixture builds the five-node tree on the form, records every OnStateClick as "text=state" in
// events, and shows the form so clicks can reach the boxes.
class TreeTest : public ControlsTest {
protected:
    // 所有 (0) > 甲 (1) > 甲一 (2), 甲二 (3); 所有 > 乙 (4)
    void SetUp() override {
        ControlsTest::SetUp();
        // The form is the owner. A non-widget owner throws, as the test further down shows.
        tree = new TOvCheckBoxTreeView(form.get());
        tree->setObjectName("tv_subsystem");
        tree->resize(300, 300);
        root = tree->AddChild(nullptr, "所有");
        a = tree->AddChild(root, "甲");
        a1 = tree->AddChild(a, "甲一");
        a2 = tree->AddChild(a, "甲二");
        b = tree->AddChild(root, "乙");
        // Expanding every node puts each row on screen, so StateRect gives a point that a click
        // can reach.
        tree->expandAll();
        // Only user actions reach this handler: SetChecked and UncheckAll record nothing, as
        // StatesByAbsoluteIndex shows.
        tree->OnStateClick = [this](std::uint8_t state, TOvTreeNode* node) {
            events.push_back(node->Text().toStdString() + "=" + std::to_string(state));
            // The event sees the state after the change.
            EXPECT_EQ(node->State(), state);
        };
        showForm();
    }
    // A click at the centre of the node's state rectangle toggles its box, unlike a click on the
    // caption.
    void clickBox(TOvTreeNode* node) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->StateRect(node).center());
    }
    // States are collected by absolute index 0 to NodeCount()-1, so the order is 所有, 甲, 甲一, 甲二, 乙.
    std::vector<int> states() const {
        std::vector<int> result;
        for (int i = 0; i < tree->NodeCount(); ++i) result.push_back(tree->GetChecked(i));
        return result;
    }
    TOvCheckBoxTreeView* tree = nullptr;
    TOvTreeNode *root = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
    std::vector<std::string> events;
};

}  // namespace

// The states are 0 for no check box, 1 for unchecked and 2 for checked, and a new node starts at
// 1. An index outside 0..NodeCount()-1 reads as 0 and writes nothing. UncheckAll sets every node
// to 1, even node 3 whose box had been removed.
TEST_F(TreeTest, StatesByAbsoluteIndex) {
    EXPECT_EQ(tree->NodeCount(), 5);
    EXPECT_EQ(tree->GetChecked(-1), 0);
    EXPECT_EQ(tree->GetChecked(5), 0);
    EXPECT_EQ(tree->GetChecked(2), 1);
    tree->SetChecked(2, 2);
    EXPECT_EQ(tree->GetChecked(2), 2);
    tree->SetChecked(3, 0);  // removes the check box
    EXPECT_EQ(tree->GetChecked(3), 0);
    EXPECT_FALSE(a2->data(0, Qt::CheckStateRole).isValid());
    tree->SetChecked(9, 2);  // out of range: nothing
    tree->UncheckAll();
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(tree->AbsoluteIndex(b), 4);
}

// With counts shown, the caption is the base text plus "(count)". After setShowCount(false), a
// node's caption is its base text alone, but the count is still kept.
TEST_F(TreeTest, CountsInCaptions) {
    root->SetBaseText("所有");
    root->SetCount(12);
    EXPECT_EQ(root->Text(), "所有(12)");
    tree->setShowCount(false);
    TOvTreeNode* quiet = tree->AddChild(nullptr, "丙");
    quiet->SetBaseText("丙");
    quiet->SetCount(3);
    EXPECT_EQ(quiet->Text(), "丙");
    EXPECT_EQ(quiet->Count(), 3);
}

// Without default check drawing, a click toggles only the clicked node between 1 and 2 and raises
// one event for it.
TEST_F(TreeTest, WithoutDefaultCheckDrawAClickChangesTheNodeAlone) {
    clickBox(a1);
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 2, 1, 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"甲一=2"}));
    events.clear();
    clickBox(a1);
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"甲一=1"}));
}

// With default check drawing, checking a node checks its whole subtree and every ancestor. 乙 stays
// at 1 because it is a sibling, not an ancestor.
TEST_F(TreeTest, WithDefaultCheckDrawCheckingCoversSubtreeAndAncestors) {
    tree->SetDefaultCheckDraw(true);
    clickBox(a);
    EXPECT_EQ(states(), (std::vector<int>{2, 2, 2, 2, 1}));
    // The node, its subtree in order, the ancestors upwards, then the clicked node once more.
    EXPECT_EQ(events, (std::vector<std::string>{"甲=2", "甲一=2", "甲二=2", "所有=2", "甲=2"}));

    events.clear();
    clickBox(a);  // unchecking clears the node and its subtree, not the ancestors
    EXPECT_EQ(states(), (std::vector<int>{2, 1, 1, 1, 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"甲=1", "甲一=1", "甲二=1", "甲=1"}));

    events.clear();
    tree->UncheckAll();
    clickBox(a2);  // checking a child checks every ancestor
    EXPECT_EQ(states(), (std::vector<int>{2, 2, 1, 2, 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"甲二=2", "甲=2", "所有=2", "甲二=2"}));
}

// Unchecking a node that was collapsed after it was checked expands it again.
TEST_F(TreeTest, UncheckingExpandsACollapsedNodeOneLevel) {
    tree->SetDefaultCheckDraw(true);
    clickBox(a);
    a->setExpanded(false);
    clickBox(a);
    EXPECT_TRUE(a->isExpanded());
}

// A click near the right end of the caption, away from the box, selects the node without touching
// any state.
TEST_F(TreeTest, ClickingTheCaptionChangesNothing) {
    tree->SetDefaultCheckDraw(true);
    QRect caption = tree->visualItemRect(a1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(caption.right() - 3, caption.center().y()));
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(tree->Selected(), a1);
}

// A node at state 0 ignores clicks on where its box would be. Hiding all boxes removes the check
// role but keeps the states, and showing them again restores Qt::Checked for state 2.
TEST_F(TreeTest, ANodeWithoutCheckBoxIgnoresClicksAndHiddenBoxesTooAreKept) {
    tree->SetChecked(4, 0);
    clickBox(b);
    EXPECT_EQ(tree->GetChecked(4), 0);
    tree->SetChecked(1, 2);
    tree->setCheckBoxes(false);
    EXPECT_FALSE(a->data(0, Qt::CheckStateRole).isValid());
    EXPECT_EQ(tree->GetChecked(1), 2);  // hidden, still kept
    tree->setCheckBoxes(true);
    EXPECT_EQ(a->data(0, Qt::CheckStateRole).toInt(), Qt::Checked);
}

// The constructor must throw invalid_argument for a QObject that is not a widget. Reaching the
// next line is itself the failure.
TEST(CheckBoxTree, TheOwnerMustBeAWidget) {
    QObject notAWidget;
    try {
        TOvCheckBoxTreeView tree(&notAWidget);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "请设置AOwner为TWinControl类型.");
    }
}

// Space acts on the current node exactly as a click on its box does, raising the same events in
// the same order.
TEST_F(TreeTest, SpaceTogglesTheCurrentNodeAsAClickOnItsBox) {
    tree->SetDefaultCheckDraw(true);
    tree->setFocus();
    tree->setCurrentItem(a);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(states(), (std::vector<int>{2, 2, 2, 2, 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"甲=2", "甲一=2", "甲二=2", "所有=2", "甲=2"}));
    events.clear();
    QTest::keyClick(tree, Qt::Key_Down);  // the arrows still move between nodes
    EXPECT_EQ(tree->Selected(), a1);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(states(), (std::vector<int>{2, 2, 1, 2, 1}));
    // Unchecking the leaf 甲一 changes only that node. Its ancestors stay checked, and the event
    // comes once for the node and once more at the end.
    EXPECT_EQ(events, (std::vector<std::string>{"甲一=1", "甲一=1"}));
}
