#include "client/controls/ovmemo.h"

#include <algorithm>

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QTextCursor>

#include "client/controls/input_rules.h"

using orvex::Variant;
using orvex::client::gbkLength;

namespace {

// A line break is kept as CR LF where the text is stored.
int typedLength(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return gbkLength(lines) + static_cast<int>(lines.count(QLatin1Char('\n')));
}

// The longest leading part of the text whose typed length is at most room bytes, never ending
// inside a character; one pass over the text, so a long paste costs no more than reading it.
QString fittingPart(const QString& text, int room) {
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text[end];
        const qsizetype n = c.isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
        int bytes = 1;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) bytes = 2;
        else if (c.unicode() >= 0x80) bytes = gbkLength(text.mid(end, n));
        if (used + bytes > room) break;
        used += bytes;
        end += n;
    }
    return text.left(end);
}

}  // namespace

TOvMemo::TOvMemo(QWidget* parent) : QPlainTextEdit(parent) {
    label_ = new TOvLabel(this, [this] { PlaceLabel(); });
    if (parentWidget()) label_->setVisible(!isHidden());
    set_Empty(false);
    setBackground(clWhite);
    // Tab moves on to the next field, as in every other field of a form; the memo takes no tabs.
    setTabChangesFocus(true);
    PlaceLabel();
}

TOvMemo::~TOvMemo() { delete label_.data(); }

void TOvMemo::setMargin(int which, int value) {
    if (value < 0 || value == margins_[which]) return;
    margins_[which] = value;
    setViewportMargins(margins_[0], margins_[1], margins_[2], margins_[3]);
}

void TOvMemo::set_Empty(bool empty) {
    empty_ = empty;
    if (!label_) return;
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, toQColor(empty ? clTeal : clBlack));
    label_->setPalette(pal);
}

void TOvMemo::PlaceLabel() {
    if (!label_) return;
    // Beside the memo the label stands level with its top line, not centred.
    label_->move(CaptionLabelPosition(geometry(), label_->size(), labelPosition_, labelSpacing_, false));
}

void TOvMemo::set_LabelPosition(TLabelPosition position) {
    labelPosition_ = position;
    PlaceLabel();
}

void TOvMemo::set_LabelSpacing(int spacing) {
    labelSpacing_ = spacing;
    PlaceLabel();
}

void TOvMemo::store(const Variant& value) {
    const auto kind = [](const Variant& v) { return static_cast<std::uint16_t>(v.type()) & 0x0FFF; };
    const bool differentKind = kind(value) != kind(value_);
    const bool sameKindChanged = !differentKind && (value.isInteger() || value.isText()) && !(value == value_);
    if (!differentKind && !sameKindChanged) return;
    // The stored value is always the text, so an integer value differs from it every time.
    value_ = Variant(value.isEmpty() || value.isNull() ? std::string() : value.toText());
    if (_OnValueChanged) _OnValueChanged(this, value_);
}

void TOvMemo::set_Value(const Variant& value) {
    // The memo holds tabs and line breaks but no other control character, a value never a NUL.
    if (value.isText()) {
        const QString text = orvex::client::WithoutControlCharacters(QString::fromStdString(value.text()), true);
        setPlainText(text);
        store(Variant(text.toStdString()));
        return;
    }
    setPlainText(value.isEmpty() || value.isNull() ? QString() : QString::fromStdString(value.toText()));
    store(value);
}

bool TOvMemo::CheckNotEmpty() {
    if (empty_ || !toPlainText().isEmpty()) return true;
    const QString caption = label_ ? label_->Caption() : QString();
    orvex::client::ShowHintWarning(caption + QStringLiteral("：不允许为空！"));
    setFocus(Qt::OtherFocusReason);
    return false;
}

void TOvMemo::setBackground(TColor color) {
    color_ = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, toQColor(color));
    setPalette(pal);
}

void TOvMemo::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (entered_) return;
    entered_ = true;
    savedColor_ = color_;
    setBackground(focusColor_);
}

void TOvMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (!entered_) return;
    entered_ = false;
    setBackground(savedColor_);
    store(Variant(toPlainText().toStdString()));
}

void TOvMemo::selectNextField(bool forward) {
    if (QWidget* form = window()) form->setAttribute(Qt::WA_KeyboardFocusChange);
    // The text view's own step keeps the focus in an editable memo; the form's step is wanted.
    QWidget::focusNextPrevChild(forward);
}

void TOvMemo::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !wantReturns_) {
        selectNextField(true);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::ControlModifier) {
        selectNextField(key == Qt::Key_Down);
        event->accept();
        return;
    }
    const QString typed = event->text();
    const int room = roomLeft();
    if (room >= 0 && !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\r')) &&
        typedLength(typed) > room) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

int TOvMemo::roomLeft() const {
    if (maxLength_ <= 0) return -1;
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return std::max(0, maxLength_ - typedLength(toPlainText()) + typedLength(selected));
}

void TOvMemo::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    // A pasted or dropped text goes in as plain text without the controls typing cannot enter;
    // with a limit, what fits of it, cut once at a character.
    const QString pasted = source->text();
    const QString kept = orvex::client::WithoutControlCharacters(pasted, true);
    const int room = roomLeft();
    const QString text = room < 0 ? kept : fittingPart(kept, room);
    if (!text.isEmpty()) textCursor().insertText(text);
    orvex::client::TellPasteChanged(kept.size() != pasted.size(), text.size() != kept.size(), toolTip());
}

void TOvMemo::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    const QString kept = orvex::client::WithoutControlCharacters(committed, true);
    if (kept != committed) {
        // A commit's control characters are dropped as typed ones are.
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
        inputMethodEvent(&filtered);
        event->accept();
        return;
    }
    if (maxLength_ <= 0 || event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // A commit that replaces text beside the caret replaces it as a selection would, so the
    // replaced text's bytes are free for it.
    if (event->replacementLength() != 0) {
        QTextCursor cursor = textCursor();
        const int length = static_cast<int>(document()->characterCount()) - 1;
        const int from = std::clamp(cursor.position() + event->replacementStart(), 0, length);
        cursor.setPosition(from);
        cursor.setPosition(std::min(from + event->replacementLength(), length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fittingPart(event->commitString(), roomLeft()));
    QPlainTextEdit::inputMethodEvent(&cut);
    event->accept();
}

void TOvMemo::setVisible(bool visible) {
    QPlainTextEdit::setVisible(visible);
    if (label_ && label_->parentWidget()) label_->setVisible(visible);
}

void TOvMemo::moveEvent(QMoveEvent* event) {
    QPlainTextEdit::moveEvent(event);
    PlaceLabel();
}

void TOvMemo::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    PlaceLabel();
}

bool TOvMemo::event(QEvent* event) {
    const bool result = QPlainTextEdit::event(event);
    if (event->type() == QEvent::ParentChange && label_) {
        label_->setParent(parentWidget());
        if (parentWidget()) label_->setVisible(!isHidden());
        PlaceLabel();
    }
    return result;
}
