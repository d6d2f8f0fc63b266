#include "client/controls/ovdatetimeedit.h"

#include <algorithm>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/formats.h"

using orvex::Variant;
namespace cl = orvex::client;

namespace {

const char* const kInvalidDateTime = "输入的时间/日期无效";

std::optional<int> timeOfDay(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int h = match.captured(1).toInt(), m = match.captured(2).toInt(), s = match.captured(3).toInt();
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

bool shortDateHoldsYear() {
    return QString::fromStdString(orvex::formats::shortDateFormat()).contains(QStringLiteral("YYY"), Qt::CaseInsensitive);
}

// The month calendar cannot show dates before the calendar reform, as the system's own could not.
const QDate kFirstCalendarDate(1752, 9, 14);
const QDate kLastCalendarDate(9999, 12, 31);

}  // namespace

TOvCustomDBDateTimeEdit::TOvCustomDBDateTimeEdit(QWidget* parent) : TOvCustomDBEdit(parent) {
    SetEditButton(new TVisibleEditButton(this));
    style_ = dsYYYYMMDD;
    EditButton()->set_Visible(shortDateHoldsYear());
    RefreshMask();
    EditButton()->set_Visible(false);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!guarded_) reparse();
        // An entry emptied by the operator starts over.
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) typedLost_ = false;
    });
}

QString TOvCustomDBDateTimeEdit::format() const { return kind_ == dtkDate ? cl::DateStyleFormat(style_) : cl::TimeFormat(); }

void TOvCustomDBDateTimeEdit::set_Kind(TDateTimeKind kind) {
    kind_ = kind;
    EditButton()->set_Visible(kind == dtkDate);
    RefreshMask();
    RefreshFromLink();
}

void TOvCustomDBDateTimeEdit::set_DateKind(TDateStyle style) {
    if (style == dateKind_) return;
    dateKind_ = style;
    if (style != dsYYYYMMDD) {
        style_ = style;
        EditButton()->set_Visible(false);
    } else {
        style_ = dsYYYYMMDD;
        EditButton()->set_Visible(shortDateHoldsYear());
    }
    RefreshMask();
    RefreshFromLink();
}

void TOvCustomDBDateTimeEdit::RefreshMask() {
    const QString kept = MaskedText();
    {
        const QScopedValueRollback guard(guarded_, true);
        setEditMask(kind_ == dtkDate ? cl::DateStyleMask(style_) : cl::TimeMask());
    }
    ShowText(kept.trimmed().isEmpty() ? QString() : kept);
}

namespace {

orvex::DateTime dateTimeOfSeconds(int seconds) { return orvex::DateTime{seconds / 86400.0}; }

// What the reader found, as the entry holds it: a date-time (a time of day on day 0).
TOvCustomDBDateTimeEdit::Reading readingOf(const cl::DateReading& date) {
    TOvCustomDBDateTimeEdit::Reading read{std::nullopt, date.completed, date.pulledBack};
    if (date.date) read.value = cl::DateTimeOf(*date.date);
    return read;
}

TOvCustomDBDateTimeEdit::Reading readingOf(const cl::TimeReading& time) {
    TOvCustomDBDateTimeEdit::Reading read{std::nullopt, time.completed, time.pulledBack};
    if (time.seconds) read.value = dateTimeOfSeconds(*time.seconds);
    return read;
}

bool holdsDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Something written that could have named a part: a digit, a numeral of another writing ("二〇二六")
// or a letter; blanks and separators alone say nothing.
bool holdsWriting(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

}  // namespace

TOvCustomDBDateTimeEdit::Reading TOvCustomDBDateTimeEdit::readShown() const {
    if (kind_ == dtkTime) return readingOf(cl::ReadTimeText(MaskedText()));
    return readingOf(cl::ReadDateText(format(), MaskedText(), cl::TodayParts()));
}

TOvCustomDBDateTimeEdit::Reading TOvCustomDBDateTimeEdit::readWritten(const QString& text) const {
    if (kind_ == dtkTime) return readingOf(cl::ReadWrittenTime(text));
    return readingOf(cl::ReadWrittenDate(format(), text, cl::TodayParts()));
}

void TOvCustomDBDateTimeEdit::reparse() {
    const Reading read = readShown();
    parsed_ = read.named() ? Variant(*read.value) : Variant();
}

void TOvCustomDBDateTimeEdit::showGuarded(const QString& text) {
    const QScopedValueRollback guard(guarded_, true);
    TOvCustomDBEdit::ShowText(text);
}

Variant TOvCustomDBDateTimeEdit::ReadValue() {
    if (parsed_.isEmpty() || parsed_.isNull()) return parsed_;
    return Variant(MaskedText().toStdString());
}

bool TOvCustomDBDateTimeEdit::CheckValue() {
    if (readShown().value || _Empty()) return true;
    const QString caption = _EditLabel() ? _EditLabel()->Caption() : QString();
    cl::ShowHintWarning(caption + QStringLiteral("：不允许为空！"));
    setFocus(Qt::OtherFocusReason);
    return false;
}

void TOvCustomDBDateTimeEdit::ShowText(const QString& text) {
    typedLost_ = false;
    pasteRefused_ = false;
    forgetTyped();
    TOvCustomDBEdit::ShowText(text);
    reparse();
}

void TOvCustomDBDateTimeEdit::ShowValue(const Variant& value) {
    if (value.isEmpty() || (!value.isNull() && value.isText() && value.text().empty())) {
        showGuarded(QString());
        parsed_ = Variant();
        return;
    }
    orvex::DateTime when;
    try {
        when = value.toDateTime();
    } catch (const orvex::VariantError&) {
        // A time of day alone ("8:30" or "08:30:00") is a date-time too, on day 0.
        const auto time = value.isText() ? timeOfDay(QString::fromStdString(value.text())) : std::nullopt;
        if (!time) throw EDBDateTimeError(kInvalidDateTime);
        when = orvex::DateTime{*time / 86400.0};
    }
    if (kind_ == dtkDate) {
        cl::DateParts date;
        try {
            date = cl::DatePartsOf(when);
        } catch (const std::exception&) {
            throw EDBDateTimeError(kInvalidDateTime);
        }
        showGuarded(cl::FormatDateParts(format(), date));
    } else {
        const auto t = orvex::formats::decodeTime(when);
        showGuarded(cl::FormatTimeSeconds(t.hour * 3600 + t.minute * 60 + t.second));
    }
    parsed_ = Variant(when);
}

void TOvCustomDBDateTimeEdit::PostText() {
    const Variant value = ReadValue();
    if (IsUnbound()) {
        Link().setOwnValue(value);
        ClearTextModified();
    } else {
        TOvCustomDBEdit::PostText();
    }
}

void TOvCustomDBDateTimeEdit::RefreshFromLink() {
    // The link holds the entry's own text (or a field's value): texts are shown as they are and
    // reread, other values are shown in the style's format.
    const Variant value = Link().Value();
    if (value.isText() || value.isEmpty() || value.isNull()) {
        const QString text = value.isText() ? QString::fromStdString(value.text()) : QString();
        if (MaskedText() != text) ShowText(text);
        return;
    }
    try {
        ShowValue(value);
    } catch (const EDBEditError&) {
        ShowText(QString());
    }
}

void TOvCustomDBDateTimeEdit::noteTyped(QChar typed) {
    // The keys make the whole text only when they start on an entry with nothing of its own.
    if (!typedWhole_ || typed_.isEmpty()) {
        const QString shown = MaskedText();
        const bool nothingKept = std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); }) ||
                                 (hasSelectedText() && selectionStart() == 0 && selectedText().size() >= shown.trimmed().size());
        typed_.clear();
        typedWhole_ = nothingKept;
    }
    if (typedWhole_) typed_ += typed;
}

bool TOvCustomDBDateTimeEdit::leftEmpty() const {
    return !holdsDigit(MaskedText()) && !typedLost_ && !pasteRefused_ && !(typedWhole_ && holdsWriting(typed_));
}

void TOvCustomDBDateTimeEdit::forgetTyped() {
    typed_.clear();
    typedWhole_ = false;
}

void TOvCustomDBDateTimeEdit::ValidateEdit() {
    TOvCustomDBEdit::ValidateEdit();
    if (validating_) return;
    const QScopedValueRollback validating(validating_, true);
    // Keys that make the whole text are read as written, by the reader a paste of them meets: what
    // the mask made of them does not count, and what that reader refuses is refused. Otherwise the
    // text as shown is read, unless a digit typed found no place in it.
    const bool keysWhole = typedWhole_ && !typed_.trimmed().isEmpty();
    const QString written = keysWhole ? typed_ : MaskedText();
    const Reading read = keysWhole ? readWritten(typed_) : typedLost_ ? Reading{} : readShown();
    typedLost_ = false;
    forgetTyped();
    if (!read.value) {
        showGuarded(QString());
        parsed_ = Variant();
        // Writing that makes no date (a part of zeros, numerals the entry does not read) is emptied,
        // and the operator told so, as a paste of it is refused with the same words.
        if (holdsWriting(written)) cl::ShowHintWarning(QString::fromUtf8(kInvalidDateTime));
        return;
    }
    ShowValue(Variant(*read.value));
    tellRead(written, read);
}

void TOvCustomDBDateTimeEdit::tellRead(const QString& written, const Reading& read) const {
    // The entry shows a date other than the one written; the operator is told, whichever way it came.
    const QString what = kind_ == dtkDate ? QStringLiteral("日期") : QStringLiteral("时间");
    if (read.pulledBack) {
        cl::ShowHintWarning(QStringLiteral("输入的%1 %2 不存在，已改为 %3").arg(what, written.trimmed(), MaskedText()));
    } else if (read.completed && kind_ == dtkDate) {
        cl::ShowHintWarning(
            QStringLiteral("输入的日期 %1 不完整，已用今天的日期补全为 %2").arg(written.trimmed(), MaskedText()));
    }
}

bool TOvCustomDBDateTimeEdit::DoExit() {
    if (calendarOpen_) closeCalendar(false);
    // Leaving completes the text; a change made by completing is a change to post.
    const QString before = MaskedText();
    ValidateEdit();
    if (MaskedText() != before) MarkTextModified();
    const bool left = TOvCustomDBEdit::DoExit();
    if (left) pasteRefused_ = false;
    return left;
}

void TOvCustomDBDateTimeEdit::step(bool up) {
    const Reading shown = readShown();
    const bool blank = !holdsDigit(MaskedText());
    if (blank || (shown.value && shown.completed)) {
        // A step over a date or time not yet whole first shows it whole, as leaving would make it
        // (an empty entry: today, or the time now, as Enter fills it): what the entry will keep is
        // in view before any part of it changes.
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        forgetTyped();
        const orvex::DateTime now = kind_ == dtkDate ? cl::DateTimeOf(cl::TodayParts()) : dateTimeOfSeconds(cl::NowSeconds());
        ShowValue(Variant(blank ? now : *shown.value));
        MarkTextModified();
        setCursorPosition(caret);
        return;
    }
    const int selectionLength = selectedText().size();
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const auto stepped = cl::StepDateTimeText(format(), MaskedText(), caret, up);
    if (!stepped.stepped) return;
    forgetTyped();
    showGuarded(stepped.text);
    reparse();
    MarkTextModified();
    if (selectionLength > 0) setSelection(stepped.runStart, selectionLength);
    else setCursorPosition(stepped.runStart);
}

void TOvCustomDBDateTimeEdit::keyPressEvent(QKeyEvent* event) {
    // A full-width digit, a Chinese date mark or a blank (an input method's commit arrives here
    // character by character, a tab among them) is read as the digit, separator or blank it stands
    // for; the mask refuses the rest.
    const bool committed = event->key() == Qt::Key_unknown && event->modifiers() == Qt::NoModifier;
    if ((IsTypedCharacter(event) || committed) && event->text().size() == 1) {
        const QChar typed = event->text()[0];
        const QChar read = cl::DateInputCharacter(typed, kind_);
        if (read != typed) {
            QKeyEvent translated(event->type(), read.unicode(), event->modifiers(), QString(read), event->isAutoRepeat());
            keyPressEvent(&translated);
            event->setAccepted(translated.isAccepted());
            return;
        }
    }
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    // A typed character joins the keys' text; any key that edits or moves otherwise (deleting,
    // the arrows, a paste) makes the text no longer the keys' alone. Leaving keys and the modifier
    // keys alone change nothing.
    if (IsTypedCharacter(event) && event->text().size() == 1) {
        if (editable() && !calendarOpen_) noteTyped(event->text()[0]);
    } else if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter &&
               key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta) {
        forgetTyped();
    }
    if (calendarOpen_ && calendar_) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            closeCalendar(true);
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            closeCalendar(false);
            event->accept();
            return;
        }
        const bool ctrlHomeEnd = mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down ||
            key == Qt::Key_Left || key == Qt::Key_Right || ctrlHomeEnd) {
            // The calendar's own view takes its keys.
            QWidget* target = calendar_->focusProxy() ? calendar_->focusProxy() : calendar_;
            QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
            QApplication::sendEvent(target, &copy);
            event->accept();
            return;
        }
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        if (editable()) step(key == Qt::Key_Up);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier && selectedText().size() > 1) {
        const int start = selectionStart();
        const int last = start + static_cast<int>(selectedText().size()) - 1;
        setCursorPosition(key == Qt::Key_Left ? start : last);
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace && mods == Qt::NoModifier && !readShown().value &&
        (hasSelectedText() ? selectionStart() : cursorPosition()) == 0) {
        if (!_BackCtl()) SelectNextField(false);
        event->accept();
        return;
    }
    // Enter over an entry left empty shows today's date in its place, in view before it is kept.
    // Over anything written it moves on as Tab does: leaving completes an incomplete date with a
    // word, and refuses one that names no date.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editable() && leftEmpty()) {
        forgetTyped();
        showGuarded(kind_ == dtkDate ? cl::FormatDateParts(format(), cl::TodayParts())
                                     : cl::FormatTimeSeconds(cl::NowSeconds()));
        reparse();
        MarkTextModified();
    }
    const QChar separator = kind_ == dtkDate ? cl::DateSeparator() : QLatin1Char(':');
    // In a date, any of the usual separators moves on as the system's own does.
    const QString separators = kind_ == dtkDate ? QStringLiteral("-/.") + separator : QString(separator);
    if (IsTypedCharacter(event) && event->text().size() == 1 && separators.contains(event->text()[0])) {
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        // Typed where the mask placed the separator already: the caret stays at the part it is in.
        if (cl::AtBlankPartStart(format(), MaskedText(), caret)) {
            event->accept();
            return;
        }
        // The part just typed ends here: "7" is the 7th month, not the first digit of another.
        const QString finished = cl::FinishPartAt(format(), MaskedText(), caret);
        if (finished != MaskedText() && editable()) {
            showGuarded(finished);
            reparse();
            MarkTextModified();
        }
        const auto next = cl::NextPartSelection(format(), MaskedText(), caret, separator);
        if (next.length > 0) setSelection(next.start, next.length);
        event->accept();
        return;
    }
    if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        PasteFitted();
        event->accept();
        return;
    }
    // A digit the mask has no place for is not dropped without a word: the text would then say
    // another date than the one typed ("7/8/2006" read as 2007-08-20).
    const bool digit = IsTypedCharacter(event) && event->text().size() == 1 && event->text()[0].isDigit();
    const QString before = text();
    const int caret = cursorPosition();
    QPointer<TOvCustomDBDateTimeEdit> self(this);
    DBEditKeyPress(event);
    if (self && digit && hasFocus() && editable() && text() == before && cursorPosition() == caret) typedLost_ = true;
}

void TOvCustomDBDateTimeEdit::PasteText(const QString& pasted) {
    if (!editable()) return;
    if (pasted.trimmed().isEmpty()) return;
    // A date or time in another notation is read as what it says, a part beyond its range pulled
    // back and a part left out taken from today with a word to the operator, as leaving does for
    // typed keys; what cannot be read is refused with the entry's message, never typed through the
    // mask into another date.
    const Reading read = readWritten(pasted);
    if (!read.value) {
        pasteRefused_ = true;
        cl::ShowHintWarning(QString::fromUtf8(kInvalidDateTime));
        return;
    }
    Link().Edit();
    forgetTyped();
    pasteRefused_ = false;
    ShowValue(Variant(*read.value));
    MarkTextModified();
    setCursorPosition(static_cast<int>(MaskedText().size()));
    tellRead(pasted, read);
}

bool TOvCustomDBDateTimeEdit::TakesCharacter(QChar character) const {
    return character.isSpace() || TOvCustomDBEdit::TakesCharacter(character);
}

void TOvCustomDBDateTimeEdit::mousePressEvent(QMouseEvent* event) {
    // A click moves the caret: what is typed next goes where the keys' text does not say.
    forgetTyped();
    TOvCustomDBEdit::mousePressEvent(event);
}

void TOvCustomDBDateTimeEdit::wheelEvent(QWheelEvent* event) {
    if (calendarOpen_ && calendar_) {
        QApplication::sendEvent(calendar_, event);
        return;
    }
    if (!(event->modifiers() & Qt::ShiftModifier) && editable() && event->angleDelta().y() != 0) {
        step(event->angleDelta().y() > 0);
        event->accept();
        return;
    }
    TOvCustomDBEdit::wheelEvent(event);
}

// ---- calendar ----

void TOvCustomDBDateTimeEdit::ButtonPressed() { TOvCustomDBEdit::ButtonPressed(); }

void TOvCustomDBDateTimeEdit::OpenDropDown() {
    if (calendarOpen_) return;
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        popup_->setObjectName(QStringLiteral("PopupMonthCalendar"));
        popup_->setAttribute(Qt::WA_ShowWithoutActivating);
        popup_->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(QStringLiteral("Calendar"));
        calendar_->setFocusPolicy(Qt::NoFocus);
        calendar_->setDateRange(kFirstCalendarDate, kLastCalendarDate);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, [this] { closeCalendar(true); });
        connect(calendar_, &QCalendarWidget::activated, this, [this] { closeCalendar(true); });
        popup_->adjustSize();
    }
    cl::DateParts date = cl::TodayParts();
    if (!parsed_.isEmpty() && !parsed_.isNull() && kind_ == dtkDate) date = cl::DatePartsOf(parsed_.dateTime());
    const QDate shown(date.year, date.month, date.day);
    if (!shown.isValid() || shown < kFirstCalendarDate || shown > kLastCalendarDate) {
        TOvCustomDBEdit::CloseDropDown();
        cl::ShowHintWarning(QStringLiteral("输入的日期不正确"));
        return;
    }
    calendar_->setSelectedDate(shown);
    TOvCustomDBEdit::OpenDropDown();
    calendarOpen_ = true;
    popup_->move(PlaceDropDown(this, popup_, layoutDirection() == Qt::RightToLeft ? 1 : 0));
    popup_->show();
}

void TOvCustomDBDateTimeEdit::closeCalendar(bool accept) {
    if (!calendarOpen_) return;
    calendarOpen_ = false;
    popup_->hide();
    TOvCustomDBEdit::CloseDropDown();
    if (accept && kind_ == dtkDate && editable()) {
        const QDate date = calendar_->selectedDate();
        forgetTyped();
        ShowValue(Variant(cl::DateTimeOf({date.year(), date.month(), date.day()})));
        MarkTextModified();
        if (hasFocus()) selectAll();
    }
}

void TOvCustomDBDateTimeEdit::CloseDropDown() { closeCalendar(false); }
