/*
 * Implements a tree node whose state_ is mirrored into the item's check-state data only while its
 * tree shows check boxes, a tree that addresses nodes by a pre-order absolute index, and a
 * check-box tree that turns a left click on the box, or Space, into a state change. Items are
 * never user-checkable, so click() is the only path from the user to a state. With
 * DefaultCheckDraw, checking spreads to the subtree and every ancestor, and unchecking to the
 * subtree, each changed node raising OnStateClick.
 */
#include "client/controls/ovcheckboxtreeview.h"

#include <stdexcept>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

// ---- node ----

void TOvTreeNode::RefreshStateImage(bool shown) {
    imageShown_ = shown;
    // A state of -1 (or 0) clears the check-state data so no box is drawn; from 1 up, only 2 shows
    // as checked.
    if (!shown || state_ < 1) setData(0, Qt::CheckStateRole, QVariant());
    else setData(0, Qt::CheckStateRole, state_ == 2 ? Qt::Checked : Qt::Unchecked);
}

void TOvTreeNode::SetState(int state) {
    state_ = state;
    // Reuses the last shown flag, so a state change never brings back a box the tree has hidden.
    RefreshStateImage(imageShown_);
}

void TOvTreeNode::SetCount(std::int32_t count) {
    count_ = count;
    // The caption is rewritten only while counts are shown: base "Users" with 3 gives "Users(3)";
    // otherwise the count is only stored.
    if (showCount_) setText(0, QString::asprintf("%s(%d)", baseText_.toUtf8().constData(), count));
}

void TOvTreeNode::Assign(const TOvTreeNode& source) {
    setText(0, source.text(0));
    setData(0, Qt::UserRole, source.data(0, Qt::UserRole));
    setIcon(0, source.icon(0));
    setFlags(source.flags());
    rid_ = source.rid_;
    pid_ = source.pid_;
    // Goes through SetState so the check image follows this node's own shown flag; kind, path,
    // base text and count are not copied.
    SetState(source.state_);
}

// ---- tree ----

TOvCustomTreeView::TOvCustomTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
}

TOvTreeNode* TOvCustomTreeView::AddChild(TOvTreeNode* parent, const QString& caption) {
    auto* node = new TOvTreeNode();
    node->SetText(caption);
    node->SetShowCount(showCount_);
    // The tree decides what a click on the box does; the view must not tick it on its own.
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (parent) parent->addChild(node);
    else addTopLevelItem(node);
    // Only the check-box tree refreshes the image here; in a plain tree the node shows no box
    // until its state is set.
    if (auto* checkTree = qobject_cast<TOvCheckBoxTreeView*>(this)) node->RefreshStateImage(checkTree->CheckBoxes());
    return node;
}

namespace {
void collect(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) {
    out.push_back(item);
    // Pre-order: for top nodes A (children A1, A2) and B, the list is A, A1, A2, B, so NodeAt(3)
    // is B.
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), out);
}
std::vector<QTreeWidgetItem*> allNodes(const QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i), out);
    return out;
}
}  // namespace

int TOvCustomTreeView::NodeCount() const { return static_cast<int>(allNodes(this).size()); }

TOvTreeNode* TOvCustomTreeView::NodeAt(int absoluteIndex) const {
    // The list is rebuilt on every call, so each absolute-index lookup walks the whole tree.
    const auto nodes = allNodes(this);
    if (absoluteIndex < 0 || absoluteIndex >= static_cast<int>(nodes.size())) return nullptr;
    return static_cast<TOvTreeNode*>(nodes[static_cast<std::size_t>(absoluteIndex)]);
}

int TOvCustomTreeView::AbsoluteIndex(const TOvTreeNode* node) const {
    const auto nodes = allNodes(this);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == node) return static_cast<int>(i);
    return -1;
}

namespace {
QWidget* requireWidget(QObject* owner) {
    auto* widget = qobject_cast<QWidget*>(owner);
    // Runs inside the base-class initializer, so a null or non-widget owner throws before the view
    // is built.
    if (!widget) throw std::invalid_argument("请设置AOwner为TWinControl类型.");
    return widget;
}
}  // namespace

TOvCheckBoxTreeView::TOvCheckBoxTreeView(QObject* owner) : TOvCustomTreeView(requireWidget(owner)) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TOvCheckBoxTreeView::setCheckBoxes(bool show) {
    checkBoxes_ = show;
    for (QTreeWidgetItem* item : allNodes(this)) static_cast<TOvTreeNode*>(item)->RefreshStateImage(show);
}

void TOvCheckBoxTreeView::setWinParent(QWidget* parent) {
    if (parent) setParent(parent);
}

int TOvCheckBoxTreeView::GetChecked(int absoluteIndex) const {
    TOvTreeNode* node = NodeAt(absoluteIndex);
    if (!node || node->State() < 1) return 0;
    return node->State();
}

void TOvCheckBoxTreeView::SetChecked(int absoluteIndex, int state) {
    // 0 maps to -1, which hides the box; other values are stored as given.
    if (TOvTreeNode* node = NodeAt(absoluteIndex)) node->SetState(state == 0 ? -1 : state);
}

void TOvCheckBoxTreeView::UncheckAll() {
    for (QTreeWidgetItem* item : allNodes(this)) static_cast<TOvTreeNode*>(item)->SetState(1);
}

QRect TOvCheckBoxTreeView::StateRect(TOvTreeNode* node) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(node);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = node->text(0);
    // Builds the option the view would paint with, so the style returns the indicator's place
    // inside the node's visual rect.
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void TOvCheckBoxTreeView::setStateWithEvent(TOvTreeNode* node, int state) {
    node->SetState(state);
    if (OnStateClick) OnStateClick(static_cast<std::uint8_t>(state), node);
}

void TOvCheckBoxTreeView::checkSubtree(TOvTreeNode* node, int state) {
    if (node->State() != state) setStateWithEvent(node, state);
    if (!defaultCheckDraw_) return;
    // Descends only with DefaultCheckDraw; children at -1 also take the new state and so gain a
    // box.
    for (int i = 0; i < node->childCount(); ++i) checkSubtree(node->Child(i), state);
}

void TOvCheckBoxTreeView::checkAncestors(TOvTreeNode* node) {
    if (node->State() != 2) setStateWithEvent(node, 2);
    if (defaultCheckDraw_ && node->Parent()) checkAncestors(node->Parent());
}

void TOvCheckBoxTreeView::toggle(TOvTreeNode* node) {
    // State 1 checks the subtree, then the ancestors, then expands everything below; state 2
    // unchecks the subtree only and expands just the node; any other state becomes 1 without an
    // event.
    switch (node->State()) {
        case 1: {
            checkSubtree(node, 2);
            // The node's own event has been raised: its handler may have set it back (a refused
            // grant), and the click must not raise it again.
            if (defaultCheckDraw_ && node->Parent()) checkAncestors(node->Parent());
            std::vector<QTreeWidgetItem*> below;
            collect(node, below);
            for (QTreeWidgetItem* item : below) item->setExpanded(true);
            break;
        }
        case 2:
            checkSubtree(node, 1);
            if (!node->isExpanded()) node->setExpanded(true);
            break;
        default: node->SetState(1); break;
    }
}

void TOvCheckBoxTreeView::click(TOvTreeNode* node) {
    toggle(node);
    // With DefaultCheckDraw the handler hears once more, with the state the node ended in after
    // any handler changes made during toggle.
    if (OnStateClick && defaultCheckDraw_) OnStateClick(static_cast<std::uint8_t>(node->State()), node);
}

void TOvCheckBoxTreeView::mousePressEvent(QMouseEvent* event) {
    TOvTreeNode* node = NodeAtPoint(event->position().toPoint());
    if (node && checkBoxes_ && node->State() >= 1 && event->button() == Qt::LeftButton && StateRect(node).contains(event->position().toPoint()))
        click(node);
    TOvCustomTreeView::mousePressEvent(event);
}

void TOvCheckBoxTreeView::keyPressEvent(QKeyEvent* event) {
    // Space on the current node is the keyboard's click on its check box.
    TOvTreeNode* node = Selected();
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Meta is left out of the mask, so Meta+Space still clicks; accepting keeps the base view from
    // handling Space.
    if (event->key() == Qt::Key_Space && mods == Qt::NoModifier && node && checkBoxes_ && node->State() >= 1) {
        click(node);
        event->accept();
        return;
    }
    TOvCustomTreeView::keyPressEvent(event);
}
