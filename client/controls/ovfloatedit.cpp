#include "client/controls/ovfloatedit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include "client/controls/input_rules.h"
#include "client/controls/popupcalc.h"
#include "client/controls/quoted_text.h"
#include "platform/formats.h"
#include "platform/ui_service.h"

using orvex::Variant;
namespace cl = orvex::client;

namespace {
const char* const kInvalidFloat = cl::kInvalidNumberText;
// A count's entry (whole numbers, no minus sign) given a minus sign or a fraction: what it takes.
const char* const kCountOnly = "只能输入0或更大的整数";

// A refusal of the entry's own, told in its own words.
struct EntryRefusal : std::invalid_argument {
    explicit EntryRefusal(const QString& reason) : std::invalid_argument(reason.toStdString()) {}
};

// The words a refusal of the reader is told in: a number past the entry's range names the range,
// any other is the entry's own message.
QString toldReason(const std::invalid_argument& error) {
    if (dynamic_cast<const EntryRefusal*>(&error)) return QString::fromUtf8(error.what());
    for (const char* range : {cl::kAmountRangeText, cl::kIntegerRangeText, cl::kInteger32RangeText})
        if (std::string_view(error.what()) == range) return QString::fromUtf8(range);
    return QString::fromUtf8(kInvalidFloat);
}

void tellRefusal(const QString& reason) {
    orvex::ui::uiService()->messageBox("错误", reason.toStdString(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
}
QChar decimalSeparator() { return QLatin1Char(orvex::formats::decimalSeparator()); }
QChar thousandSeparator() { return QLatin1Char(orvex::formats::thousandSeparator()); }

// The value as a whole number of 32 bits. A value beyond them, or no number at all, raises the
// entry's error in words the operator reads; the entry then keeps what it showed.
std::int32_t wholeNumber(const Variant& value) {
    try {
        return value.toInt32();
    } catch (const orvex::VariantError&) {
    }
    try {
        value.toDouble();
    } catch (const orvex::VariantError&) {
        throw EDBFloatError("输入的整数无效");
    }
    throw EDBFloatError(QStringLiteral("数值 %1 超出整数的范围（%2 至 %3）")
                            .arg(orvex::client::quotedPart(value.toText()))
                            .arg(std::numeric_limits<std::int32_t>::min())
                            .arg(std::numeric_limits<std::int32_t>::max())
                            .toStdString());
}
}  // namespace

TOvCustomDBFloatEdit::TOvCustomDBFloatEdit(QWidget* parent) : TOvCustomDBEdit(parent) {
    EditButton()->set_Style(TEditButtonStyle::ebsGlyph);
    EditButton()->set_GlyphKind(TGlyphKind::gkCalc);
    EditButton()->set_Width(18);
    _AftLabel()->setVisible(true);
    TOvCustomDBEdit::SetMaxLength(0);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An entry emptied starts over.
        if (text.isEmpty()) forgetRefusal();
        if (!guarded_ && !ShowingText()) textEdited();
    });
    // The press position tells the two halves of an up-down main button apart.
    if (TEditButtonControl* control = ButtonControl(0)) control->installEventFilter(this);
    RefreshFromLink();
}

bool TOvCustomDBFloatEdit::eventFilter(QObject* watched, QEvent* event) {
    TEditButtonControl* control = ButtonControl(0);
    if (control && watched == control) {
        if (event->type() == QEvent::MouseButtonPress)
            pressedTopHalf_ = static_cast<QMouseEvent*>(event)->position().y() < control->height() / 2.0;
        return false;
    }
    return TOvCustomDBEdit::eventFilter(watched, event);
}

void TOvCustomDBFloatEdit::ButtonMouseDown(int index) {
    if (index != 0 || EditButton()->_Style() != TEditButtonStyle::ebsUpDown) {
        TOvCustomDBEdit::ButtonMouseDown(index);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    bool autoRepeat = false, handled = false;
    if (OnButtonDown) OnButtonDown(this, pressedTopHalf_, autoRepeat, handled);
    if (!handled && isEnabled() && !isReadOnly()) Step(pressedTopHalf_);
}

void TOvCustomDBFloatEdit::set_MinValue(double value) {
    min_ = value;
    minSet_ = true;
    if (IsUnbound()) CommitText();
}

void TOvCustomDBFloatEdit::set_MaxValue(double value) {
    max_ = value;
    maxSet_ = true;
    if (IsUnbound()) CommitText();
}

void TOvCustomDBFloatEdit::set_DisplayFormat(const QString& format) {
    displayFormat_ = format;
    update();
    RefreshFromLink();
}

Qt::Alignment TOvCustomDBFloatEdit::FieldAlignment() const {
    return Link().FieldIndex() < 0 ? Qt::AlignRight : TOvCustomDBEdit::FieldAlignment();
}

double TOvCustomDBFloatEdit::Limited(double value) const {
    const double limited = cl::ApplyLimits(value, {_MinValue(), _MaxValue()});
    if (!wholeNumbers_) return limited;
    return std::clamp(limited, double{std::numeric_limits<std::int32_t>::min()}, double{std::numeric_limits<std::int32_t>::max()});
}

bool TOvCustomDBFloatEdit::FitsWholeNumber(const QString& text) const {
    if (!wholeNumbers_) return true;
    try {
        const double value = cl::ReadNumberText(cl::CleanNumberText(text)).value_or(0);
        return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
    } catch (const std::invalid_argument&) {
        return true;  // no number at all is the number rules' to refuse
    }
}

Variant TOvCustomDBFloatEdit::ReadValue() { return number_; }

QString TOvCustomDBFloatEdit::ExactText() const {
    if (number_.isEmpty() || number_.isNull()) return {};
    if (wholeNumbers_) return QString::number(number_.toInt64());
    // The number is the one its edit text reads as (ShowValue keeps it so).
    return cl::FormatNumber(number_.toDouble(), editFormat_).remove(thousandSeparator());
}

void TOvCustomDBFloatEdit::showGuarded(const QString& text) {
    const QScopedValueRollback guard(guarded_, true);
    TOvCustomDBEdit::ShowText(text);
}

bool TOvCustomDBFloatEdit::loneSign(const QString& text) {
    const QString clean = cl::CleanNumberText(text);
    return clean == QLatin1String("-") || clean == QLatin1String("+");
}

Variant TOvCustomDBFloatEdit::ReadNumber(const QString& text) const {
    // A sign alone is no number yet: no value until a digit follows, and leaving refuses it.
    if (loneSign(text)) return Variant();
    // The thousand separators are the entry's own, placed to group the digits it holds.
    const QString read = QString(text).remove(thousandSeparator());
    // Read exactly as the entry keeps it, or refused: never rounded into another number.
    const auto value = cl::ReadExactNumber(read, wholeNumbers_ ? 0 : decimals_);
    return value ? Variant(Limited(*value)) : Variant();
}

void TOvCustomDBFloatEdit::textEdited() {
    try {
        number_ = ReadNumber(text());
    } catch (const std::invalid_argument&) {
        // A number still being written (a point before its digit) is no error: its key was taken.
        // A text that can no longer become one (a digit deleted out of "1e5") is told. Either way
        // the previous number stays, and leaving refuses the text if it stays so.
        if (!NumberRefusal(text()).isEmpty()) tellRefusal(QString::fromUtf8(kInvalidFloat));
        return;
    }
    if (hasFocus()) GroupText(text());
}

void TOvCustomDBFloatEdit::GroupText(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("-")) {
        if (this->text() != text) showGuarded(text);
        return;
    }
    const QString grouped = cl::GroupNumberText(text, editFormat_);
    if (grouped == this->text()) return;
    const int fromEnd = static_cast<int>(this->text().size()) - cursorPosition();
    showGuarded(grouped);
    if (hasFocus()) setCursorPosition(std::max(0, static_cast<int>(grouped.size()) - fromEnd));
}

QString TOvCustomDBFloatEdit::DisplayText() const {
    if (number_.isEmpty() || number_.isNull()) return {};
    const double value = number_.toDouble();
    if (!displayFormat_.isEmpty()) return cl::FormatFloatPicture(value, displayFormat_);
    if (currency_)
        return QStringLiteral("￥") + cl::FormatNumber(value, QStringLiteral(",0.") + QString(decimals_, QLatin1Char('0')));
    return QString::fromStdString(orvex::formats::formatFloat(value));
}

void TOvCustomDBFloatEdit::ShowValue(const Variant& value) {
    // A value the program shows starts over.
    forgetRefusal();
    if (value.isEmpty()) {
        number_ = Variant();
        showGuarded(QString());
        return;
    }
    double shown = 0;
    try {
        const double raw = value.toDouble();
        shown = cl::ReadNumberText(cl::FormatNumber(raw, editFormat_)).value_or(0);
    } catch (const std::exception&) {
        throw EDBFloatError(kInvalidFloat);
    }
    number_ = Variant(shown);
    Link().Edit();
    if (EntryFocused() && Link().CanModify()) GroupText(cl::FormatNumber(shown, editFormat_));
    else showGuarded(DisplayText());
}

void TOvCustomDBFloatEdit::PostText() {
    if (IsUnbound()) {
        Link().setOwnValue(number_);
    } else {
        const QString text = number_.isEmpty() ? QString()
                             : number_.type() == orvex::VarType::Currency
                                 ? QString::fromStdString(orvex::formats::formatCurrency(number_.currency()))
                                 : QString::fromStdString(orvex::formats::formatFloat(number_.toDouble()));
        Link().WriteField(text);
    }
    ClearTextModified();
}

void TOvCustomDBFloatEdit::RefreshFromLink() {
    editFormat_ = cl::EditFormatOf(displayFormat_, decimals_);
    if (!IsUnbound() && Link().FieldIndex() >= 0 && !(alignment() & Qt::AlignRight))
        QLineEdit::setAlignment(FieldAlignment() | Qt::AlignVCenter);
    if (IsUnbound() && !(alignment() & Qt::AlignRight)) QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const Variant value = Link().Value();
    try {
        ShowValue(value.isNull() || (value.isText() && value.text().empty()) ? Variant() : value);
    } catch (const std::exception&) {
        ShowValue(Variant());
    }
    RefreshReadOnly();
    UpdateLayout();
}

void TOvCustomDBFloatEdit::SetMaxLength(int digits) {
    // Neither the byte limit nor the line edit's character limit: both would count the commas
    // the entry places, and cut a typed number's last digits without a word.
    TOvCustomDBEdit::SetMaxLength(0);
    QLineEdit::setMaxLength(32767);
    maxDigits_ = std::max(0, digits);
}

QString TOvCustomDBFloatEdit::GivenTextRefusal(const QString& text) const {
    if (maxDigits_ > 0 && std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) > maxDigits_)
        return QStringLiteral("数字不能超过 %1 位").arg(maxDigits_);
    if (mustCorr_ && text.contains(QLatin1Char('-'))) return QString::fromUtf8(CountsOnly() ? kCountOnly : kInvalidFloat);
    if (CountsOnly() && text.contains(decimalSeparator())) return QString::fromUtf8(kCountOnly);
    return {};
}

bool TOvCustomDBFloatEdit::CountsOnly() const { return wholeNumbers_ && mustCorr_; }

QString TOvCustomDBFloatEdit::TypedRefusal(QChar c) const {
    QString candidate = text();
    if (hasSelectedText()) candidate.replace(selectionStart(), selectedText().size(), c);
    else candidate.insert(cursorPosition(), c);
    const QString given = GivenTextRefusal(cl::NumberInputText(candidate));
    return given.isEmpty() ? NumberRefusal(candidate) : given;
}

QString TOvCustomDBFloatEdit::NumberRefusal(const QString& candidate) const {
    // A whole number beyond 32 bits cannot be the entry's value: the digit is refused, naming the
    // range, rather than the number being lost when the entry is left.
    if (!FitsWholeNumber(candidate)) return QString::fromUtf8(cl::kInteger32RangeText);
    if (!cl::AcceptsNumberText(candidate, decimals_, {_MinValue(), _MaxValue()})) return QString::fromUtf8(kInvalidFloat);
    return {};
}

void TOvCustomDBFloatEdit::Step(bool up) {
    if (increment_ == 0 || !Link().Edit()) return;
    double value = increment_;
    if (!number_.isEmpty() && !number_.isNull()) value = number_.toDouble() + (up ? increment_ : -increment_);
    ShowValue(Variant(Limited(value)));
    MarkTextModified();
    if (hasFocus()) selectAll();
}

void TOvCustomDBFloatEdit::PasteText(const QString& text) {
    if (isReadOnly()) return;
    Link().Edit();
    const QString before = this->text();
    // The entry drops control characters from any text it is given; a paste holding one (other
    // than a copied line's own line break) is still no number, and is taken back as such.
    const std::optional<QString> read = PastedDigits(cl::NumberInputText(cl::WithoutFinalLineBreak(text)));
    const QString pasted = read.value_or(QString());
    const bool holdsControl = cl::WithoutControlCharacters(pasted, false) != pasted;
    // A minus sign the entry refuses when typed, or digits past its limit, are refused pasted too.
    const QString givenRefusal = GivenTextRefusal(pasted);
    // So is an exponent, which no typing can give ("1e" is refused as the "e" is typed): one text,
    // one answer, whichever way it came.
    const bool exponent = pasted.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    // A paste over a selection made since a key was refused replaces it: a correction.
    const bool replacing = hasSelectedText() && selectedSinceRefusal_;
    {
        const QScopedValueRollback guard(guarded_, true);
        insert(pasted);
    }
    try {
        // More decimals than the entry keeps, or in the whole-number entry any fraction, would be
        // cut when the entry is left: refused as the key typing them is.
        if (!givenRefusal.isEmpty()) throw EntryRefusal(givenRefusal);
        if (!read || holdsControl || exponent || loneSign(this->text())) throw std::invalid_argument(kInvalidFloat);
        if (!FitsWholeNumber(this->text())) throw std::invalid_argument(cl::kInteger32RangeText);
        const Variant number = ReadNumber(this->text());
        if (wholeNumbers_ && !number.isEmpty() && std::trunc(number.toDouble()) != number.toDouble())
            throw std::invalid_argument(kInvalidFloat);
        number_ = number;
        if (hasFocus()) GroupText(this->text());
    } catch (const std::invalid_argument& error) {
        showGuarded(before);
        selectAll();
        setFocus(Qt::OtherFocusReason);
        tellRefusal(toldReason(error));
        return;
    }
    if (replacing) forgetRefusal();
    MarkTextModified();
}

std::optional<QString> TOvCustomDBFloatEdit::PastedDigits(const QString& pasted) const {
    if (!pasted.contains(thousandSeparator())) return pasted;
    // Separators group thousands of the number pasted, as the reader of every route has them
    // ("1,234"), or the paste is no number ("1,5", "1,2,3"); the entry then places its own.
    try {
        ReadGivenText(pasted);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    return QString(pasted).remove(thousandSeparator());
}

void TOvCustomDBFloatEdit::ReadGivenText(const QString& text) const { cl::ReadExactNumber(text, -1); }

void TOvCustomDBFloatEdit::TakeMovedText(const QString& whole) {
    // Every thousand separator in the entry is its own grouping, not the operator's.
    TOvCustomDBEdit::TakeMovedText(QString(whole).remove(QLatin1Char(orvex::formats::thousandSeparator())));
}

void TOvCustomDBFloatEdit::RefuseTyped(const QString& reason) {
    // A key the entry cannot take is refused with the entry's words, as the same text pasted is;
    // a beep alone leaves the operator believing the number is the one typed. What the entry
    // shows is no longer what was typed ("1,2,3" would show 1.23): the entry cannot be left with
    // it, and it is neither emptied nor stored, until the operator corrects or empties it. The
    // key is told once: the keys after the first refused one (a held key's repeats, the rest of
    // an input method's commit, "-" in "1e-320") only beep.
    QApplication::beep();
    if (typedRefusal_.isEmpty()) typedRefusal_ = reason;
    selectedSinceRefusal_ = false;
    if (refusalTold_) return;
    refusalTold_ = true;
    tellRefusal(reason);
}

void TOvCustomDBFloatEdit::forgetRefusal() {
    typedRefusal_.clear();
    refusalTold_ = false;
    leavingTold_ = false;
}

QString TOvCustomDBFloatEdit::LeavingRefusal() const {
    if (isReadOnly() || text().isEmpty()) return {};
    if (!typedRefusal_.isEmpty()) return typedRefusal_;
    // A lone sign, or a point still waiting for its digit, says no number.
    if (loneSign(text())) return QString::fromUtf8(kInvalidFloat);
    try {
        ReadNumber(text());
    } catch (const std::invalid_argument& error) {
        return toldReason(error);
    }
    return {};
}

void TOvCustomDBFloatEdit::refuseLeaving(const QString& reason) {
    // Each attempt is told, as each of a closed list shows its hint; but one click on 确认 is one
    // attempt: its press takes the focus, and the dialog's moving the focus to commit the entry
    // and its check after that are the same attempt again.
    const bool told = leavingTold_ && !leavingByOperator_;
    leavingTold_ = true;
    selectAll();
    selectedSinceRefusal_ = true;
    RefuseLeave([&reason, told] {
        if (!told) tellRefusal(reason);
    });
}

bool TOvCustomDBFloatEdit::CheckNotEmpty() {
    const QString refusal = LeavingRefusal();
    if (refusal.isEmpty()) return TOvCustomDBEdit::CheckNotEmpty();
    refuseLeaving(refusal);
    return false;
}

void TOvCustomDBFloatEdit::focusOutEvent(QFocusEvent* event) {
    const QScopedValueRollback byOperator(leavingByOperator_, event->reason() == Qt::MouseFocusReason ||
                                                                  event->reason() == Qt::TabFocusReason ||
                                                                  event->reason() == Qt::BacktabFocusReason);
    TOvCustomDBEdit::focusOutEvent(event);
}

bool TOvCustomDBFloatEdit::event(QEvent* event) {
    // A key pressed in the entry (Tab among them) is a new attempt to leave it. A key that types
    // nothing (an arrow, Ctrl+A) or a click places the caret or a selection anew: what is typed
    // over that selection then corrects a refused text, while a selection the refused key met
    // (the whole text selected on entering) does not.
    if (event->type() == QEvent::KeyPress) {
        leavingTold_ = false;
        if (!IsTypedCharacter(static_cast<QKeyEvent*>(event))) selectedSinceRefusal_ = true;
    }
    if (event->type() == QEvent::MouseButtonPress) selectedSinceRefusal_ = true;
    return TOvCustomDBEdit::event(event);
}

void TOvCustomDBFloatEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (calcOpen_) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            closeCalculator(key != Qt::Key_Escape);
            event->accept();
            return;
        }
        const QString typed = event->text();
        if (typed.size() == 1 && typed[0].unicode() >= 32 && typed[0].unicode() <= 126) {
            Calculator()->PressKey(typed[0]);
            event->accept();
            return;
        }
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        if (!isReadOnly()) {
            Step(key == Qt::Key_Up);
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Escape) {
        RefreshFromLink();
        ClearTextModified();
        selectAll();
        event->accept();
        return;
    }
    if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        PasteFitted();
        event->accept();
        return;
    }
    // Deleting or cutting is the operator correcting what was typed after a refusal.
    if (!isReadOnly() && (key == Qt::Key_Backspace || key == Qt::Key_Delete || (key == Qt::Key_X && mods == Qt::ControlModifier)))
        forgetRefusal();
    if (key == Qt::Key_Backspace && !hasSelectedText() && text().contains(QLatin1Char(',')) && cursorPosition() > 0 &&
        text()[cursorPosition() - 1] == QLatin1Char(','))
        cursorBackward(false);
    if (IsTypedCharacter(event) && event->text().size() == 1) {
        // A full-width character (an input method's) is read as its ASCII form, as in a paste.
        QChar c = cl::NumberInputText(event->text())[0];
        // Either mark typed is the decimal separator (a keypad's decimal key types "," in some
        // layouts); a pasted text's commas are read as thousand separators instead.
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) c = decimalSeparator();
        const QString refusal = c == QLatin1Char('-') && mustCorr_ ? QString::fromUtf8(CountsOnly() ? kCountOnly : kInvalidFloat)
                                : c.unicode() > 32                 ? TypedRefusal(c)
                                                                   : QString();
        if (!refusal.isEmpty()) {
            RefuseTyped(refusal);
            event->accept();
            return;
        }
        // A key typed over a selection made since the refusal replaces it: a correction.
        if (hasSelectedText() && selectedSinceRefusal_ && !isReadOnly()) forgetRefusal();
        if (c != event->text()[0]) {
            QKeyEvent translated(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat());
            DBEditKeyPress(&translated);
            return;
        }
    }
    DBEditKeyPress(event);
}

void TOvCustomDBFloatEdit::wheelEvent(QWheelEvent* event) {
    if (calcOpen_) {
        event->accept();
        return;
    }
    if (!(event->modifiers() & Qt::ShiftModifier) && isEnabled() && !isReadOnly() && event->angleDelta().y() != 0) {
        Step(event->angleDelta().y() > 0);
        event->accept();
        return;
    }
    TOvCustomDBEdit::wheelEvent(event);
}

bool TOvCustomDBFloatEdit::DoExit() {
    if (calcOpen_) closeCalculator(false);
    // The text left is read as a paste of it is: a lone sign, or keys of which one was refused,
    // say no number. Such a text is refused as a closed list refuses one outside it: neither
    // emptied nor stored, the text and the focus kept, the reason told, until the operator
    // corrects or empties it.
    const QString refusal = LeavingRefusal();
    if (!refusal.isEmpty()) {
        refuseLeaving(refusal);
        return false;
    }
    forgetRefusal();
    return TOvCustomDBEdit::DoExit();
}

TPopupCalc* TOvCustomDBFloatEdit::Calculator() {
    if (!calculator_) {
        calculator_ = new TPopupCalc(this);
        calculator_->hide();
    }
    return calculator_;
}

void TOvCustomDBFloatEdit::ButtonPressed() {
    if (EditButton()->_Style() == TEditButtonStyle::ebsUpDown) return;
    TOvCustomDBEdit::ButtonPressed();
}

void TOvCustomDBFloatEdit::OpenDropDown() {
    if (calcOpen_) return;
    TPopupCalc* calc = Calculator();
    calc->SetValue(ExactText());
    calc->SetFlat(_Flat());
    TOvCustomDBEdit::OpenDropDown();
    calcOpen_ = true;
    calc->move(PlaceDropDown(this, calc, layoutDirection() == Qt::RightToLeft ? 1 : 0));
    calc->show();
    deselect();
}

void TOvCustomDBFloatEdit::closeCalculator(bool accept) {
    if (!calcOpen_) return;
    calcOpen_ = false;
    calculator_->hide();
    TOvCustomDBEdit::CloseDropDown();
    // Nothing computed: the entry keeps its own number, every digit of it.
    if (!accept || !isEnabled() || isReadOnly() || !calculator_->Changed()) return;
    QString result;
    try {
        result = calculator_->Value();
    } catch (const std::invalid_argument& error) {
        tellRefusal(QString::fromUtf8(error.what()));
        return;
    }
    Variant number;
    try {
        // The result is read as the same text typed would be: refused, never rounded, when the
        // entry cannot hold it.
        const QString given = GivenTextRefusal(result);
        if (!given.isEmpty()) throw EntryRefusal(given);
        if (!FitsWholeNumber(result)) throw std::invalid_argument(cl::kInteger32RangeText);
        number = ReadNumber(result);
    } catch (const std::invalid_argument& error) {
        tellRefusal(std::string_view(error.what()) == cl::kAmountCentsText ? QString::fromUtf8(cl::kAmountCentsText)
                                                                           : toldReason(error));
        return;
    }
    Link().Edit();
    ShowValue(number);
    MarkTextModified();
    if (hasFocus()) selectAll();
}

void TOvCustomDBFloatEdit::CloseDropDown() { closeCalculator(false); }

// ---- whole numbers ----

TOvCustomDBIntegerEdit::TOvCustomDBIntegerEdit(QWidget* parent) : TOvCustomDBFloatEdit(parent) {
    wholeNumbers_ = true;
    _AftLabel()->setVisible(true);
}

QString TOvCustomDBIntegerEdit::DisplayText() const {
    if (number_.isEmpty() || number_.isNull()) return {};
    return QString::number(std::llround(number_.toDouble()));
}

void TOvCustomDBIntegerEdit::ShowValue(const Variant& value) {
    forgetRefusal();
    if (value.isEmpty()) {
        number_ = Variant();
        showGuarded(QString());
        return;
    }
    number_ = Variant(wholeNumber(value));
    Link().Edit();
    if (EntryFocused() && Link().CanModify()) GroupText(QString::number(number_.toInt32()));
    else showGuarded(DisplayText());
}

void TOvCustomDBIntegerEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = IsTypedCharacter(event) ? cl::NumberInputText(event->text()) : QString();
    // Either mark typed is the decimal separator, as in the floating entry, and the thousand
    // separator is the entry's own to place: both are refused aloud, not dropped, or "1.5" and
    // "1,5" would be taken as 15.
    if (typed == QLatin1String(",") || typed == QLatin1String(".")) {
        RefuseTyped(QString::fromUtf8(CountsOnly() ? kCountOnly : kInvalidFloat));
        event->accept();
        return;
    }
    TOvCustomDBFloatEdit::keyPressEvent(event);
}
