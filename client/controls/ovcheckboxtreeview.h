#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

// The check-box tree of the rights and dossier windows: a tree whose nodes carry a check box and
// the identifiers of the rows they stand for. A click on a node's check box checks or unchecks it
// and, with DefaultCheckDraw, its subtree and ancestors, announcing each change. Main thread only.

class TOvCustomTreeView;

// A node: its check state (1 unchecked, 2 checked, -1 no check box), the row identifiers, a kind
// and path the window keeps, and a caption built from a base text and a count.
class TOvTreeNode : public QTreeWidgetItem {
public:
    TOvTreeNode() = default;

    int State() const { return state_; }
    // Sets the state and shows it (no event).
    void SetState(int state);
    std::int32_t GetRid() const { return rid_; }
    void SetRid(std::int32_t rid) { rid_ = rid; }
    std::int32_t GetPid() const { return pid_; }
    void SetPid(std::int32_t pid) { pid_ = pid; }
    std::uint8_t kind = 0;
    QString path;
    const QString& BaseText() const { return baseText_; }
    // Stores the base caption; the shown caption does not change.
    void SetBaseText(const QString& text) { baseText_ = text; }
    std::int32_t Count() const { return count_; }
    // Stores the count; a node that shows counts then shows "base(count)".
    void SetCount(std::int32_t count);
    bool ShowCount() const { return showCount_; }
    void SetShowCount(bool show) { showCount_ = show; }
    QString Text() const { return text(0); }
    void SetText(const QString& text) { setText(0, text); }
    // Copies the caption, data, images, state, flags and the row identifiers.
    void Assign(const TOvTreeNode& source);
    TOvTreeNode* Parent() const { return static_cast<TOvTreeNode*>(parent()); }
    TOvTreeNode* Child(int index) const { return static_cast<TOvTreeNode*>(child(index)); }
    // Shows or hides the check box image as the tree's CheckBoxes says.
    void RefreshStateImage(bool shown);

private:
    int state_ = 1;
    std::int32_t rid_ = 0;
    std::int32_t pid_ = 0;
    QString baseText_;
    std::int32_t count_ = 0;
    bool showCount_ = true;
    bool imageShown_ = true;
};

// The tree view with counts in its captions.
class TOvCustomTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TOvCustomTreeView(QWidget* parent);
    bool ShowCount() const { return showCount_; }
    void setShowCount(bool show) { showCount_ = show; }

    // Adds a node under a parent (or at the top for null) with its caption.
    TOvTreeNode* AddChild(TOvTreeNode* parent, const QString& caption);
    // Nodes by absolute index: the order of the whole tree, parents before their children.
    int NodeCount() const;
    TOvTreeNode* NodeAt(int absoluteIndex) const;
    int AbsoluteIndex(const TOvTreeNode* node) const;
    TOvTreeNode* Selected() const { return static_cast<TOvTreeNode*>(currentItem()); }
    TOvTreeNode* NodeAtPoint(QPoint point) const { return static_cast<TOvTreeNode*>(itemAt(point)); }

protected:
    bool showCount_ = true;
};

using TStateClickEvent = std::function<void(std::uint8_t checkState, TOvTreeNode* node)>;

class TOvCheckBoxTreeView : public TOvCustomTreeView {
    Q_OBJECT
public:
    // The owner must be a widget, which becomes the parent; otherwise throws std::invalid_argument
    // "请设置AOwner为TWinControl类型.".
    explicit TOvCheckBoxTreeView(QObject* owner);

    bool CheckBoxes() const { return checkBoxes_; }
    void setCheckBoxes(bool show);
    bool DefaultCheckDraw() const { return defaultCheckDraw_; }
    void SetDefaultCheckDraw(bool value) { defaultCheckDraw_ = value; }
    QWidget* WinParent() const { return parentWidget(); }
    void setWinParent(QWidget* parent);

    // 0 for an index out of range or a node without check box; otherwise 1 or 2.
    int GetChecked(int absoluteIndex) const;
    // Sets a node's state (0 removes its check box); no event.
    void SetChecked(int absoluteIndex, int state);
    // Every node to 1, in list order; no events.
    void UncheckAll();
    // The rectangle of a node's check box in the viewport's coordinates.
    QRect StateRect(TOvTreeNode* node) const;

    // Texts the tree keeps for its owner.
    QString TextSlots[4];

    TStateClickEvent OnStateClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A click on a node's check box, by the mouse or by Space.
    void click(TOvTreeNode* node);
    void toggle(TOvTreeNode* node);
    void checkSubtree(TOvTreeNode* node, int state);
    void checkAncestors(TOvTreeNode* node);
    void setStateWithEvent(TOvTreeNode* node, int state);

    bool checkBoxes_ = true;
    bool defaultCheckDraw_ = false;
};
