#include "client/controls/ovcombobox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <memory>
#include <utility>

#include "client/controls/input_rules.h"
#include "shared/closed_list.h"

using orvex::Variant;

// ---- item list ----

int TOvComboBoxStrings::AddWithKey(const QString& text, std::int32_t key) {
    return addItem(text, QVariant(key));
}

int TOvComboBoxStrings::Add(const QString& text) { return addItem(text, QVariant()); }

int TOvComboBoxStrings::addItem(const QString& text, const QVariant& key) {
    // Adding chooses nothing: a list filled into an empty combo leaves it without a selection and
    // its text as it was.
    const int current = combo_->currentIndex();
    const QString shown = combo_->currentText();
    {
        const QSignalBlocker block(combo_);
        combo_->addItem(text, key);
        if (current < 0) {
            combo_->setCurrentIndex(-1);
            if (combo_->isEditable()) combo_->setEditText(shown);
        }
    }
    return combo_->count() - 1;
}

std::int32_t TOvComboBoxStrings::GetKey(int index) const {
    if (index < 0 || index >= combo_->count()) return 0;
    const QVariant key = combo_->itemData(index, Qt::UserRole);
    return key.isValid() ? key.toInt() : 0;
}

std::optional<QString> ClosedListSpelling(const QStringList& values, const QString& text) {
    if (text.isEmpty()) return text;
    std::vector<std::string> listed;
    listed.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values) listed.push_back(value.toStdString());
    if (const auto spelling = closed_list::ListedSpelling(listed, text.toStdString()))
        return QString::fromStdString(*spelling);
    return std::nullopt;
}

int TOvComboBoxStrings::IndexOf(const QString& text) const {
    for (int i = 0; i < combo_->count(); ++i)
        if (combo_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// ---- the combo ----

namespace {

// Sends what is dropped on a combo's edit part, or pasted there from the X selection by the middle
// button, through the combo's paste, which the line edit's own handling would pass by.
class EditPartPaste : public QObject {
public:
    explicit EditPartPaste(TOvCustomEComboBox* combo) : QObject(combo), combo_(combo) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false;
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source() == edit || !drop->mimeData()->hasText()) return false;
            if (!edit->isReadOnly()) {
                edit->setCursorPosition(edit->cursorPositionAt(drop->position().toPoint()));
                combo_->PasteText(drop->mimeData()->text());
                drop->acceptProposedAction();
            }
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // The menu's paste goes through the combo's paste too, which tells what it left out.
            const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            const QString pasteKey = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            for (QAction* action : menu->actions()) {
                if (!action->text().endsWith(pasteKey)) continue;
                action->setObjectName(QStringLiteral("edit-paste"));
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                QObject::connect(action, &QAction::triggered, combo_, [combo = combo_] {
                    combo->PasteText(QGuiApplication::clipboard()->text());
                });
            }
            menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection()) {
            if (!edit->isReadOnly()) {
                edit->deselect();
                combo_->PasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
            }
            return true;
        }
        return false;
    }

private:
    TOvCustomEComboBox* combo_;
};

// A key that moves the cursor in the edit part, with or without Shift.
bool cursorKey(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End: return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        default: return false;
    }
}

// A key that types characters: printable text, without Ctrl, Alt or Meta.
bool typesCharacters(const QKeyEvent* event) {
    if (event->text().isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    for (const QChar c : event->text())
        if (!c.isPrint()) return false;
    return true;
}

}  // namespace

TOvCustomEComboBox::TOvCustomEComboBox(QWidget* parent) : QComboBox(parent), items_(this) {
    setStyle(csDropDown);
    setFocusPolicy(Qt::StrongFocus);
    disabledFont_ = font();
    normalFont_ = font();
    label_ = new TOvLabel(this, [this] { PlaceLabel(); });
    if (parentWidget()) label_->setVisible(!isHidden());
    set_Empty(false);
    setBackground(color_);
    connect(this, &QComboBox::currentIndexChanged, this, &TOvCustomEComboBox::changed);
    connect(this, &QComboBox::editTextChanged, this, &TOvCustomEComboBox::changed);
    // Any other change of the text ends an offer: the completion sets its own after its change.
    connect(this, &QComboBox::editTextChanged, this, [this] { completion_.reset(); });
    PlaceLabel();
}

TOvCustomEComboBox::~TOvCustomEComboBox() { delete label_.data(); }

void TOvCustomEComboBox::setStyle(TComboBoxStyle style) {
    style_ = style;
    setEditable(style == csDropDown || style == csSimple);
    // Completion is the control's own (on key release), not Qt's.
    if (isEditable()) {
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        // The edit part holds no control character, however it arrives.
        setValidator(new orvex::client::TEntryTextValidator(this));
        lineEdit()->installEventFilter(new EditPartPaste(this));
        lineEdit()->installEventFilter(this);
    }
}

void TOvCustomEComboBox::PlaceLabel() {
    if (!label_) return;
    label_->move(CaptionLabelPosition(geometry(), label_->size(), labelPosition_, labelSpacing_));
}

void TOvCustomEComboBox::set_LabelPosition(TLabelPosition position) {
    labelPosition_ = position;
    PlaceLabel();
}

void TOvCustomEComboBox::set_LabelSpacing(int spacing) {
    labelSpacing_ = spacing;
    PlaceLabel();
}

void TOvCustomEComboBox::set_Empty(bool empty) {
    empty_ = empty;
    if (!label_) return;
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, toQColor(empty ? clTeal : clBlack));
    label_->setPalette(pal);
}

void TOvCustomEComboBox::set_HelpStr(const QString& help) {
    helpStr_ = help;
    setToolTip(help);
}

void TOvCustomEComboBox::set_EditFocusColor(TColor color) {
    focusColor_ = color;
    update();
}

void TOvCustomEComboBox::set_Flat(bool flat) {
    flat_ = flat;
    setFrame(!flat);
    placeEditPart();
    update();
}

void TOvCustomEComboBox::set_DefaultHeight(bool value) {
    defaultHeight_ = value;
    if (!value) {
        const QFontMetrics metrics(font());
        const int line = metrics.height() + (metrics.height() + 4) / 8;
        setFixedHeight(line + 4);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        adjustSize();
    }
}

void TOvCustomEComboBox::set_DisabledStyle(TOvDisabledStyle style) {
    disabledStyle_ = style;
    if (!isEnabled()) applyDisabledLook();
}

void TOvCustomEComboBox::set_DisabledFont(const QFont& font) {
    disabledFont_ = font;
    if (!isEnabled()) applyDisabledLook();
}

void TOvCustomEComboBox::set_ListColor(TColor color) {
    listColor_ = color;
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Base, toQColor(color));
    view()->setPalette(pal);
}

void TOvCustomEComboBox::set_Prompt(const QString& text) {
    if (isEditable()) setEditText(orvex::client::WithoutControlCharacters(text, false));
    else setCurrentIndex(findText(text));
    update();
}

void TOvCustomEComboBox::setBackground(TColor color) {
    color_ = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, toQColor(color));
    pal.setColor(QPalette::Button, toQColor(color));
    setPalette(pal);
    if (lineEdit()) lineEdit()->setPalette(pal);
}

void TOvCustomEComboBox::applyDisabledLook() {
    const bool flatDisabled = flat_ && !isEnabled();
    QWidget::setFont(isEnabled() ? normalFont_ : disabledFont_);
    if (disabledStyle_ == dsOffice && flatDisabled && parentWidget()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, parentWidget()->palette().color(QPalette::Window));
        setPalette(pal);
    } else {
        setBackground(color_);
    }
    if (label_) label_->setEnabled(isEnabled());
    update();
}

Variant TOvCustomEComboBox::GetSelectedKey() const {
    const std::int32_t key = const_cast<TOvCustomEComboBox*>(this)->items_.GetKey(currentIndex());
    return key == 0 ? Variant() : Variant(key);
}

bool TOvCustomEComboBox::CheckNotEmpty() {
    if (empty_ || !currentText().isEmpty()) return true;
    const QString caption = label_ ? label_->Caption() : QString();
    orvex::client::ShowHintWarning(caption + QStringLiteral("：不允许为空！"));
    setFocus(Qt::OtherFocusReason);
    if (lineEdit()) lineEdit()->selectAll();
    return false;
}

void TOvCustomEComboBox::changed() {
    if (currentIndex() == droppedIndex_) return;
    if (_OnValueChanged) _OnValueChanged(this, Variant(items_.GetKey(currentIndex())));
}

void TOvCustomEComboBox::showPopup() {
    droppedIndex_ = currentIndex();
    dropped_ = true;
    QComboBox::showPopup();
    update();
}

void TOvCustomEComboBox::hidePopup() {
    QComboBox::hidePopup();
    dropped_ = false;
    update();
}

bool TOvCustomEComboBox::_SolidBorder() const {
    return dropped_ || hasFocus() || (lineEdit() && lineEdit()->hasFocus()) || (hot_ && isEnabled());
}

void TOvCustomEComboBox::enterEvent(QEnterEvent* event) {
    QComboBox::enterEvent(event);
    hot_ = isEnabled();
    if (flat_) update();
}

void TOvCustomEComboBox::leaveEvent(QEvent* event) {
    QComboBox::leaveEvent(event);
    hot_ = false;
    if (flat_) update();
}

void TOvCustomEComboBox::placeEditPart() {
    // The flat look leaves room for its narrow drop button at the right.
    if (!flat_ || !lineEdit()) return;
    const int height = defaultHeight_ ? this->height() - 6 : QFontMetrics(font()).height() - 2;
    lineEdit()->setGeometry(3, (this->height() - height) / 2, width() - 19, height);
}

void TOvCustomEComboBox::paintEvent(QPaintEvent* event) {
    if (!flat_ || style_ == csSimple) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect r = rect();
    const QColor face = palette().color(QPalette::Button);
    const QColor window = toQColor(clWindow);
    const bool solid = _SolidBorder();
    painter.fillRect(r, palette().color(QPalette::Base));
    // Outer frame: a sunken edge when active, the button face when not; inside it a window frame.
    if (solid) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    } else {
        painter.setPen(face);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter.setPen(face);
    painter.drawRect(r.adjusted(1, 1, -2, -2));
    painter.setPen(window);
    painter.drawRect(r.adjusted(2, 2, -3, -3));
    // The drop button: an 11-pixel strip 2 pixels in from the right, 1 from top and bottom.
    const QRect button(r.right() - 2 - 11 + 1, r.top() + 1, 11, r.height() - 2);
    painter.fillRect(button, dropped_ ? window : face);
    painter.setPen(solid ? palette().color(QPalette::Shadow) : window);
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button.adjusted(2, 2, -2, -2);
    if (!isEnabled()) arrow.state &= ~QStyle::State_Enabled;
    if (dropped_) arrow.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    if (!isEditable()) {
        const QRect textArea = r.adjusted(4, 2, -(button.width() + 5), -2);
        if (hasFocus() && !dropped_) {
            painter.fillRect(textArea, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        }
        painter.drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
    }
}

void TOvCustomEComboBox::setVisible(bool visible) {
    QComboBox::setVisible(visible);
    if (label_ && label_->parentWidget()) label_->setVisible(visible);
}

void TOvCustomEComboBox::DoEnter() {
    savedColor_ = color_;
    setBackground(focusColor_);
    color_ = savedColor_;
}

void TOvCustomEComboBox::DoExit() { setBackground(savedColor_); }

void TOvCustomEComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    placeEditPart();
    if (flat_) update();
    if (entered_) return;
    entered_ = true;
    DoEnter();
}

void TOvCustomEComboBox::focusOutEvent(QFocusEvent* event) {
    // Leaving the field stores what was typed: an offered tail left standing goes first, before
    // the combo matches the text against its items. The list dropping down or another window
    // taking the focus for a while is no leaving.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        WithdrawCompletion();
    QComboBox::focusOutEvent(event);
    if (flat_) update();
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (!entered_) return;
    entered_ = false;
    DoExit();
}

void TOvCustomEComboBox::SelectNextField(bool forward) {
    if (QWidget* form = window()) form->setAttribute(Qt::WA_KeyboardFocusChange);
    focusNextPrevChild(forward);
}

void TOvCustomEComboBox::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Down && mods == Qt::ControlModifier)) {
        SelectNextField(true);
        event->accept();
        return;
    }
    if (key == Qt::Key_Up && mods == Qt::ControlModifier) {
        SelectNextField(false);
        event->accept();
        return;
    }
    if (lineEdit() && event->matches(QKeySequence::Paste)) {
        PasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (CompletionShown()) {
        // A plain cursor key takes the offer as shown; Shift with one selects among the
        // characters typed only.
        if (cursorKey(event) && (mods & Qt::ShiftModifier)) WithdrawCompletion();
        else if (cursorKey(event)) completion_.reset();
    }
    QComboBox::keyPressEvent(event);
    // (A character typed over the offer's first character leaves the text as it was: it is typed
    // all the same, and what follows it is offered again.)
    if (lineEdit() && typesCharacters(event)) completePending_ = true;
}

void TOvCustomEComboBox::PasteText(const QString& text) {
    QLineEdit* edit = lineEdit();
    if (!edit || edit->isReadOnly()) return;
    const QString clipboard = orvex::client::WithoutFinalLineBreak(text);
    const QString pasted = orvex::client::WithoutControlCharacters(clipboard, false);
    if (!pasted.isEmpty() || edit->hasSelectedText()) edit->insert(pasted);
    if (pasted.size() != clipboard.size()) orvex::client::TellPasteLeftOut(toolTip());
}

void TOvCustomEComboBox::keyReleaseEvent(QKeyEvent* event) {
    QComboBox::keyReleaseEvent(event);
    // Only the characters a key typed are completed, once: never a key that typed nothing
    // (Backspace, Delete, a cursor key, Tab, a modifier), never a second time over an offer.
    if (std::exchange(completePending_, false)) AutoComplete();
}

void TOvCustomEComboBox::inputMethodEvent(QInputMethodEvent* event) {
    QComboBox::inputMethodEvent(event);
    // An input method's commit types its characters as a key does; its keys are its own.
    if (lineEdit() && !event->commitString().isEmpty() && event->preeditString().isEmpty()) AutoComplete();
}

void TOvCustomEComboBox::AutoComplete() {
    QLineEdit* edit = lineEdit();
    if (!edit || CompletionShown()) return;
    const QString typed = edit->text();
    // Characters typed at the end only: typing inside the text completes nothing.
    if (typed.isEmpty() || edit->hasSelectedText() || edit->cursorPosition() != typed.size()) return;
    const QString upper = typed.toUpper();
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        const QString itemUpper = item.toUpper();
        // An item equal to the text is passed over, so a longer item that begins with it is offered.
        if (!itemUpper.startsWith(upper) || itemUpper == upper) continue;
        // The characters typed stay as typed; only the tail is offered.
        const QString shown = typed + item.mid(typed.size());
        edit->setText(shown);
        edit->setSelection(static_cast<int>(typed.size()), static_cast<int>(shown.size() - typed.size()));
        completion_ = Completion{typed, shown};
        return;
    }
}

bool TOvCustomEComboBox::CompletionShown() const {
    return completion_ && lineEdit() && lineEdit()->text() == completion_->shown;
}

void TOvCustomEComboBox::WithdrawCompletion() {
    const bool shown = CompletionShown();
    const std::optional<Completion> completion = std::exchange(completion_, std::nullopt);
    if (!shown) return;
    lineEdit()->setText(completion->typed);
    lineEdit()->setCursorPosition(static_cast<int>(completion->typed.size()));
}

bool TOvCustomEComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The mouse in the edit part puts the cursor among the characters typed, never in an offer.
    if (watched == lineEdit() && CompletionShown() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        WithdrawCompletion();
    return QComboBox::eventFilter(watched, event);
}

void TOvCustomEComboBox::moveEvent(QMoveEvent* event) {
    QComboBox::moveEvent(event);
    PlaceLabel();
}

void TOvCustomEComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    placeEditPart();
    PlaceLabel();
}

void TOvCustomEComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) applyDisabledLook();
}

bool TOvCustomEComboBox::event(QEvent* event) {
    const bool result = QComboBox::event(event);
    // The combo lays its edit part out again on these; the flat look keeps its own place.
    if (event->type() == QEvent::Show || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        placeEditPart();
    if (event->type() == QEvent::ParentChange && label_) {
        label_->setParent(parentWidget());
        if (parentWidget()) label_->setVisible(!isHidden());
        PlaceLabel();
    }
    return result;
}

// ---- memory edit ----

namespace {

// Blanks only: the characters trimmed() drops and every space Unicode knows (a full-width one).
bool blankOnly(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 32 && !c.isSpace()) return false;
    return true;
}

// Whether a key pressed on a suggestion takes it: every key but those that leave the field, a
// modifier alone, a copy and select-all.
bool takesSuggestion(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock: return false;
        case Qt::Key_Up:
        case Qt::Key_Down: return (event->modifiers() & Qt::ControlModifier) == 0;
        default: return !event->matches(QKeySequence::Copy) && !event->matches(QKeySequence::SelectAll);
    }
}

// Shift with a cursor key: a key that would select part of the text.
bool shiftedCursorKey(const QKeyEvent* event) {
    return (event->modifiers() & Qt::ShiftModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                                                        event->key() == Qt::Key_Home || event->key() == Qt::Key_End);
}

}  // namespace

TOvMemoryEdit::TOvMemoryEdit(QWidget* parent) : TOvComboBox(parent) {
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!refusing_) hideHint();
    });
    // What the user types or pastes over a suggestion replaces it; one picked from the list is his.
    if (lineEdit()) {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (suggestion_ && currentText() != *suggestion_) suggestion_.reset();
        });
        lineEdit()->installEventFilter(this);
    }
    // (The combo also reports a listed text as activated when the field is left: that is no pick.)
    connect(this, &QComboBox::activated, this, [this] {
        if (!leaving_) suggestion_.reset();
    });
}

Variant TOvMemoryEdit::Get_Value() {
    WithdrawCompletion();
    const QString text = currentText();
    if (SuggestionShown() || blankOnly(text)) {
        value_ = Variant();
        return value_;
    }
    value_ = Variant(text.toStdString());
    if (canNew_ && Items().IndexOf(text) < 0) {
        const QSignalBlocker block(this);
        Items().Add(text);
        setCurrentIndex(-1);
        setEditText(text);
    }
    return value_;
}

void TOvMemoryEdit::Set_Value(const Variant& value) {
    value_ = value;
    kept_.reset();
    suggestion_.reset();
    set_Prompt(value.isEmpty() || value.isNull() ? QString() : QString::fromStdString(value.toText()));
}

bool TOvMemoryEdit::HintShowing() const { return hint_ && hint_->isVisible(); }

void TOvMemoryEdit::hideHint() {
    if (hint_) hint_->hide();
}

void TOvMemoryEdit::KeepShownText() {
    kept_ = currentText();
    suggestion_.reset();
}

void TOvMemoryEdit::Clear() {
    kept_.reset();
    suggestion_.reset();
    setEditText(QString());
}

void TOvMemoryEdit::ShowSuggestion(const QString& value) {
    if (value.isEmpty() || !currentText().isEmpty() || !lineEdit()) return;
    setEditText(orvex::client::WithoutControlCharacters(value, false));
    kept_.reset();
    suggestion_ = currentText();
    lineEdit()->selectAll();
}

bool TOvMemoryEdit::SuggestionShown() const { return suggestion_ && currentText() == *suggestion_; }

void TOvMemoryEdit::withdrawSuggestion() {
    const bool shown = SuggestionShown();
    suggestion_.reset();
    if (shown) setEditText(QString());
}

bool TOvMemoryEdit::takesText(bool judgeKept) {
    if (canNew_) return true;
    // A closed list judges what the user typed or chose, never a stored value he left alone.
    if (!judgeKept && kept_ && currentText() == *kept_) return true;
    QStringList values;
    for (int i = 0; i < count(); ++i) values << itemText(i);
    const std::optional<QString> spelling = ClosedListSpelling(values, currentText());
    if (!spelling) return false;
    if (*spelling != currentText()) setEditText(*spelling);
    return true;
}

void TOvMemoryEdit::DoExit() {
    TOvComboBox::DoExit();
    swallowingMouse_ = false;
    // A suggestion the user left alone was never his: the field is as empty as he found it.
    withdrawSuggestion();
    // Every attempt to leave refuses alike: the text stays until the user changes or empties it.
    if (!takesText(false)) refuse();
}

bool TOvMemoryEdit::CheckInList() {
    WithdrawCompletion();
    withdrawSuggestion();
    if (takesText(false)) return true;
    refuse();
    return false;
}

bool TOvMemoryEdit::CheckInListForNewRow() {
    WithdrawCompletion();
    withdrawSuggestion();
    if (takesText(true)) return true;
    refuse();
    return false;
}

void TOvMemoryEdit::hideEvent(QHideEvent* event) {
    // The hint is a window of its own: it goes when the field does (its dialog closed).
    hideHint();
    TOvComboBox::hideEvent(event);
}

void TOvMemoryEdit::refuse() {
    if (!hint_) {
        hint_ = new QLabel(QStringLiteral("列表中没有该值，请重新输入或选择"), this,
                           Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        hint_->setObjectName(QStringLiteral("RefusalHint"));
        hint_->setAttribute(Qt::WA_ShowWithoutActivating);
        hint_->setAutoFillBackground(true);
        QPalette pal = hint_->palette();
        pal.setColor(QPalette::Window, toQColor(13238014));
        hint_->setPalette(pal);
    }
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    hint_->setGeometry(origin.x(), origin.y() + height(), 250, 15);
    hint_->show();
    if (lineEdit()) lineEdit()->selectAll();
    // The field takes the focus back; it counts as entered again without a new focus colour.
    const QScopedValueRollback refusing(refusing_, true);
    setFocus(Qt::OtherFocusReason);
}

void TOvMemoryEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) hideHint();
    TOvComboBox::mousePressEvent(event);
}

void TOvMemoryEdit::focusOutEvent(QFocusEvent* event) {
    const QScopedValueRollback leaving(leaving_, true);
    TOvComboBox::focusOutEvent(event);
}

void TOvMemoryEdit::focusInEvent(QFocusEvent* event) {
    swallowingMouse_ = false;
    TOvComboBox::focusInEvent(event);
}

void TOvMemoryEdit::keyPressEvent(QKeyEvent* event) {
    if (SuggestionShown() && shiftedCursorKey(event)) {
        // A suggestion stays wholly selected, so that what is typed replaces it whole.
        event->accept();
        return;
    }
    if (SuggestionShown() && takesSuggestion(event)) suggestion_.reset();
    TOvComboBox::keyPressEvent(event);
}

bool TOvMemoryEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit()) return TOvComboBox::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (!SuggestionShown()) break;
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            // The X selection pasted by the middle button replaces the suggestion.
            if (button == Qt::MiddleButton) withdrawSuggestion();
            // A suggestion stays wholly selected under the mouse, whether the click entered the
            // field or came later, and whatever it drags: the next key typed replaces it whole
            // and never joins it.
            if (button == Qt::LeftButton) {
                swallowingMouse_ = true;
                lineEdit()->selectAll();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (swallowingMouse_) return true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && std::exchange(swallowingMouse_, false))
                return true;
            break;
        case QEvent::Drop:
            // What is dropped replaces the suggestion, wherever it lands.
            withdrawSuggestion();
            break;
        default: break;
    }
    return TOvComboBox::eventFilter(watched, event);
}
