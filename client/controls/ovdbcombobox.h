#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QStringList>

#include "client/controls/ovcustomwincontrol.h"

class QFrame;
class QListWidget;

// The choice entries that pick a value rather than type it: the choice combo TOvCustomDBComboBox
// (published as the system-code combo TOvSysCode) and the data-dictionary combo TOvDataDit with
// its new-value button. Main thread only.

// The items of a choice combo: each shown as caption + "-" + key, with the caption (at most 50 GBK
// bytes) and the key's text (at most 255) kept beside it. A display text is held once.
class TOvDBComboBoxStrings {
public:
    struct Entry {
        QString display, caption, key;
    };
    // Adds an item unless its display text is already there.
    void AddItem(const QString& caption, const orvex::Variant& key);
    int Count() const { return static_cast<int>(entries_.size()); }
    const Entry& Item(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    void Clear();
    // Called after every change; the owner combo recounts.
    std::function<void()> onChanged;

private:
    std::vector<Entry> entries_;
};

enum TDropDownAlign { daLeft, daRight, daCenter };

// The drop-down settings of a choice combo.
struct TOvDropDownBox {
    TDropDownAlign _Align = daLeft;
    bool _AutoDrop = true;
    int _Rows = 7;
    bool _Sizable = false;
    TColor _Color = 16777215;
    int _Width = 0;
    // Copies every setting except _AutoDrop.
    void Assign(const TOvDropDownBox& source);
};

using TNotInListEvent = std::function<void(QObject* sender, const QString& text, bool& accept)>;
using TNewItemsEvent = std::function<void(QObject* sender)>;

class TOvCustomDBComboBox : public TOvCustomDBEdit {
    Q_OBJECT
public:
    explicit TOvCustomDBComboBox(QWidget* parent = nullptr);

    TOvDBComboBoxStrings& _Items() { return items_; }
    // Filling the key list before the items switches the combo to key mode.
    QStringList& KeyItems() { return keyItems_; }
    TOvDropDownBox& DropDownBox() { return dropDownBox_; }
    int ItemIndex() const { return itemIndex_; }
    int ItemCount() const { return itemCount_; }
    bool KeyMode() const { return keyMode_; }

    // Shows the value as the data-aware edit does, then chooses the item whose key equals the
    // value's text (compared without regard to case). Unassigned, Null or an object reference
    // clear the entry. Throws std::runtime_error "DataType Not Support!" for values that are no
    // integer or text.
    void SetValue(const orvex::Variant& value) override;

    // The indexes into _Items offered by the drop-down now.
    const std::vector<int>& Filtered() const { return filtered_; }
    // The drop-down list; null before the first drop-down.
    QListWidget* List() const { return list_; }
    bool ListOpen() const { return listOpen_; }
    // Closes the list; with acceptance its current item becomes the entry's value.
    void CloseList(bool accept);

    TNotInListEvent OnNotInList;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;

protected:
    orvex::Variant ReadValue() override;
    void OpenDropDown() override;
    void CloseDropDown() override;
    bool DoExit() override;
    void DoEnter() override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void recount();
    void choose(int index);
    void refilter(const QString& prefix);
    void moveBy(int step);
    void typedCharacter();
    bool editable() const { return isEnabled() && !isReadOnly(); }

    TOvDBComboBoxStrings items_;
    QStringList keyItems_;
    TOvDropDownBox dropDownBox_;
    std::vector<int> filtered_;
    int itemIndex_ = -1;
    int itemCount_ = 0;
    bool keyMode_ = false;
    orvex::Variant keyValue_;
    QPointer<QFrame> popup_;
    QListWidget* list_ = nullptr;
    bool listOpen_ = false;
    bool openedSincePick_ = false;
};

// The system-code combo the windows place.
class TOvSysCode : public TOvCustomDBComboBox {
    Q_OBJECT
public:
    explicit TOvSysCode(QWidget* parent = nullptr) : TOvCustomDBComboBox(parent) {}
};

// The data-dictionary combo: a choice combo with a button (Insert) that asks the window for a new
// dictionary value.
class TOvCustomDataDit : public TOvCustomDBComboBox {
    Q_OBJECT
public:
    explicit TOvCustomDataDit(QWidget* parent = nullptr);
    bool _NewButtonVisible() const;
    void set_NewButtonVisible(bool visible);
    bool _NewButtonEnable() const;
    void set_NewButtonEnable(bool enable);
    QString _NewButtonHelpStr() const;
    void set_NewButtonHelpStr(const QString& hint);
    TNewItemsEvent _OnNewItemsEvent;

protected:
    void ButtonClicked(int index) override;
};

class TOvDataDit : public TOvCustomDataDit {
    Q_OBJECT
public:
    explicit TOvDataDit(QWidget* parent = nullptr) : TOvCustomDataDit(parent) {}
};
