#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include "client/controls/classctrls.h"
#include "client/controls/controls_common.h"
#include "client/controls/datasource.h"
#include "platform/variant.h"

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QFrame;
class QMenu;

namespace orvex {
class Recordset;
}

// The base of the client's single-line edits: the edit window with its wider size and byte-counted
// length limit (TOvCustomControl), the caption label beside it (TOvLabel), the edit base with label
// placement, focus colour, field navigation and the completeness check (TOvCustomEdit), the mask
// edit (TOvCustomMaskEdit) and the data-aware edit with its value model, buttons, image and inner
// labels (TOvCustomDBEdit), plus the placement of drop-down windows. All of it is used from the
// main thread only; widgets belong to their parent.

class TOvCustomEdit;
class TOvCustomDBEdit;
struct TOvCustomDBEditPrivate;

// A native single-line edit, 189 by 25 pixels when new. MaxLength counts GBK bytes and, as the
// platform's edit does, limits typing and pasting but not texts set by the program.
class TOvCustomControl : public QLineEdit {
    Q_OBJECT
public:
    explicit TOvCustomControl(QWidget* parent = nullptr);

    // Returns the most GBK bytes the user may type; 0 means no limit.
    int MaxLength() const { return maxLength_; }
    // Named apart from QLineEdit's character limit, so no caller reaches that one by mistake. An
    // entry whose length is counted otherwise (a number's digits) sets its own.
    virtual void SetMaxLength(int bytes);
    // Returns the background colour.
    TColor Color() const { return color_; }
    void setColor(TColor color);
    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }
    // A password character other than 0 hides the text, drawn as that character.
    QChar PasswordChar() const { return passwordChar_; }
    void setPasswordChar(QChar character);
    // The edit's context menu; its paste entry (named "edit-paste") pastes as the paste keys do.
    // The caller owns the menu.
    virtual QMenu* ContextMenu();
    // True when the edit takes the character, typed or pasted: never a control character;
    // descendants add their own filters.
    virtual bool TakesCharacter(QChar character) const;
    // Puts a text that arrives whole over the selection: the paste keys, the menu's paste, a drop
    // and the X selection pasted by the middle button all come here. Keeps the characters of it the
    // edit takes (TakesCharacter), and with a length limit the part of those that fits, cut at a
    // character, as typing them would keep. A text that lost characters the edit does not take is
    // told to the user; the line break ending a copied line goes without a word. An edit that reads
    // such a text whole (a date, a number) overrides this, so no route can skip its reading.
    virtual void PasteText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // An input method's commit keeps the characters the edit takes, and is told as a paste when
    // it lost some.
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Pastes the clipboard's text through PasteText.
    void PasteFitted();
    // Takes the whole text a move or copy within the edit leaves, over all of it, as a paste.
    virtual void TakeMovedText(const QString& whole);
    // The standard context menu with its paste entry (named "edit-paste") running the given paste
    // instead of the line edit's own; the caller owns the menu.
    QMenu* MenuWithOwnPaste(const std::function<void()>& paste);

private:
    int maxLength_ = 0;
    TColor color_ = clWindow;
    bool autoSelect_ = true;
    QChar passwordChar_;
};

// The caption label a field control carries beside it; the control places it and gives it its
// colour. The label lives on the control's parent, so it is drawn outside the control.
class TOvLabel : public QLabel {
    Q_OBJECT
public:
    explicit TOvLabel(TOvCustomEdit* owner);
    // A label for any field control: place runs whenever the label's size changes.
    TOvLabel(QWidget* owner, std::function<void()> place);

    QString Caption() const { return text(); }
    // Sets the caption and sizes the label to it; the edit then places the label again.
    void setCaption(const QString& caption);
    int Left() const { return x(); }
    int Top() const { return y(); }
    void setWidth(int width) { resize(width, height()); }
    void setHeight(int height) { resize(width(), height); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> owner_;
    std::function<void()> place_;
};

// Returns where a caption label of the given size stands beside a control's geometry: above and
// below at the control's left, left and right centred vertically (or aligned with the top when
// centred is false, as the memo wants it).
QPoint CaptionLabelPosition(const QRect& control, QSize label, TLabelPosition position, int spacing,
                            bool centred = true);

// The edit base: attached caption label, focus colour, navigation keys between the fields of a
// form, the completeness check on leaving and a help text.
class TOvCustomEdit : public TOvCustomControl {
    Q_OBJECT
public:
    explicit TOvCustomEdit(QWidget* parent = nullptr);
    ~TOvCustomEdit() override;

    bool _BackCtl() const { return backCtl_; }
    void set_BackCtl(bool value) { backCtl_ = value; }
    bool _FullCtl() const { return fullCtl_; }
    void set_FullCtl(bool value) { fullCtl_ = value; }
    bool _MustFull() const { return mustFull_; }
    void set_MustFull(bool value) { mustFull_ = value; }
    const QString& _HelpStr() const { return helpStr_; }
    // Also becomes the edit's hint.
    void set_HelpStr(const QString& help);
    bool _Empty() const { return empty_; }
    // Stores the flag and colours the label: teal when empty is allowed, black when required.
    void set_Empty(bool empty);
    TColor _EditFocusColor() const { return editFocusColor_; }
    void set_EditFocusColor(TColor color) { editFocusColor_ = color; }
    // Returns the attached label; null once it was destroyed on its own.
    TOvLabel* _EditLabel() const { return label_; }
    TLabelPosition _LabelPosition() const { return labelPosition_; }
    void set_LabelPosition(TLabelPosition position);
    int _LabelSpacing() const { return labelSpacing_; }
    void set_LabelSpacing(int spacing);

    // Creates the caption label unless it exists.
    void SetupInternalLabel();
    // Moves the label to its place beside the edit; the label keeps its size.
    void PlaceLabel();

    void setVisible(bool visible) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    // Entering and leaving the field within its form; not called when only the window's
    // activation changes. DoExit returns false when the edit took the focus back.
    virtual void DoEnter();
    virtual bool DoExit();
    // The navigation on key down (Backspace, Ctrl+Up, Enter, Ctrl+Down).
    void NavigationKeyDown(QKeyEvent* event);
    // The step to the next field when a character is typed into a full edit.
    void FullFieldKeyPress(QKeyEvent* event);
    // Keeps the focus in the edit after telling the user why it cannot be left; other fields are
    // neither entered nor left meanwhile.
    void RefuseLeave(const std::function<void()>& tell);
    // Steps the focus to the next or the previous field of the form.
    void SelectNextField(bool forward);
    // True when the key event types a character (not a control character).
    static bool IsTypedCharacter(const QKeyEvent* event);

private:
    void nameChanged(const QString& name);

    bool backCtl_ = false;
    bool fullCtl_ = false;
    bool mustFull_ = false;
    QString helpStr_;
    bool empty_ = false;
    TColor editFocusColor_ = clSkyBlue;
    TColor savedColor_ = clWhite;
    bool holdingFocus_ = false;  // the focus colour stays after a refused leave
    bool entered_ = false;
    static TOvCustomEdit* refusing_;
    QPointer<TOvLabel> label_;
    TLabelPosition labelPosition_ = TLabelPosition::lpLeft;
    int labelSpacing_ = 3;
    QString oldName_;
};

// The settings of a label inside an edit, before or after its text. Changes make the owner edit
// lay its labels out again.
class TEditLabel : public QObject {
    Q_OBJECT
public:
    explicit TEditLabel(TOvCustomDBEdit* owner);

    TColor Color() const { return color_; }
    void setColor(TColor color);
    const QString& Text() const { return text_; }
    void setText(const QString& text);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    int Width() const { return width_; }
    void setWidth(int width);
    const QFont& Font() const { return font_; }
    void setFont(const QFont& font);  // notifies even when unchanged
    bool Percent() const { return percent_; }
    void setPercent(bool percent);
    const QString& Hint() const { return hint_; }
    void setHint(const QString& hint) { hint_ = hint; }
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool showHint);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int Cursor() const { return cursor_; }
    void setCursor(int cursor);
    // Copies every setting of another label.
    void Assign(const TEditLabel& source);
    // Returns the label control the edit shows while the label is visible; null otherwise.
    QLabel* LabelControl() const { return control_; }

private:
    friend class TOvCustomDBEdit;
    void notify();
    TOvCustomDBEdit* owner_;
    TColor color_ = clInfoBk;
    QString text_;
    bool visible_ = false;
    int width_ = 0;
    QFont font_;
    bool percent_ = false;
    QString hint_;
    bool showHint_ = false;
    bool enabled_ = true;
    int cursor_ = 0;
    QPointer<QLabel> control_;
};

// A picture at the left edge of an edit, chosen by index from a list.
class TEditImage : public QObject {
    Q_OBJECT
public:
    explicit TEditImage(TOvCustomDBEdit* owner);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    const QList<QPixmap>& Images() const { return images_; }
    void setImages(const QList<QPixmap>& images);
    int ImageIndex() const { return imageIndex_; }
    void setImageIndex(int index);
    int Width() const { return width_; }
    void setWidth(int width);
    bool UseImageHeight() const { return useImageHeight_; }
    void setUseImageHeight(bool use);

private:
    void notify();
    TOvCustomDBEdit* owner_;
    bool visible_ = false;
    QList<QPixmap> images_;
    int imageIndex_ = -1;
    int width_ = 0;
    bool useImageHeight_ = true;
};

// The platform's error of a masked text that does not fit its mask.
class EDBEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EDBDateTimeError : public EDBEditError {
public:
    using EDBEditError::EDBEditError;
};
class EDBFloatError : public EDBEditError {
public:
    using EDBEditError::EDBEditError;
};

// The mask edit. Masks are written as the forms write them: the mask, then ";1" to keep the
// literals in the text or ";0" to drop them, then ";" and the blank character.
class TOvCustomMaskEdit : public TOvCustomEdit {
    Q_OBJECT
public:
    explicit TOvCustomMaskEdit(QWidget* parent = nullptr);

    const QString& EditMask() const { return editMask_; }
    void setEditMask(const QString& mask);
    bool IsMasked() const { return !editMask_.isEmpty(); }
    // Returns the text as the program reads it: with the mask's literals when they are kept,
    // unfilled places as blanks.
    QString MaskedText() const;
    // Puts a text into the window through the mask.
    void setMaskedText(const QString& text);
    // Throws EDBEditError when a changed masked text leaves a required place empty.
    virtual void ValidateEdit();

protected:
    bool DoExit() override;

private:
    QString editMask_;
    bool saveLiterals_ = true;
};

using TValueChangedEvent = std::function<void(QObject* sender, const orvex::Variant& value)>;
using TUpdateDataEvent = std::function<void(QObject* sender, bool& handled)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

// The data-aware edit: a mask edit with the value model that windows use (GetValue, SetValue,
// ClearValue, CheckNotEmpty, _OnValueChanged), a row of buttons at the right edge, an image and
// labels inside the edit, and an optional binding to a field.
class TOvCustomDBEdit : public TOvCustomMaskEdit {
    Q_OBJECT
public:
    explicit TOvCustomDBEdit(QWidget* parent = nullptr);
    ~TOvCustomDBEdit() override;

    // Returns the entry's value: unbound, the masked text, or Unassigned when it is empty; bound,
    // the stored value.
    orvex::Variant GetValue() { return ReadValue(); }
    // Shows the value and stores it; fires _OnValueChanged when the stored value changes.
    virtual void SetValue(const orvex::Variant& value);
    virtual void ClearValue();
    // Shows and stores a value read from storage as SetValue does, but without a word to the user:
    // returns false, the entry cleared, when it cannot show the value (a text that is no date, in a
    // date entry), which is no error of the user's.
    bool ShowStoredValue(const orvex::Variant& value);
    // Returns true when the text is not empty or empty is allowed; otherwise warns, takes the
    // focus and returns false.
    virtual bool CheckNotEmpty();

    TEditButton* EditButton() const;
    TEditButtons* _EditButtons() const;
    TEditImage* _EditImage() const;
    TEditLabel* _BefLabel() const;
    TEditLabel* _AftLabel() const;
    bool _Flat() const;
    void set_Flat(bool flat);
    bool AlwaysShowBorder() const;
    void setAlwaysShowBorder(bool value);
    bool _CanNew() const;
    void set_CanNew(bool value);
    const QString& _EditMask() const { return EditMask(); }
    void set_EditMask(const QString& mask);
    // The entry's masked text; setting it shows the text and posts it.
    QString _Prompt() const { return MaskedText(); }
    void set_Prompt(const QString& text);
    TDataSource* _DataSource() const;
    void set_DataSource(TDataSource* source);
    const QString& _DataField() const;
    void set_DataField(const QString& field);
    bool ReadOnly() const { return isReadOnly(); }
    // Named apart from QLineEdit's setters, which a call through a QLineEdit pointer would reach
    // without the edit's own bookkeeping.
    void SetReadOnly(bool readOnly);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment alignment);
    bool AutoSize() const;
    void setAutoSize(bool autoSize);

    TValueChangedEvent _OnValueChanged;
    TUpdateDataEvent _OnUpdateData;
    TNotifyEvent _OnLabelClick;
    TNotifyEvent _OnLabelDblClick;
    TButtonClickEvent OnButtonClick;
    TButtonDownEvent OnButtonDown;

    // Closes an open drop-down; the popups call it to close themselves.
    virtual void CloseUp(bool accept);
    // Bound to a field, also only the characters the field takes.
    bool TakesCharacter(QChar character) const override;
    // Puts the edit's link into edit state first, as typing does.
    void PasteText(const QString& text) override;
    // Lays the buttons, the image and the inner labels out again.
    void UpdateLayout();
    // Returns the button control shown for a button (0 = the main button, then the extra ones).
    TEditButtonControl* ButtonControl(int index) const;
    // Returns the stored value (for tests and descendants).
    const orvex::Variant& StoredValue() const;

protected:
    virtual bool CanUseButton() const;
    virtual TEditButton* NewEditButton();
    // Makes the button the main button (taking ownership) and lays the buttons out again.
    void SetEditButton(TEditButton* button);
    bool IsUnbound() const;
    virtual Qt::Alignment FieldAlignment() const;
    virtual QString FieldEditMask() const { return {}; }
    virtual orvex::Variant ReadValue();
    virtual bool AcceptsChar(QChar character) const;
    virtual void LinkActiveChanged();
    virtual void FitHeight();
    virtual void ButtonPressed();
    virtual QRect TextArea() const;
    virtual void CloseDropDown();
    virtual void OpenDropDown();
    virtual void RefreshFromLink();
    virtual void ButtonClicked(int index);
    virtual void ButtonMouseDown(int index);
    virtual void ShowText(const QString& text);
    virtual void ShowValue(const orvex::Variant& value);
    virtual void PostText();
    void FitMaxLength();
    void DisplayValue(const orvex::Variant& value);
    void NotifyValueChanged();
    void RefreshReadOnly();
    void RefreshHeight();
    void CommitText();
    bool DropDownOpen() const;
    TFieldDataLink& Link();
    const TFieldDataLink& Link() const;
    // True while the entry has the focus within its form.
    bool EntryFocused() const;
    // True while the edit itself changes the text to show a value.
    bool ShowingText() const;
    // Marks a text the edit showed on the operator's behalf as a change to post on leaving.
    void MarkTextModified();
    // Marks the text as posted: nothing left to commit on leaving.
    void ClearTextModified();

    void DoEnter() override;
    bool DoExit() override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs the entry's key handling after the filter of a descendant.
    void DBEditKeyPress(QKeyEvent* event);

private:
    friend class TEditLabel;
    friend class TEditImage;
    void storeIfChanged(const orvex::Variant& value);
    void layoutButtons();
    void layoutLabel(TEditLabel* label, bool before);
    bool borderActive() const;
    void resetFromLink();
    QList<TEditButton*> allButtons() const;

    std::unique_ptr<TOvCustomDBEditPrivate> d;
};

// Which side of a drop-down its size grip moves to.
enum TSizeGripChangePosition { sgcpToLeft = 0, sgcpToRight = 1, sgcpToTop = 2, sgcpToBottom = 3 };

// A drop-down window that has a size grip implements this to be told where the grip goes.
class TSizeGripOwner {
public:
    virtual ~TSizeGripOwner() = default;
    virtual void MoveSizeGrip(TSizeGripChangePosition position) = 0;
};

// Returns the screen position for a drop-down window under or over an edit (alignment 0 left,
// 1 right, 2 centred), within the work area of the edit's screen; may shrink the drop-down.
QPoint PlaceDropDown(QWidget* edit, QWidget* dropDown, int alignment);
// The same rule for a given work area and the edit's screen position and size.
QPoint PlaceDropDown(const QRect& workArea, QPoint editTopLeft, QSize editSize, QWidget* dropDown, int alignment);
