/*
 * A data-aware choice combo built on the DB edit, plus a data-dictionary variant with an extra
 * glyph button. Items hold a display text "caption-key" with a cut caption and key. A frameless
 * list pops up, filtered by the typed prefix, and a pick sets the value through the item's key.
 * When the key list is non-empty (key mode), the text is read-only and the value read back is the
 * chosen item's key-list entry, not its text. refilter, OpenDropDown, CloseList and the key
 * handlers share itemIndex_, filtered_ and listOpen_, and list rows map back to items only through
 * the filtered_ that refilter last built.
 */
#include "client/controls/ovdbcombobox.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QWheelEvent>

using orvex::Variant;
using orvex::VarType;

// ---- items ----

void TOvDBComboBoxStrings::AddItem(const QString& caption, const Variant& key) {
    // An empty or null key becomes an empty text, so a keyless item "Red" shows as "Red-"; with
    // key 3 it shows "Red-3".
    const QString keyText = key.isEmpty() || key.isNull() ? QString() : QString::fromStdString(key.toText());
    const QString display = caption + QLatin1Char('-') + keyText;
    // Items are unique by display text: a repeat returns early and does not call onChanged.
    for (const auto& entry : entries_)
        if (entry.display == display) return;
    // The kept caption and key are cut by their size in GBK bytes, never inside a character.
    entries_.push_back({display, orvex::client::gbkPrefix(caption, 50), orvex::client::gbkPrefix(keyText, 255)});
    // In the combo this callback is recount, so each added item re-derives the count and mode.
    if (onChanged) onChanged();
}

void TOvDBComboBoxStrings::Clear() {
    entries_.clear();
    if (onChanged) onChanged();
}

// Copies every setting of the source but keeps this box's own _AutoDrop.
void TOvDropDownBox::Assign(const TOvDropDownBox& source) {
    const bool autoDrop = _AutoDrop;
    *this = source;
    _AutoDrop = autoDrop;
}

// ---- the drop-down list ----

namespace {

// The list that drops down from a choice combo, with a size grip in its bottom right corner. It
// never takes the focus: the combo forwards its keys.
class ListPopup : public QFrame {
public:
    // The popup takes no focus and shows without activating, so the edit keeps the keys and
    // forwards them to the list.
    explicit ListPopup(QWidget* owner) : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        setObjectName(QStringLiteral("PopupListbox"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::Box);
        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("List"));
        list->setFocusPolicy(Qt::NoFocus);
        grip = new QSizeGrip(this);
    }
    // The height the rows take with the frame and, when shown, the grip's strip.
    int heightFor(int rows, int rowHeight) const {
        // For example, 5 rows of 18 pixels with a list frame of 1 give 90 + 2 + 2 = 94, plus the
        // grip's height when it is shown; the 2 is the 1-pixel inset resizeEvent leaves on each
        // side.
        return rows * rowHeight + 2 * list->frameWidth() + 2 + (grip->isVisibleTo(this) ? grip->sizeHint().height() : 0);
    }
    QListWidget* list;
    QSizeGrip* grip;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        const QSize g = grip->sizeHint();
        const int strip = grip->isVisibleTo(this) ? g.height() : 0;
        // The list is inset 1 pixel inside the box frame and stops above the grip's strip, and the
        // grip sits in the bottom right corner.
        list->setGeometry(1, 1, width() - 2, height() - 2 - strip);
        grip->setGeometry(width() - g.width() - 1, height() - g.height() - 1, g.width(), g.height());
    }
};

}  // namespace

// ---- the combo ----

TOvCustomDBComboBox::TOvCustomDBComboBox(QWidget* parent) : TOvCustomDBEdit(parent) {
    SetEditButton(new TVisibleEditButton(this));
    dropDownBox_._Sizable = true;
    set_CanNew(true);
    // Every change to the items recounts, which may switch key mode and the read-only state.
    items_.onChanged = [this] { recount(); };
}

void TOvCustomDBComboBox::recount() {
    itemCount_ = items_.Count();
    // Key mode holds exactly when keys are set. The count is then clamped to the shorter list so
    // an index is valid in both: 10 items and 8 keys give 8.
    keyMode_ = !keyItems_.isEmpty();
    if (keyMode_) {
        itemCount_ = std::min(itemCount_, static_cast<int>(keyItems_.size()));
        // Entering or staying in key mode clears the text on every item change.
        ShowText(QString());
    }
    // In key mode the text is chosen, never typed.
    SetReadOnly(keyMode_);
}

Variant TOvCustomDBComboBox::ReadValue() {
    // In key mode the value is the chosen item's key-list entry, whatever the text says.
    if (keyMode_) return keyValue_;
    return TOvCustomDBEdit::ReadValue();
}

void TOvCustomDBComboBox::choose(int index) {
    itemIndex_ = index;
    if (_EditImage()->Visible()) _EditImage()->setImageIndex(index);
    // keyValue_ is set only in key mode for an index inside the key list; any other case leaves it
    // Unassigned.
    keyValue_ = keyMode_ && index >= 0 && index < keyItems_.size() ? Variant(keyItems_[index].toStdString()) : Variant();
    // No item chosen: OnNotInList receives the current text.
    if (index < 0 && OnNotInList) {
        bool accept = false;
        OnNotInList(this, text(), accept);
    }
    // Every choice is committed, including choosing none.
    CommitText();
}

void TOvCustomDBComboBox::SetValue(const Variant& value) {
    if (keyMode_) {
        // Key mode shows the chosen item's text and reads its key-list entry: a value names the
        // key-list entry to choose.
        const QString wanted = value.isEmpty() || value.isNull() ? QString() : QString::fromStdString(value.toText());
        int found = -1;
        // The loop does not stop at a match, so with repeated keys the last one is chosen. An
        // empty value matches none and clears the text.
        for (int i = 0; i < itemCount_; ++i)
            if (!wanted.isEmpty() && keyItems_[i].compare(wanted, Qt::CaseInsensitive) == 0) found = i;
        ShowText(found >= 0 ? items_.Item(found).display : QString());
        choose(found);
        return;
    }
    // The base shows the value first; the switch then looks for the item whose key it names.
    TOvCustomDBEdit::SetValue(value);
    QString keyText;
    switch (value.type()) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::Dispatch:
            // Empty, null and dispatch values clear the prompt and choose no item, which also
            // calls OnNotInList.
            set_Prompt(QString());
            choose(-1);
            return;
        case VarType::Int8:
        case VarType::UInt8:
        case VarType::Int16:
        case VarType::UInt16:
        case VarType::Int32:
        // Integers of up to 32 bits become decimal key texts; any type not listed, such as a
        // float, throws.
        case VarType::UInt32: keyText = QString::number(value.toInt64()); break;
        case VarType::Text:
            try {
                keyText = QString::fromStdString(value.toText());
            } catch (const std::exception&) {
                throw std::runtime_error("Data Conver Error!");
            }
            break;
        default: throw std::runtime_error("DataType Not Support!");
    }
    // The first item whose key equals the text, ignoring case, is chosen.
    for (int i = 0; i < itemCount_; ++i) {
        if (items_.Item(i).key.compare(keyText, Qt::CaseInsensitive) == 0) {
            choose(i);
            return;
        }
    }
    // A key that matches no item chooses none; the text still shows the key.
    itemIndex_ = -1;
}

// filtered_ keeps the indices of items whose caption part (the text before the first '-') starts
// with the prefix, ignoring case and keeping each display text once. An empty prefix keeps all, so
// with prefix "re", "Red-3" stays and "Blue-4" goes.
void TOvCustomDBComboBox::refilter(const QString& prefix) {
    filtered_.clear();
    QStringList seen;
    for (int i = 0; i < itemCount_; ++i) {
        const auto& entry = items_.Item(i);
        const QString captionPart = entry.display.section(QLatin1Char('-'), 0, 0);
        if (!prefix.isEmpty() && !captionPart.startsWith(prefix, Qt::CaseInsensitive)) continue;
        if (seen.contains(entry.display)) continue;
        seen.push_back(entry.display);
        filtered_.push_back(i);
    }
    // The highlighted item is the first whose whole display text starts with the prefix; when none
    // does, itemIndex_ keeps its old value.
    if (!prefix.isEmpty()) {
        for (int i = 0; i < itemCount_; ++i)
            if (items_.Item(i).display.startsWith(prefix, Qt::CaseInsensitive)) {
                itemIndex_ = i;
                break;
            }
    }
    // list_ stays null until the first drop-down, so before that only the indices are updated.
    if (!list_) return;
    list_->clear();
    for (int index : filtered_) list_->addItem(items_.Item(index).display);
    const auto at = std::find(filtered_.begin(), filtered_.end(), itemIndex_);
    // The current row is itemIndex_'s place in filtered_, or no row when the item was filtered
    // out.
    list_->setCurrentRow(at == filtered_.end() ? -1 : static_cast<int>(at - filtered_.begin()));
}

void TOvCustomDBComboBox::OpenDropDown() {
    if (listOpen_) return;
    if (!popup_) {
        auto* popup = new ListPopup(this);
        popup_ = popup;
        list_ = popup->list;
        connect(list_, &QListWidget::itemClicked, this, [this] { CloseList(true); });
    }
    // OnDropDown runs before the list is built, so items it changes are already shown.
    if (OnDropDown) OnDropDown(this);
    refilter(QString());
    list_->setFont(font());
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Base, toQColor(dropDownBox_._Color));
    list_->setPalette(pal);
    auto* popup = static_cast<ListPopup*>(popup_.data());
    popup->grip->setVisible(dropDownBox_._Sizable);
    const QFontMetrics metrics(font());
    // Between 1 and _Rows rows; an empty list still reserves one.
    const int rows = std::max(1, std::min(dropDownBox_._Rows, static_cast<int>(filtered_.size())));
    int width = dropDownBox_._Width;
    // A width of -1 fits the widest display text plus 5 pixels, and a width below 1 takes the
    // combo's width. Either way the list is never narrower than the combo.
    if (width == -1) {
        width = 0;
        for (int index : filtered_) width = std::max(width, metrics.horizontalAdvance(items_.Item(index).display));
        width += 5;
    } else if (width < 1) {
        width = this->width();
    }
    width = std::max(width, this->width());
    // The row height comes from the first row, or from the font height plus 2 when the list is
    // empty.
    const int rowHeight = list_->count() > 0 ? list_->sizeHintForRow(0) : metrics.height() + 2;
    popup_->resize(width, popup->heightFor(rows, rowHeight));
    TOvCustomDBEdit::OpenDropDown();
    listOpen_ = true;
    // Marks the list as seen; DoExit empties the entry unless a pick clears this first.
    openedSincePick_ = true;
    // The alignment code passed to PlaceDropDown: right 1, center 2, otherwise 0.
    const int align = dropDownBox_._Align == daRight ? 1 : dropDownBox_._Align == daCenter ? 2 : 0;
    popup_->move(PlaceDropDown(this, popup_, align));
    popup_->show();
}

void TOvCustomDBComboBox::CloseList(bool accept) {
    if (!listOpen_) return;
    listOpen_ = false;
    // A list the operator resized keeps its size for the next time.
    if (dropDownBox_._Sizable && popup_->width() != std::max(dropDownBox_._Width, width())) dropDownBox_._Width = popup_->width();
    popup_->hide();
    TOvCustomDBEdit::CloseDropDown();
    if (OnCloseUp) OnCloseUp(this);
    // Escape, or a read-only entry outside key mode, closes without picking. Key mode still picks
    // even though recount made it read-only.
    if (!accept || (!editable() && !keyMode_)) return;
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(filtered_.size())) return;
    // The row is mapped back through filtered_ to the item's own index.
    const int index = filtered_[static_cast<std::size_t>(row)];
    itemIndex_ = index;
    openedSincePick_ = false;
    if (keyMode_) SetValue(Variant(keyItems_[index].toStdString()));
    else SetValue(Variant(items_.Item(index).key.toStdString()));
    if (hasFocus()) selectAll();
}

void TOvCustomDBComboBox::CloseDropDown() { CloseList(false); }

void TOvCustomDBComboBox::DoEnter() {
    TOvCustomDBEdit::DoEnter();
    // Entering an empty combo resets the filter to all items.
    if (text().isEmpty()) refilter(QString());
}

bool TOvCustomDBComboBox::DoExit() {
    if (listOpen_) CloseList(false);
    if (openedSincePick_) {
        // The list was looked at but nothing was picked from it: the entry is emptied.
        openedSincePick_ = false;
        SetValue(Variant(std::string()));
    }
    return TOvCustomDBEdit::DoExit();
}

// Steps from the chosen item: stepping below the first clears the value, and stepping past the
// last does nothing. With none chosen (-1), Down picks item 0.
void TOvCustomDBComboBox::moveBy(int step) {
    int index = itemIndex_ + step;
    if (index < 0) {
        SetValue(Variant());
        return;
    }
    if (index >= itemCount_) return;
    SetValue(Variant(items_.Item(index).key.toStdString()));
}

void TOvCustomDBComboBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (listOpen_) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            CloseList(key != Qt::Key_Escape);
            event->accept();
            return;
        }
        const bool ctrlHomeEnd = mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down || ctrlHomeEnd) {
            // A navigation key that is also the button's shortcut is not forwarded to the list.
            if (ShortCutOf(event) != EditButton()->_ShortCut()) {
                QKeyEvent copy(event->type(), key, event->modifiers());
                QApplication::sendEvent(list_, &copy);
                event->accept();
                return;
            }
        }
    }
    if (keyMode_) {
        // Delete clears a key-mode choice only when the entry may be empty or is unbound.
        if (key == Qt::Key_Delete && (_Empty() || IsUnbound())) {
            SetValue(Variant());
            event->accept();
            return;
        }
        DBEditKeyPress(event);
        return;
    }
    // Outside key mode every key press makes the entry editable again.
    SetReadOnly(false);
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier && !listOpen_ && editable()) {
        moveBy(key == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    const bool typed = IsTypedCharacter(event) && event->text().size() == 1;
    // '-' joins caption and key in the display texts, so '-' and a space are swallowed rather than
    // typed.
    if (typed && (event->text() == QLatin1String("-") || event->text() == QLatin1String(" "))) {
        event->accept();
        return;
    }
    if (typed && dropDownBox_._AutoDrop && !listOpen_ && itemCount_ > 0 && editable()) OpenDropDown();
    // The prefix is predicted before the edit applies the key: with "Re|d" and "x" typed it is
    // "Rex"; with Backspace it is "R".
    if (typed || key == Qt::Key_Backspace) {
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        QString prefix = text().left(caret);
        if (key == Qt::Key_Backspace) prefix.chop(1);
        else prefix += event->text();
        refilter(prefix);
    }
    const QString before = text();
    DBEditKeyPress(event);
    // A typed key that changed the text, other than '.', updates the highlighted item.
    if (typed && event->text() != QLatin1String(".") && text() != before) typedCharacter();
}

void TOvCustomDBComboBox::typedCharacter() {
    // With the caret at the end and nothing selected, the whole text filters the list. Otherwise
    // only an exact display match (ignoring case) moves itemIndex_.
    if (cursorPosition() == text().size() && !hasSelectedText()) {
        refilter(text());
        return;
    }
    for (int i = 0; i < itemCount_; ++i)
        if (items_.Item(i).display.compare(text(), Qt::CaseInsensitive) == 0) {
            itemIndex_ = i;
            return;
        }
}

void TOvCustomDBComboBox::wheelEvent(QWheelEvent* event) {
    if (listOpen_) {
        QApplication::sendEvent(list_, event);
        return;
    }
    // Wheel up moves to the previous item, and wheel down to the next.
    if (event->angleDelta().y() != 0 && editable()) {
        moveBy(event->angleDelta().y() > 0 ? -1 : 1);
        event->accept();
        return;
    }
    TOvCustomDBEdit::wheelEvent(event);
}

void TOvCustomDBComboBox::mousePressEvent(QMouseEvent* event) {
    // Key mode has no caret, so a left click takes the focus and opens the list.
    if (keyMode_ && event->button() == Qt::LeftButton) {
        // In key mode a click opens the list and never places a caret.
        setFocus(Qt::MouseFocusReason);
        if (!listOpen_) OpenDropDown();
        event->accept();
        return;
    }
    TOvCustomDBEdit::mousePressEvent(event);
}

// ---- data dictionary ----

TOvCustomDataDit::TOvCustomDataDit(QWidget* parent) : TOvCustomDBComboBox(parent) {
    // Adds a glyph button of the file kind.
    TVisibleEditButton* button = _EditButtons()->Add();
    button->set_Style(TEditButtonStyle::ebsGlyph);
    button->set_GlyphKind(TGlyphKind::gkFile);
    button->set_ShortCut(0x2D);  // Insert
}

// The new-button properties read and set item 0 of the edit buttons.
bool TOvCustomDataDit::_NewButtonVisible() const { return _EditButtons()->Items(0)->_Visible(); }
void TOvCustomDataDit::set_NewButtonVisible(bool visible) { _EditButtons()->Items(0)->set_Visible(visible); }
bool TOvCustomDataDit::_NewButtonEnable() const { return _EditButtons()->Items(0)->_Enable(); }
void TOvCustomDataDit::set_NewButtonEnable(bool enable) { _EditButtons()->Items(0)->set_Enable(enable); }
QString TOvCustomDataDit::_NewButtonHelpStr() const { return _EditButtons()->Items(0)->_Hint(); }
void TOvCustomDataDit::set_NewButtonHelpStr(const QString& hint) { _EditButtons()->Items(0)->set_Hint(hint); }

void TOvCustomDataDit::ButtonClicked(int index) {
    // A click on button 1 first calls _OnNewItemsEvent with that button's control, then goes
    // through the combo's own handling.
    if (index == 1 && _OnNewItemsEvent) _OnNewItemsEvent(ButtonControl(1));
    TOvCustomDBComboBox::ButtonClicked(index);
}
