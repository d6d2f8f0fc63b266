/*
 * Provides the line edit that the dialogs' edits build on, together with its caption label, a mask
 * edit, and the placement of drop-downs on the screen. The text limit is counted with gbkLength.
 * Every text that arrives whole (a paste key, a context-menu paste, a drop, a middle-button paste,
 * a move within the edit) goes through PasteText, which filters it with TakesCharacter and cuts it
 * to the limit. Input-method commits pass through the same filter. The label is a sibling widget
 * that follows the edit's moves, size, visibility, enabling and parent. The static refusing_
 * pointer is shared by all edits: while one edit refuses to be left, no other edit enters or exits
 * on focus events.
 */
#include "client/controls/ovcustomwincontrol.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QScopedValueRollback>
#include <QValidator>

#include <memory>

#include "client/controls/input_rules.h"

using orvex::client::gbkLength;
using orvex::client::gbkPrefix;
using orvex::client::trimmed;

TOvCustomControl::TOvCustomControl(QWidget* parent) : QLineEdit(parent) {
    resize(189, 25);
    setFocusPolicy(Qt::StrongFocus);
    // The validator is parented to the edit; SetMaxLength hands it the byte limit later.
    setValidator(new orvex::client::TEntryTextValidator(this));
}

void TOvCustomControl::SetMaxLength(int bytes) {
    // A negative limit is stored as 0, which PasteText treats as no limit. The validator gets the
    // same limit only while it is still the entry validator installed by the constructor.
    maxLength_ = bytes < 0 ? 0 : bytes;
    if (auto* limit = dynamic_cast<orvex::client::TEntryTextValidator*>(const_cast<QValidator*>(validator())))
        limit->maxBytes = maxLength_;
}

void TOvCustomControl::keyPressEvent(QKeyEvent* event) {
    // The line edit's own paste inserts nothing when the whole text does not fit the limit, and
    // inserts characters that typing them would not.
    if (event->matches(QKeySequence::Paste)) {
        PasteFitted();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TOvCustomControl::PasteFitted() { PasteText(QGuiApplication::clipboard()->text()); }

void TOvCustomControl::PasteText(const QString& text) {
    if (isReadOnly()) return;
    // The final line break is dropped before the comparison below, so a copied line's ending does
    // not count as a character left out.
    const QString whole = orvex::client::WithoutFinalLineBreak(text);
    QString pasted = orvex::client::KeptText(whole, [this](QChar c) { return TakesCharacter(c); });
    const bool leftOut = pasted.size() != whole.size();
    bool cut = false;
    if (maxLength_ > 0) {
        // The selection is about to be replaced, so its length is given back. With a limit of 10,
        // a text of gbkLength 6 and a selection of 2, room is 6.
        const int room = maxLength_ - gbkLength(this->text()) + gbkLength(selectedText());
        const QString fitting = gbkPrefix(pasted, room);
        cut = fitting.size() != pasted.size();
        pasted = fitting;
    }
    // An empty result still replaces a selection; with nothing to insert and nothing selected,
    // insert is skipped.
    if (!pasted.isEmpty() || hasSelectedText()) insert(pasted);
    // leftOut means the filter removed characters; cut means the limit shortened the text.
    orvex::client::TellPasteChanged(leftOut, cut, toolTip());
}

void TOvCustomControl::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    // The drop position is read before the text changes, because the removal below shifts later
    // positions.
    const int at = cursorPositionAt(event->position().toPoint());
    const QString dropped = event->mimeData()->text();
    if (event->source() != this) {
        // A text from elsewhere is a paste at the place it was dropped.
        setCursorPosition(at);
        PasteText(dropped);
        event->acceptProposedAction();
        return;
    }
    // A text moved (or copied) within the edit: what the edit would then hold is read whole, as a
    // paste of it is, so a mask or a number's reading cannot turn it into something else unsaid.
    QString whole = inputMask().isEmpty() ? text() : displayText();
    int insertAt = at;
    // Example: the text is "abcdef", "cd" is selected (start 2, length 2) and the drop lands at 5.
    // whole becomes "abef", insertAt becomes 3, and the result is "abecdf". A drop at 2 to 4 lands
    // on the selection itself.
    if (event->dropAction() == Qt::MoveAction && hasSelectedText()) {
        const int start = selectionStart();
        const int length = static_cast<int>(selectedText().size());
        if (at >= start && at <= start + length) {
            event->acceptProposedAction();  // dropped onto itself: nothing moves
            return;
        }
        whole.remove(start, length);
        if (at > start) insertAt -= length;
    }
    whole.insert(insertAt, dropped);
    TakeMovedText(whole);
    event->acceptProposedAction();
}

// Selecting everything makes the paste replace the whole text, so room equals the full limit and
// the moved text gets the same filter and cut as any paste.
void TOvCustomControl::TakeMovedText(const QString& whole) {
    selectAll();
    PasteText(whole);
}

void TOvCustomControl::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    const QString kept = orvex::client::KeptText(commit, [this](QChar c) { return TakesCharacter(c); });
    // A commit with nothing removed goes through untouched, preedit included.
    if (kept == commit) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The copy keeps the preedit, attributes and replacement range, and changes only the committed
    // characters.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
    orvex::client::TellPasteLeftOut(toolTip());
}

void TOvCustomControl::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the X selection where the press put the caret.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly()) {
            // Without the deselect the X selection would replace the selected text instead of
            // going in at the caret.
            deselect();
            PasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        // The event is accepted even when read-only, so QLineEdit does not run its own
        // middle-button paste.
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

bool TOvCustomControl::TakesCharacter(QChar character) const { return orvex::client::HoldsInText(character, false); }

QMenu* TOvCustomControl::MenuWithOwnPaste(const std::function<void()>& paste) {
    QMenu* menu = createStandardContextMenu();
    // The standard menu names its actions only by their texts; the paste entry shows the paste key.
    const QString pasteKey = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    // When no action's text ends with the paste key, the menu keeps its standard paste.
    for (QAction* action : menu->actions()) {
        if (!action->text().endsWith(pasteKey)) continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, paste);
    }
    return menu;
}

QMenu* TOvCustomControl::ContextMenu() {
    return MenuWithOwnPaste([this] { PasteFitted(); });
}

void TOvCustomControl::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is deleted once exec returns.
    const std::unique_ptr<QMenu> menu(ContextMenu());
    menu->exec(event->globalPos());
}

void TOvCustomControl::setColor(TColor color) {
    color_ = color;
    QPalette pal = palette();
    // The colour is the edit's while it takes input; disabled, it keeps the style's disabled
    // background, so an edit that takes nothing does not look as if it did.
    for (auto group : {QPalette::Active, QPalette::Inactive}) pal.setColor(group, QPalette::Base, toQColor(color));
    // Only the Active and Inactive groups get the colour; the Disabled group keeps the style's.
    setPalette(pal);
}

void TOvCustomControl::setPasswordChar(QChar character) {
    passwordChar_ = character;
    // A null character turns the password echo off and removes the style sheet.
    setEchoMode(character.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    // The style would draw its own mask ("●"); the edit shows the character it was given.
    setStyleSheet(character.isNull() ? QString()
                                     : QStringLiteral("lineedit-password-character: %1").arg(character.unicode()));
}

// The owner is held through a QPointer, so a label whose edit is already destroyed places nothing.
TOvLabel::TOvLabel(TOvCustomEdit* owner)
    : TOvLabel(owner, [owner = QPointer<TOvCustomEdit>(owner)] {
          if (owner) owner->PlaceLabel();
      }) {}

// The label is a child of the owner's parent rather than of the owner, so it can sit outside the
// edit's rectangle. The caption starts as the owner's object name, which nameChanged later
// follows.
TOvLabel::TOvLabel(QWidget* owner, std::function<void()> place)
    : QLabel(owner ? owner->parentWidget() : nullptr), owner_(owner), place_(std::move(place)) {
    setObjectName(QStringLiteral("SubLabel"));
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    setFont(labelFont);
    setBuddy(owner);
    setCaption(owner ? owner->objectName() : QString());
}

void TOvLabel::setCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

// Positions left of or above the edit depend on the label's size (for lpLeft, x is the edit's left
// minus the label width minus the spacing), so a resize places the label again.
void TOvLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (owner_ && place_) place_();
}

// adjustSize resizes the label, which in turn runs resizeEvent and places it.
void TOvLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) adjustSize();
}

TOvCustomEdit::TOvCustomEdit(QWidget* parent) : TOvCustomControl(parent) {
    setColor(clWhite);
    SetupInternalLabel();
    set_Empty(false);
    connect(this, &QObject::objectNameChanged, this, &TOvCustomEdit::nameChanged);
}

// The label belongs to the edit's parent, not to the edit, so the edit deletes it itself.
TOvCustomEdit::~TOvCustomEdit() { delete label_.data(); }

void TOvCustomEdit::SetupInternalLabel() {
    if (label_) return;
    label_ = new TOvLabel(this);
    // With no parent the label stays hidden; otherwise it matches the edit.
    if (parentWidget()) label_->setVisible(!isHidden());
    PlaceLabel();
}

// Only a caption that is empty or still equals the old name (ignoring case) is replaced, so a
// caption set on purpose stays.
void TOvCustomEdit::nameChanged(const QString& name) {
    // Forms name their edits after creating them; a label still showing the old name follows.
    if (label_ && (label_->Caption().isEmpty() || label_->Caption().compare(oldName_, Qt::CaseInsensitive) == 0))
        label_->setCaption(name);
    oldName_ = name;
}

void TOvCustomEdit::set_HelpStr(const QString& help) {
    helpStr_ = help;
    setToolTip(help);
}

void TOvCustomEdit::set_Empty(bool empty) {
    empty_ = empty;
    if (!label_) return;
    QPalette pal = label_->palette();
    // Teal marks an edit that may be left empty, black one that may not.
    pal.setColor(QPalette::WindowText, toQColor(empty ? clTeal : clBlack));
    label_->setPalette(pal);
}

void TOvCustomEdit::set_LabelPosition(TLabelPosition position) {
    labelPosition_ = position;
    PlaceLabel();
}

void TOvCustomEdit::set_LabelSpacing(int spacing) {
    labelSpacing_ = spacing;
    PlaceLabel();
}

void TOvCustomEdit::PlaceLabel() {
    if (!label_) return;
    // geometry() is in the parent's coordinates, the same space the label lives in.
    label_->move(CaptionLabelPosition(geometry(), label_->size(), labelPosition_, labelSpacing_));
}

// Example: the control is at (100,50), sized 80x20, the label is 40x16 and the spacing is 3. For
// lpLeft centred, the result is (57,52); not centred, it is (57,50). With a label 25 high,
// (20-25)/2 gives -2, so y is 48.
QPoint CaptionLabelPosition(const QRect& control, QSize label, TLabelPosition position, int spacing, bool centred) {
    const int l = control.x(), t = control.y(), w = control.width(), h = control.height();
    const int lw = label.width(), lh = label.height(), s = spacing;
    // Integer division truncates toward zero, as the placement rule wants for taller labels.
    const int side = centred ? t + (h - lh) / 2 : t;
    switch (position) {
        case TLabelPosition::lpAbove: return {l, t - lh - s};
        case TLabelPosition::lpBelow: return {l, t + h + s};
        case TLabelPosition::lpLeft: return {l - lw - s, side};
        case TLabelPosition::lpRight: return {l + w + s, side};
    }
    // Any position not listed leaves the label at the control's top-left.
    return {l, t};
}

void TOvCustomEdit::setVisible(bool visible) {
    TOvCustomControl::setVisible(visible);
    // A label without a parent is never shown.
    if (label_ && label_->parentWidget()) label_->setVisible(visible);
}

void TOvCustomEdit::moveEvent(QMoveEvent* event) {
    TOvCustomControl::moveEvent(event);
    PlaceLabel();
}

void TOvCustomEdit::resizeEvent(QResizeEvent* event) {
    TOvCustomControl::resizeEvent(event);
    PlaceLabel();
}

void TOvCustomEdit::showEvent(QShowEvent* event) {
    TOvCustomControl::showEvent(event);
    // Moves and resizes of a hidden edit reach it only now.
    PlaceLabel();
}

void TOvCustomEdit::changeEvent(QEvent* event) {
    TOvCustomControl::changeEvent(event);
    if (!label_) return;
    if (event->type() == QEvent::EnabledChange) label_->setEnabled(isEnabled());
    else if (event->type() == QEvent::LayoutDirectionChange) label_->setLayoutDirection(layoutDirection());
}

bool TOvCustomEdit::event(QEvent* event) {
    const bool result = TOvCustomControl::event(event);
    if (event->type() == QEvent::ParentChange && label_) {
        // The label moves to the edit's new parent and is placed in that parent's coordinates.
        label_->setParent(parentWidget());
        if (parentWidget()) label_->setVisible(!isHidden());
        PlaceLabel();
    }
    return result;
}

// Set only for the duration of RefuseLeave; focusInEvent and focusOutEvent of every other edit do
// nothing while it is set.
TOvCustomEdit* TOvCustomEdit::refusing_ = nullptr;

void TOvCustomEdit::focusInEvent(QFocusEvent* event) {
    TOvCustomControl::focusInEvent(event);
    // A field is entered when it becomes the form's current field, not each time its window is
    // activated again; while another field refuses to be left, nothing else is entered.
    if (entered_ || (refusing_ && refusing_ != this)) return;
    // entered_ pairs each DoEnter with one later DoExit.
    entered_ = true;
    DoEnter();
}

void TOvCustomEdit::focusOutEvent(QFocusEvent* event) {
    TOvCustomControl::focusOutEvent(event);
    // Switching windows or opening a popup is not leaving the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (!entered_ || (refusing_ && refusing_ != this)) return;
    entered_ = false;
    DoExit();
}

void TOvCustomEdit::RefuseLeave(const std::function<void()>& tell) {
    // The rollback restores refusing_ when RefuseLeave returns. The focus events set off by tell
    // and setFocus therefore see this edit refusing. When the refusal comes from DoExit inside
    // focusOutEvent, entered_ is already false, so the setFocus here enters this edit again.
    const QScopedValueRollback refusing(refusing_, this);
    // DoEnter reads holdingFocus_ and keeps savedColor_ instead of saving the focus colour.
    holdingFocus_ = true;
    if (tell) tell();
    setFocus(Qt::OtherFocusReason);
}

void TOvCustomEdit::DoEnter() {
    // After a refused leave the edit still shows its focus colour; the colour to return to is
    // the one saved before.
    if (!holdingFocus_) savedColor_ = Color();
    holdingFocus_ = false;
    setColor(editFocusColor_);
    // AutoSelect decides whether entering the field selects the whole text.
    if (AutoSelect()) selectAll();
}

bool TOvCustomEdit::DoExit() {
    // No check is made without a limit. With a limit of 8 and a text of gbkLength 6, leaving is
    // refused and the caret goes to the end without selecting.
    if (mustFull_ && MaxLength() != 0 && gbkLength(text()) < MaxLength()) {
        RefuseLeave([] { orvex::client::ShowHintWarning(QStringLiteral("请输入完整的数据！")); });
        end(false);
        return false;
    }
    setColor(savedColor_);
    return true;
}

bool TOvCustomEdit::IsTypedCharacter(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    // Keys held with Control, Alt or Meta are shortcuts, not typing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Control codes below 32 and DEL (127) are not typed characters.
    return text[0].unicode() >= 32 && text[0].unicode() != 127;
}

void TOvCustomEdit::SelectNextField(bool forward) {
    // A move by key, as Tab is: the window shows where the focus went (the style draws a button's
    // focus mark only after such a move).
    if (QWidget* form = window()) form->setAttribute(Qt::WA_KeyboardFocusChange);
    focusNextPrevChild(forward);
}

void TOvCustomEdit::NavigationKeyDown(QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrlAlone = mods == Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Backspace:
            // Backspace in an empty field moves back a field unless backCtl_ is set.
            if (cursorPosition() == 0 && text().isEmpty() && !backCtl_) SelectNextField(false);
            break;
        case Qt::Key_Up:
            if (ctrlAlone && !backCtl_) SelectNextField(false);
            break;
        case Qt::Key_Down:
            if (!ctrlAlone) break;
            // Control+Down alone is handled as Enter.
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Example: with a limit of 6, mustFull_ set and the trimmed text "12345" (gbkLength
            // 5), the focus stays. With no limit, or without mustFull_, Enter always moves on.
            const int n = gbkLength(trimmed(text()));
            const int m = MaxLength();
            if ((n == m && fullCtl_) || m == 0 || !mustFull_) SelectNextField(true);
            break;
        }
        default: break;
    }
}

void TOvCustomEdit::FullFieldKeyPress(QKeyEvent* event) {
    if (!IsTypedCharacter(event)) return;
    const int m = MaxLength();
    // The check runs before the key reaches the line edit, so it measures the text before this
    // character.
    if (m != 0 && fullCtl_ && gbkLength(trimmed(text())) >= m) SelectNextField(true);
}

void TOvCustomEdit::keyPressEvent(QKeyEvent* event) {
    QPointer<TOvCustomEdit> self(this);
    NavigationKeyDown(event);
    // A field move can destroy the edit; the rest of the handling then stops.
    if (!self) return;
    FullFieldKeyPress(event);
    if (!self) return;
    TOvCustomControl::keyPressEvent(event);
}

// ---- mask edit ----

namespace {

struct ParsedMask {
    QString qtMask;
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');
    std::vector<bool> literal;  // per display position
};

ParsedMask parseMask(const QString& mask) {
    ParsedMask parsed;
    QString body = mask;
    const QStringList fields = mask.split(QLatin1Char(';'));
    // The mask's fields are split by ';'. The second field "0" means literals are not saved, and
    // the third field's first character is the blank.
    if (fields.size() >= 2) {
        body = fields[0];
        parsed.saveLiterals = fields[1].trimmed() != QLatin1String("0");
        if (fields.size() >= 3 && !fields[2].isEmpty()) parsed.blank = fields[2][0];
    }
    // A literal that is one of Qt's mask characters is escaped so Qt keeps it as a literal.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        auto literal = [&](QChar l) {
            if (qtSpecial.contains(l)) parsed.qtMask += QLatin1Char('\\');
            parsed.qtMask += l;
            parsed.literal.push_back(true);
        };
        auto place = [&](char q) {
            parsed.qtMask += QLatin1Char(q);
            parsed.literal.push_back(false);
        };
        switch (c.unicode()) {
            case '\\':
                // A backslash makes the next character a literal; a trailing one is dropped.
                if (i + 1 < body.size()) literal(body[++i]);
                break;
            // '!' adds nothing to the Qt mask.
            case '!': break;
            case '<':
                // "<>" becomes Qt's '!', which switches case conversion off.
                if (i + 1 < body.size() && body[i + 1] == QLatin1Char('>')) {
                    parsed.qtMask += QLatin1Char('!');
                    ++i;
                } else {
                    parsed.qtMask += QLatin1Char('<');
                }
                break;
            case '>': parsed.qtMask += QLatin1Char('>'); break;
            // Each placeholder maps to its Qt counterpart and adds one non-literal position; for
            // example, '0' becomes Qt's required digit '9' and '9' becomes the optional '0'.
            case 'L': place('A'); break;
            case 'l': place('a'); break;
            case 'A': place('N'); break;
            case 'a': place('n'); break;
            case 'C': place('X'); break;
            case 'c': place('x'); break;
            case '0': place('9'); break;
            case '9': place('0'); break;
            case '#': place('#'); break;
            // Example: "00/00;0;_" gives the Qt mask "99-99;_" with literal flags false, false,
            // true, false, false.
            case '/': literal(QLatin1Char('-')); break;  // the date separator
            case '_': literal(QLatin1Char(' ')); break;
            default: literal(c); break;
        }
    }
    // An empty body gives an empty mask, which setInputMask takes as no mask.
    if (!parsed.qtMask.isEmpty()) parsed.qtMask += QLatin1Char(';') + parsed.blank;
    return parsed;
}

}  // namespace

TOvCustomMaskEdit::TOvCustomMaskEdit(QWidget* parent) : TOvCustomEdit(parent) {}

void TOvCustomMaskEdit::setEditMask(const QString& mask) {
    editMask_ = mask;
    const ParsedMask parsed = parseMask(mask);
    saveLiterals_ = parsed.saveLiterals;
    setInputMask(parsed.qtMask);
}

QString TOvCustomMaskEdit::MaskedText() const {
    if (!IsMasked()) return text();
    const ParsedMask parsed = parseMask(editMask_);
    const QString shown = displayText();
    QString result;
    // Case markers add no flag, so each flag lines up with one shown position. With "00/00;0;_"
    // showing "12-3_", the result is "123 ": the literal is skipped and the blank becomes a space.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool isLiteral = static_cast<std::size_t>(i) < parsed.literal.size() && parsed.literal[i];
        if (isLiteral && !saveLiterals_) continue;
        result += (!isLiteral && shown[i] == parsed.blank) ? QLatin1Char(' ') : shown[i];
    }
    return result;
}

void TOvCustomMaskEdit::setMaskedText(const QString& text) {
    // Control characters are removed before the text reaches the mask.
    setText(orvex::client::WithoutControlCharacters(text, false));
}

void TOvCustomMaskEdit::ValidateEdit() {
    // Only a masked edit the user modified, whose input the mask does not accept, throws.
    if (IsMasked() && isModified() && !hasAcceptableInput())
        throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

bool TOvCustomMaskEdit::DoExit() {
    try {
        ValidateEdit();
    } catch (const EDBEditError& error) {
        // The error is shown through RefuseLeave, so the edit keeps the focus; the base checks run
        // only after the mask passes.
        RefuseLeave([&error] { orvex::client::ShowException(error); });
        return false;
    }
    return TOvCustomEdit::DoExit();
}

// ---- drop-down placement ----

QPoint PlaceDropDown(QWidget* edit, QWidget* dropDown, int alignment) {
    // A top-level edit's pos is already global.
    const QPoint topLeft = edit->parentWidget() ? edit->parentWidget()->mapToGlobal(edit->pos()) : edit->pos();
    QScreen* screen = edit->screen() ? edit->screen() : QGuiApplication::primaryScreen();
    return PlaceDropDown(screen->availableGeometry(), topLeft, edit->size(), dropDown, alignment);
}

// Chooses the side, trims the height to the work area, aligns and clamps horizontally, and moves a
// size grip toward the edge it should sit on.
QPoint PlaceDropDown(const QRect& workArea, QPoint editTopLeft, QSize editSize, QWidget* dropDown, int alignment) {
    auto* grip = dynamic_cast<TSizeGripOwner*>(dropDown);
    auto moveGrip = [grip](TSizeGripChangePosition position) {
        if (grip) grip->MoveSizeGrip(position);
    };
    // The work area's right and bottom are exclusive, as the system reports them.
    const int areaTop = workArea.top();
    const int areaRight = workArea.left() + workArea.width(), areaBottom = workArea.top() + workArea.height();
    const QPoint p = editTopLeft;
    const int b = p.y() + editSize.height();
    const int dh = dropDown->height();

    bool below;
    // Below when it fits, else above when it fits, else the side with more room, with a tie going
    // below. Example: the area spans 0 to 1000 and the edit is at y 700, 20 high. A 400-high list
    // goes above at y 300. An 800-high list is cut to 700 and goes above at y 0.
    if (b + dh <= areaBottom) below = true;
    else if (p.y() - dh >= areaTop) below = false;
    else below = areaBottom - b >= p.y() - areaTop;

    int y;
    if (below) {
        // The list is shortened to end at the work area's bottom.
        if (b + dh > areaBottom) dropDown->resize(dropDown->width(), areaBottom - b);
        y = b;
        moveGrip(sgcpToBottom);
    } else {
        // The list is shortened to start at the work area's top.
        if (p.y() - dh < areaTop) dropDown->resize(dropDown->width(), p.y() - areaTop);
        y = p.y() - dropDown->height();
        moveGrip(sgcpToTop);
    }

    const int dw = dropDown->width();
    int x = p.x();
    // 1 aligns right edges, 2 centres, and any other value aligns left edges. With the edit at x
    // 100, 80 wide, and a list 200 wide, 1 gives -20 and 2 gives 40.
    if (alignment == 1) x = p.x() - (dw - editSize.width());
    else if (alignment == 2) x = p.x() - (dw - editSize.width()) / 2;

    // A list wider than the work area is narrowed to it first.
    if (workArea.width() < dropDown->width()) dropDown->resize(workArea.width(), dropDown->height());
    const int width = dropDown->width();
    if (x + width > areaRight) {
        x = areaRight - width;
        moveGrip(sgcpToLeft);
    } else if (x < 0) {
        // A list reaching past the left is put at x 0.
        x = 0;
        moveGrip(sgcpToRight);
    } else {
        // When it fits, the grip follows the alignment: left for right-aligned lists, right
        // otherwise.
        moveGrip(alignment == 1 ? sgcpToLeft : sgcpToRight);
    }
    return {x, y};
}
