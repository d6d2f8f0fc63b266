/*
 * The glossary entry: a text entry with a button that drops down a list of glossary words and an
 * added button that raises the new-items event. value_ follows the text the operator types, while
 * showGuarded sets guarded_ so the program's own showing leaves value_ as ShowValue set it.
 * OpenDropDown hands the current value to the pick list, and an accepted CloseUp merges the picked
 * words into the text and marks it modified for PostText to write to the link.
 */
#include "client/controls/ovglossaryedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QListWidget>
#include <QWheelEvent>

#include "client/controls/comma_text.h"
#include "client/controls/input_rules.h"
#include "client/controls/ovgsy.h"

using orvex::Variant;
namespace cl = orvex::client;

TOvCustomGlossaryEdit::TOvCustomGlossaryEdit(QWidget* parent) : TOvCustomDBEdit(parent) {
    // The added button is item 0 of _EditButtons, which the NewButton accessors read and set.
    auto* main = new TVisibleEditButton(this);
    main->set_Style(TEditButtonStyle::ebsGlyph);
    main->set_GlyphKind(TGlyphKind::gkGloss);
    SetEditButton(main);
    TVisibleEditButton* add = _EditButtons()->Add();
    add->set_Style(TEditButtonStyle::ebsGlyph);
    add->set_GlyphKind(TGlyphKind::gkFile);
    add->set_ShortCut(0x2D);  // Insert
    // Skipped while guarded_ is set, so a shown value keeps the Unassigned or cleaned value
    // ShowValue stored rather than the raw text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!guarded_ && !ShowingText()) value_ = Variant(text.toStdString());
    });
    RefreshFromLink();
}

TPopupGlossary* TOvCustomGlossaryEdit::PickList() {
    if (!pickList_) {
        pickList_ = new TPopupGlossary(this);
        pickList_->hide();
    }
    return pickList_;
}

bool TOvCustomGlossaryEdit::AddItem(const QString& text, const QString& state) {
    const QString word = cl::trimmed(text);
    // Duplicates are found after trimming and compared case-sensitively; a duplicate is refused
    // with false and nothing is added.
    for (const QString& held : words_)
        if (cl::trimmed(held) == word) return false;
    // The state text keeps at most 8 GBK bytes, cut at a character's boundary.
    const QString kept = cl::gbkPrefix(state, 8);
    words_.push_back(text);
    states_.push_back(kept);
    PickList()->AddItem(text, kept);
    // Only an editable entry takes the pick list's glossary value, with the whole text selected
    // while it has focus so the operator can type over it.
    if (isEnabled() && !isReadOnly()) {
        SetValue(PickList()->TGlossary::GetValue());
        if (hasFocus()) selectAll();
    }
    return true;
}

void TOvCustomGlossaryEdit::ClearItems() {
    words_.clear();
    states_.clear();
    PickList()->ClearItems();
    // As in AddItem, only an editable entry is emptied along with the words.
    if (isEnabled() && !isReadOnly()) {
        SetValue(Variant());
        if (hasFocus()) selectAll();
    }
}

bool TOvCustomGlossaryEdit::_NewButtonVisible() const { return _EditButtons()->Items(0)->_Visible(); }
void TOvCustomGlossaryEdit::set_NewButtonVisible(bool visible) { _EditButtons()->Items(0)->set_Visible(visible); }
bool TOvCustomGlossaryEdit::_NewButtonEnable() const { return _EditButtons()->Items(0)->_Enable(); }
void TOvCustomGlossaryEdit::set_NewButtonEnable(bool enable) { _EditButtons()->Items(0)->set_Enable(enable); }
QString TOvCustomGlossaryEdit::_NewButtonHelpStr() const { return _EditButtons()->Items(0)->_Hint(); }
void TOvCustomGlossaryEdit::set_NewButtonHelpStr(const QString& hint) { _EditButtons()->Items(0)->set_Hint(hint); }

Variant TOvCustomGlossaryEdit::ReadValue() { return value_; }

void TOvCustomGlossaryEdit::showGuarded(const QString& text) {
    const QScopedValueRollback guard(guarded_, true);
    TOvCustomDBEdit::ShowText(text);
}

void TOvCustomGlossaryEdit::ShowValue(const Variant& value) {
    // Empty, null and empty-text values all end as Unassigned with a blank text.
    if (value.isEmpty() || value.isNull() || (value.isText() && value.text().empty())) {
        value_ = Variant();
        showGuarded(QString());
        return;
    }
    // The value is what the entry can show: a one-line entry holds no control character.
    const QString text = cl::WithoutControlCharacters(QString::fromStdString(value.toText()), false);
    // A text made only of control characters is shown blank and held as Unassigned, not as an
    // empty text.
    value_ = text.isEmpty() ? Variant() : Variant(text.toStdString());
    showGuarded(text);
}

void TOvCustomGlossaryEdit::PostText() {
    // An unbound entry keeps the variant itself; a bound one writes the text, and a non-text value
    // as an empty string.
    if (IsUnbound()) Link().setOwnValue(value_);
    else Link().WriteField(value_.isText() ? QString::fromStdString(value_.text()) : QString());
    ClearTextModified();
}

void TOvCustomGlossaryEdit::RefreshFromLink() {
    const Variant value = Link().Value();
    try {
        ShowValue(value);
    } catch (const std::exception&) {
        ShowValue(Variant());
    }
}

void TOvCustomGlossaryEdit::ButtonClicked(int index) {
    // The new-items event runs before the base handling of the same click.
    if (index == 1 && _OnNewItemsEvent) _OnNewItemsEvent(ButtonControl(1));
    TOvCustomDBEdit::ButtonClicked(index);
}

void TOvCustomGlossaryEdit::OpenDropDown() {
    // open_ keeps a second open from re-seeding and re-placing a list already shown.
    if (open_) return;
    TPopupGlossary* pick = PickList();
    pick->SetValue(GetValue());
    pick->SetFlat(_Flat());
    TOvCustomDBEdit::OpenDropDown();
    open_ = true;
    pick->move(PlaceDropDown(this, pick, layoutDirection() == Qt::RightToLeft ? 1 : 0));
    pick->show();
    deselect();
}

// Example: with the text "a,b,x", the pick "b,c" and the glossary words a, b and c, c is appended
// and the unpicked a is removed, leaving b, x and c.
QString TOvCustomGlossaryEdit::merged(const QString& picked) const {
    const QString current = text();
    if (current.isEmpty()) return picked;
    QStringList result = cl::SplitCommaText(current);
    const QStringList pickedWords = cl::SplitCommaText(picked);
    for (const QString& word : pickedWords)
        if (!result.contains(word, Qt::CaseInsensitive)) result.push_back(word);
    // Glossary words that were not picked leave the text; words typed by the operator stay.
    for (const QString& word : words_) {
        const QString w = cl::trimmed(word);
        if (pickedWords.contains(w, Qt::CaseInsensitive)) continue;
        // Walking backwards lets removeAt drop every match without skipping the element that
        // slides into the removed place.
        for (qsizetype i = result.size() - 1; i >= 0; --i)
            if (result[i].compare(w, Qt::CaseInsensitive) == 0) result.removeAt(i);
    }
    return cl::JoinCommaText(result);
}

void TOvCustomGlossaryEdit::CloseUp(bool accept) {
    if (!open_) return;
    open_ = false;
    pickList_->hide();
    TOvCustomDBEdit::CloseDropDown();
    setFocus(Qt::OtherFocusReason);
    // The list is hidden and focus returned in every case; a cancelled close, or one on a disabled
    // or read-only entry, changes no text.
    if (!accept || !isEnabled() || isReadOnly()) return;
    const Variant picked = pickList_->GetValue();
    ShowValue(Variant(merged(picked.isText() ? QString::fromStdString(picked.text()) : QString()).toStdString()));
    // The merged text counts as the operator's edit, so it is posted like typed text.
    MarkTextModified();
    if (hasFocus()) selectAll();
}

void TOvCustomGlossaryEdit::CloseDropDown() { CloseUp(false); }

bool TOvCustomGlossaryEdit::DoExit() {
    // Leaving with the list open discards its pick rather than taking it.
    if (open_) CloseUp(false);
    return TOvCustomDBEdit::DoExit();
}

void TOvCustomGlossaryEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (open_) {
        // While the list is open, Return and Enter take the pick and Escape discards it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            CloseUp(key != Qt::Key_Escape);
            event->accept();
            return;
        }
        const bool ctrlHomeEnd = mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down || ctrlHomeEnd) {
            // Navigation keys go to the check list as a copy, since the original event belongs to
            // this entry.
            QKeyEvent copy(event->type(), key, event->modifiers());
            QApplication::sendEvent(PickList()->CheckList(), &copy);
            event->accept();
            return;
        }
    }
    // Up or Down with the list closed re-shows the current text and takes it as the value,
    // restoring the selection or caret the re-show would move.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier && isEnabled() && !isReadOnly()) {
        const int start = selectionStart(), length = static_cast<int>(selectedText().size()), caret = cursorPosition();
        const QString current = text();
        showGuarded(current);
        value_ = Variant(current.toStdString());
        if (length > 0) setSelection(start, length);
        else setCursorPosition(caret);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier && selectedText().size() > 1) {
        const int start = selectionStart();
        // With more than one character selected, Left goes to the selection's start and Right to
        // its last character, one before its end.
        setCursorPosition(key == Qt::Key_Left ? start : start + static_cast<int>(selectedText().size()) - 1);
        event->accept();
        return;
    }
    DBEditKeyPress(event);
}

void TOvCustomGlossaryEdit::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the open list and is always accepted, so it never reaches the parent.
    if (open_) QApplication::sendEvent(PickList(), event);
    event->accept();
}
