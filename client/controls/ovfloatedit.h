#pragma once

#include <optional>

#include <QPointer>

#include "client/controls/float_text.h"
#include "client/controls/ovcustomwincontrol.h"

class QMenu;
class TPopupCalc;

// The numeric entry: takes only what can still become a number, groups thousands while the
// operator types, keeps the value within its limits, steps it with the arrow keys and the wheel,
// and drops down a calculator from its button. Main thread only.
class TOvCustomDBFloatEdit : public TOvCustomDBEdit {
    Q_OBJECT
public:
    explicit TOvCustomDBFloatEdit(QWidget* parent = nullptr);

    double _Increment() const { return increment_; }
    void set_Increment(double step) { increment_ = step; }
    // The limits; unset they read as the bound field's (0 without a field).
    double _MinValue() const { return minSet_ ? min_ : 0; }
    void set_MinValue(double value);
    double _MaxValue() const { return maxSet_ ? max_ : 0; }
    void set_MaxValue(double value);
    const QString& _DisplayFormat() const { return displayFormat_; }
    void set_DisplayFormat(const QString& format);
    bool _MustCorr() const { return mustCorr_; }
    void set_MustCorr(bool value) { mustCorr_ = value; }
    bool Currency() const { return currency_; }
    void setCurrency(bool value) { currency_ = value; }
    int Decimals() const { return decimals_; }
    // The edit format the grouping follows.
    const QString& EditFormat() const { return editFormat_; }

    // The text shown while the entry has no focus.
    virtual QString DisplayText() const;
    // The calculator, created on demand.
    virtual TPopupCalc* Calculator();
    // The entry's number as an exact decimal text ("." as separator, no grouping), what the
    // calculator starts from; empty when the entry holds none.
    virtual QString ExactText() const;
    bool CalculatorOpen() const { return calcOpen_; }
    // Reads a pasted, dropped or middle-click-pasted text as the number it says, or takes it back
    // with the entry's message.
    void PasteText(const QString& text) override;
    // False while the text is one the entry refused (a key it could not take was typed into it, or
    // it says no number): refused as leaving it is, the text and the focus kept, the entry's
    // message told. Otherwise the edit's own check for an empty value.
    bool CheckNotEmpty() override;
    // Why the text cannot be left as it stands; empty when it can.
    QString LeavingRefusal() const;
    // The length limit of a number counts its digits, never the grouping the entry places nor
    // its sign or point: a key or a paste that would pass it is refused, told in words. 0: none.
    void SetMaxLength(int digits) override;
    int MaxDigits() const { return maxDigits_; }

protected:
    Qt::Alignment FieldAlignment() const override;
    orvex::Variant ReadValue() override;
    void ButtonPressed() override;
    void OpenDropDown() override;
    void CloseDropDown() override;
    void RefreshFromLink() override;
    void ShowValue(const orvex::Variant& value) override;
    void PostText() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool DoExit() override;
    void ButtonMouseDown(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows a text with grouping, keeping the caret's distance from the end.
    void GroupText(const QString& text);
    void showGuarded(const QString& text);
    // The number pulled into the limits.
    double Limited(double value) const;
    // Why a typed character is refused; empty when the entry takes it.
    QString TypedRefusal(QChar c) const;
    // Why a text given whole (a paste's, the calculator's result) cannot be the entry's beyond
    // what its number reader says: more digits than the limit, a minus where none is taken.
    QString GivenTextRefusal(const QString& text) const;
    // Whether the entry takes counts only (whole numbers with _MustCorr): a minus sign or a
    // fraction is refused saying so, not as no number.
    bool CountsOnly() const;
    void Step(bool up);
    // True unless the entry takes whole numbers and the text's number lies beyond 32 bits.
    bool FitsWholeNumber(const QString& text) const;
    void closeCalculator(bool accept);
    void TakeMovedText(const QString& whole) override;
    // A pasted text without its thousand separators, which the entry places itself; nothing when
    // they group no thousands of the pasted number.
    std::optional<QString> PastedDigits(const QString& pasted) const;
    // The entry's number of a text the operator typed or pasted (its own thousand separators in
    // it); Unassigned for a text of blanks or a sign alone. Throws std::invalid_argument when the
    // text is no number of the entry: never rounded into another.
    virtual orvex::Variant ReadNumber(const QString& text) const;
    // Reads a text given whole, its thousand separators where the operator put them; throws
    // std::invalid_argument as ReadNumber does.
    virtual void ReadGivenText(const QString& text) const;
    // Why the text the operator is typing (the window text with the key's character in it) can
    // never become a number of the entry: a number past the entry's range names that range; empty
    // while it can still become one.
    virtual QString NumberRefusal(const QString& candidate) const;
    // Refuses a typed key with a beep and, the first time since the operator last emptied or
    // corrected the text, the reason: one box however many keys the typing refuses. The text
    // shown is then no longer what was typed, and cannot be left until the operator corrects it.
    void RefuseTyped(const QString& reason);
    // The operator starts over (emptied or corrected the text, or the program showed a value):
    // the next refused key is told again, and the text can be left.
    void forgetRefusal();
    static bool loneSign(const QString& text);

    orvex::Variant number_;
    bool guarded_ = false;
    // Why a key was refused since the operator last emptied or corrected the text; empty: none was.
    QString typedRefusal_;
    bool refusalTold_ = false;  // and the operator was told so
    // Whole numbers of 32 bits only: the value is kept within their range.
    bool wholeNumbers_ = false;

private:
    void textEdited();
    // Keeps the focus and the text, all of it selected for the operator to type over, and tells
    // the reason once for one attempt of the operator's: the dialog's committing the entry after a
    // click on 确认, and the check its action makes, are the same attempt as the click.
    void refuseLeaving(const QString& reason);

    // The leaving was refused and told, and the operator has pressed no key since.
    bool leavingTold_ = false;
    // The focus leaves by the operator's own click or Tab, not by the program's moving it.
    bool leavingByOperator_ = false;
    // The caret or the selection was placed since the last refused key (by the operator, or by
    // a refusal of leaving selecting the text).
    bool selectedSinceRefusal_ = false;

    int decimals_ = 2;
    int maxDigits_ = 0;
    double increment_ = 1;
    double min_ = 0, max_ = 0;
    bool minSet_ = false, maxSet_ = false;
    QString displayFormat_;
    bool currency_ = false;
    QString editFormat_;
    bool mustCorr_ = false;
    QPointer<TPopupCalc> calculator_;
    bool calcOpen_ = false;
    bool pressedTopHalf_ = true;  // which half of an up-down main button was pressed last
};

// The whole-number entry: the numeric entry without decimals.
class TOvCustomDBIntegerEdit : public TOvCustomDBFloatEdit {
    Q_OBJECT
public:
    explicit TOvCustomDBIntegerEdit(QWidget* parent = nullptr);
    QString DisplayText() const override;

protected:
    void ShowValue(const orvex::Variant& value) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The whole-number entry the windows place.
class TOvIntegerEdit : public TOvCustomDBIntegerEdit {
    Q_OBJECT
public:
    explicit TOvIntegerEdit(QWidget* parent = nullptr) : TOvCustomDBIntegerEdit(parent) {}
};
