#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "client/controls/controls_common.h"
#include "client/controls/ovcustomwincontrol.h"
#include "platform/variant.h"

// The multi-line field of the dialogs: margins, the caption label aligned with its top, a focus
// colour, and a value that announces its changes. Main thread only.
class TOvMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TOvMemo(QWidget* parent = nullptr);
    ~TOvMemo() override;

    int _MarginLeft() const { return margins_[0]; }
    int _MarginTop() const { return margins_[1]; }
    int _MarginRight() const { return margins_[2]; }
    int _MarginBottom() const { return margins_[3]; }
    // A negative or unchanged margin is ignored.
    void set_MarginLeft(int value) { setMargin(0, value); }
    void set_MarginTop(int value) { setMargin(1, value); }
    void set_MarginRight(int value) { setMargin(2, value); }
    void set_MarginBottom(int value) { setMargin(3, value); }
    bool _Empty() const { return empty_; }
    void set_Empty(bool empty);
    TOvLabel* _EditLabel() const { return label_; }
    TLabelPosition _LabelPosition() const { return labelPosition_; }
    void set_LabelPosition(TLabelPosition position);
    int _LabelSpacing() const { return labelSpacing_; }
    void set_LabelSpacing(int spacing);
    TColor _FocusColor() const { return focusColor_; }
    void set_FocusColor(TColor color) { focusColor_ = color; }
    // The most GBK bytes the user may type or paste (a line break counts two); 0 means no limit.
    // Texts the program sets are not cut.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int bytes) { maxLength_ = bytes < 0 ? 0 : bytes; }
    bool WantReturns() const { return wantReturns_; }
    void setWantReturns(bool value) { wantReturns_ = value; }

    // The stored value (not the current lines).
    const orvex::Variant& _Value() const { return value_; }
    // Shows the value's text and stores it by the comparison rule, which may raise _OnValueChanged.
    void set_Value(const orvex::Variant& value);
    bool CheckNotEmpty();
    void PlaceLabel();

    TValueChangedEvent _OnValueChanged;

    void setVisible(bool visible) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // The bytes still free for typed text, counting the selection as replaced; -1 without a limit.
    int roomLeft() const;
    void setMargin(int which, int value);
    void store(const orvex::Variant& value);
    void setBackground(TColor color);
    void selectNextField(bool forward);

    int margins_[4] = {0, 0, 0, 0};
    bool empty_ = false;
    QPointer<TOvLabel> label_;
    TLabelPosition labelPosition_ = TLabelPosition::lpLeft;
    int labelSpacing_ = 3;
    TColor focusColor_ = clSkyBlue;
    TColor color_ = clWhite;
    TColor savedColor_ = clWhite;
    bool wantReturns_ = true;
    int maxLength_ = 0;
    bool entered_ = false;
    orvex::Variant value_;
};
