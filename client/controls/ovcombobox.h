#pragma once

#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QStringList>

#include <optional>

#include "client/controls/controls_common.h"
#include "client/controls/ovcustomwincontrol.h"
#include "platform/variant.h"

class QLabel;

// The combo boxes of the dialogs: TOvComboBox (a flat combo with the caption label, a prompt, a key
// per item and a value-changed event) and TOvMemoryEdit (the same combo as a text field that
// remembers values and can refuse texts outside its list). Main thread only.

class TOvCustomEComboBox;

// The text a closed list takes for the text given: an empty text as it is, else the listed value it
// stands for (closed_list::ListedSpelling: spelt the same or in another letter case only);
// nullopt when the list refuses it.
std::optional<QString> ClosedListSpelling(const QStringList& values, const QString& text);

// The item list of a combo with a key kept beside each item. Keys are stored with the item itself
// (Qt::UserRole), so sorting or removing items never misaligns them.
class TOvComboBoxStrings {
public:
    explicit TOvComboBoxStrings(QComboBox* combo) : combo_(combo) {}
    // Adds an item with its key; returns the item's index.
    int AddWithKey(const QString& text, std::int32_t key);
    // Adds an item without a key.
    int Add(const QString& text);
    // The key of the item at index; 0 for -1, an index out of range or an item without a key.
    std::int32_t GetKey(int index) const;
    int Count() const { return combo_->count(); }
    QString Strings(int index) const { return combo_->itemText(index); }
    // The index of the item with the text, compared without regard to case; -1 when none.
    int IndexOf(const QString& text) const;
    void Clear() { combo_->clear(); }

private:
    int addItem(const QString& text, const QVariant& key);
    QComboBox* combo_;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TOvDisabledStyle { dsDefault, dsOffice, dsEditTools };

class TOvCustomEComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TOvCustomEComboBox(QWidget* parent = nullptr);
    ~TOvCustomEComboBox() override;

    TOvComboBoxStrings& Items() { return items_; }
    TComboBoxStyle Style() const { return style_; }
    void setStyle(TComboBoxStyle style);

    TOvLabel* _EditLabel() const { return label_; }
    TLabelPosition _LabelPosition() const { return labelPosition_; }
    void set_LabelPosition(TLabelPosition position);
    int _LabelSpacing() const { return labelSpacing_; }
    void set_LabelSpacing(int spacing);
    bool _Empty() const { return empty_; }
    void set_Empty(bool empty);
    const QString& _HelpStr() const { return helpStr_; }
    void set_HelpStr(const QString& help);
    bool _Disable() const { return isEnabled(); }
    void set_Disable(bool enabled) { setEnabled(enabled); }
    TColor _EditFocusColor() const { return focusColor_; }
    void set_EditFocusColor(TColor color);
    bool _Flat() const { return flat_; }
    void set_Flat(bool flat);
    bool _DefaultHeight() const { return defaultHeight_; }
    void set_DefaultHeight(bool value);
    TOvDisabledStyle _DisabledStyle() const { return disabledStyle_; }
    void set_DisabledStyle(TOvDisabledStyle style);
    const QFont& _DisabledFont() const { return disabledFont_; }
    void set_DisabledFont(const QFont& font);
    TColor _ListColor() const { return listColor_; }
    void set_ListColor(TColor color);
    // The control's text; setting it shows the text.
    QString _Prompt() const { return currentText(); }
    void set_Prompt(const QString& text);

    // The key of the selected item as an integer; Unassigned when the key is 0 or nothing is
    // selected.
    orvex::Variant GetSelectedKey() const;
    void ClearText() { set_Prompt(QString()); }
    // True when empty is allowed or the text is not empty; otherwise warns, takes the focus,
    // selects the text and returns false.
    bool CheckNotEmpty();
    // The index remembered when the list last dropped down.
    int DroppedIndex() const { return droppedIndex_; }

    TValueChangedEvent _OnValueChanged;

    // Whether the flat border is drawn solid now.
    bool _SolidBorder() const;

    void showPopup() override;
    void hidePopup() override;
    void setVisible(bool visible) override;
    void PlaceLabel();
    // Puts a text that arrives whole into the edit part as typing it would: the paste keys, a drop
    // and the X selection pasted by the middle button all come here. Keeps no control character,
    // and tells the user when it left some out.
    void PasteText(const QString& text);

    // Completion: after a key that typed characters at the end of the text (its release, or an
    // input method's commit), the first item, in list order and compared in upper case, that
    // begins with the typed text and is longer offers its tail: shown after the typed characters,
    // selected, so that the next key typed replaces it. The offer is the only completion: none is
    // made while one stands, nor after a key that typed nothing. A plain cursor key (Left, Right,
    // Home, End) takes it; a pick from the list replaces it. Anything else leaves the text as
    // typed: a click, a drag or Shift with a cursor key in the edit part withdraws it first, and
    // leaving the field withdraws one still standing.
    bool CompletionShown() const;
    // Takes back a standing offer: the text is again the characters typed. Nothing otherwise.
    void WithdrawCompletion();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void DoEnter();
    virtual void DoExit();
    void SelectNextField(bool forward);
    void setBackground(TColor color);
    void AutoComplete();

private:
    void changed();
    void applyDisabledLook();
    void placeEditPart();

    // The completion standing: the characters typed and the text shown with the offered tail.
    struct Completion {
        QString typed;
        QString shown;
    };

    TOvComboBoxStrings items_;
    std::optional<Completion> completion_;
    // A key press typed characters; its release completes them.
    bool completePending_ = false;
    TComboBoxStyle style_ = csDropDown;
    QPointer<TOvLabel> label_;
    TLabelPosition labelPosition_ = TLabelPosition::lpLeft;
    int labelSpacing_ = 3;
    bool empty_ = false;
    QString helpStr_;
    TColor focusColor_ = clSkyBlue;
    TColor savedColor_ = clWhite;
    TColor color_ = clWindow;
    bool flat_ = false;
    bool defaultHeight_ = true;
    TOvDisabledStyle disabledStyle_ = dsDefault;
    QFont disabledFont_;
    QFont normalFont_;
    TColor listColor_ = clWindow;
    int droppedIndex_ = -1;
    bool entered_ = false;
    bool hot_ = false;
    bool dropped_ = false;
};

// The combo the windows place.
class TOvComboBox : public TOvCustomEComboBox {
    Q_OBJECT
public:
    explicit TOvComboBox(QWidget* parent = nullptr) : TOvCustomEComboBox(parent) {}
};

// A combo used as a text field that offers remembered values. Without _CanNew, a text that is not
// in the list is refused on every attempt to leave: a hint shows under the field, the field keeps
// the text and the focus. Only the user empties or changes the text; nothing else does. The list
// judges what the user typed or chose: a stored value shown and kept (KeepShownText) is taken as
// it is while the user leaves it alone.
class TOvMemoryEdit : public TOvComboBox {
    Q_OBJECT
public:
    explicit TOvMemoryEdit(QWidget* parent = nullptr);

    bool _CanNew() const { return canNew_; }
    void set_CanNew(bool value) { canNew_ = value; }
    // The stored value from the text: Unassigned for blanks only, else the text unchanged; with
    // _CanNew a text not in the list is added to it.
    orvex::Variant Get_Value();
    void Set_Value(const orvex::Variant& value);
    bool HasText() const { return !currentText().isEmpty(); }
    void Clear();
    // The text shown now is a stored value the user has not touched: the list takes it as it is
    // (it is kept as stored) until the user changes the text. Showing another value ends that.
    void KeepShownText();
    // Without _CanNew, whether the list takes the text: empty, a kept stored value, or a listed
    // value, which a text differing from it in letter case only is turned into. False after
    // refusing it as leaving the field does: the hint shown, the text selected, the focus taken.
    bool CheckInList();
    // As CheckInList, for a new row: nothing in it is kept as stored, so a kept text is judged too.
    bool CheckInListForNewRow();
    // The refusal hint, shown while a text outside the list was refused; null before.
    QLabel* RefusalHint() const { return hint_; }
    bool HintShowing() const;

    // Offers value in the empty field: shown with the whole text selected, so that what the user
    // types, pastes or drops replaces it. A suggestion is no value: while it stands Get_Value
    // gives Unassigned and the list judges nothing, and leaving the field or a check before a
    // save withdraws it, the field empty again. It becomes the field's text only when the user
    // takes it: picks it from the list, or moves the cursor in it with a plain cursor key (Left,
    // Right, Home, End). Nothing happens when the field holds text (blanks too) or
    // value is empty. While it stands it stays wholly selected: a click, a drag or Shift with a
    // cursor key selects nothing else in it, so what is typed replaces it whole.
    void ShowSuggestion(const QString& value);
    // Whether a suggestion is shown and still untouched.
    bool SuggestionShown() const;

protected:
    void DoExit() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesText(bool judgeKept);
    void hideHint();
    void refuse();
    void withdrawSuggestion();

    bool canNew_ = false;
    orvex::Variant value_;
    // The stored text KeepShownText kept; none while the edit shows what the user gave.
    std::optional<QString> kept_;
    QPointer<QLabel> hint_;
    bool refusing_ = false;
    // The suggestion shown, until the user takes, replaces or leaves it.
    std::optional<QString> suggestion_;
    // A press of the mouse on a suggestion: its moves and release are kept from the edit part too.
    bool swallowingMouse_ = false;
    bool leaving_ = false;
};
