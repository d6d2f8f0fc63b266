/*
 * Builds the edit controls a declaration asks for and gives them one value interface for the
 * dialogs. makeDeclaredEdits picks each control with makeControl, names it with editControlName,
 * places it one row lower than the last and wraps it in a DeclaredEdit. A DeclaredEdit casts its
 * control once to the DB-edit and combo bases, and looks for a memory edit again on each call. A
 * dialog then runs the free helpers over the vector in tab order: focus, check, read, add emptied
 * edits for an update, and clear. makeDialogButtons uses the same row height, so the buttons sit
 * below the last edit.
 */
#include "client/windows/declared_edits.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovdatetimeedit.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "client/controls/ovglossaryedit.h"
#include "client/controls/ovmoneyedit.h"
#include "platform/formats.h"

using orvex::Variant;

namespace {

// The step between edit rows, shared with makeDialogButtons. With top 14 and three edits, the rows
// start at 14, 46 and 78.
constexpr int kRowHeight = 32;
constexpr int kEditHeight = 24;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Plain, and any kind the switch does not return for, gets a TOvEdit.
QWidget* makeControl(const EditDeclaration& d, QWidget* panel) {
    switch (d.kind) {
        case EditKind::Memory: return new TOvMemoryEdit(panel);
        case EditKind::Date: {
            auto* edit = new TOvDateTimeEdit(panel);
            edit->set_Kind(dtkDate);
            return edit;
        }
        case EditKind::Integer: return new TOvIntegerEdit(panel);
        case EditKind::Money: return new TOvMoneyEdit(panel);
        case EditKind::Glossary: return new TOvGlossaryEdit(panel);
        case EditKind::Plain: break;
    }
    return new TOvEdit(panel);
}

// A value as a number: numbers as they are, texts as they read (blanks around them aside).
bool numberOf(const Variant& value, double& number) {
    if (value.isText()) return orvex::formats::parseFloat(QString::fromStdString(value.text()).trimmed().toStdString(), number);
    try {
        number = value.toDouble();
        return true;
    } catch (...) {
        return false;
    }
}

// False when either side does not read as a number. Otherwise the doubles are compared exactly.
bool sameNumber(const Variant& shown, const Variant& stored) {
    double a = 0, b = 0;
    return numberOf(shown, a) && numberOf(stored, b) && a == b;
}

}  // namespace

// For example, an Integer column "age" gets "int_age" and a Memory column gets the prp_ prefix.
std::string editControlName(const EditDeclaration& d) {
    switch (d.kind) {
        case EditKind::Memory: return "prp_" + d.column;
        case EditKind::Date: return "dat_" + d.column;
        case EditKind::Glossary: return "gls_" + d.column;
        case EditKind::Integer: return "int_" + d.column;
        case EditKind::Money: return "mny_" + d.column;
        case EditKind::Plain: break;
    }
    return "edt_" + d.column;
}

DeclaredEdit::DeclaredEdit(const EditDeclaration& declaration, QWidget* control)
    : declaration_(declaration), control_(control) {
    // Either pointer stays null when the control is not of that kind; a plain widget leaves both
    // null.
    edit_ = qobject_cast<TOvCustomDBEdit*>(control);
    combo_ = qobject_cast<TOvCustomEComboBox*>(control);
}

Variant DeclaredEdit::value() const {
    // The memory edit is asked before edit_. A control of neither kind gives Unassigned.
    if (auto* memory = qobject_cast<TOvMemoryEdit*>(control_)) return memory->Get_Value();
    if (edit_) return edit_->GetValue();
    return {};
}

void DeclaredEdit::setValue(const Variant& value) {
    // An empty or Null value clears the edit rather than reaching SetValue.
    if (value.isEmpty() || value.isNull()) {
        clear();
        return;
    }
    if (auto* memory = qobject_cast<TOvMemoryEdit*>(control_)) memory->Set_Value(value);
    else if (edit_) edit_->SetValue(value);
}

// The checks run in order: a byte array is refused first; then an empty or Null value, or a
// control with no edit_, takes the setValue path; then the edit's own ShowStoredValue; last, the
// integer round trip.
bool DeclaredEdit::fill(const Variant& stored) {
    // No edit shows a byte array, which SQLite keeps in a column of any kind.
    if (stored.isByteArray()) {
        clear();
        return false;
    }
    if (stored.isEmpty() || stored.isNull() || !edit_) {
        setValue(stored);
        return true;
    }
    if (!edit_->ShowStoredValue(stored)) return false;
    // A number entry shows a number of its own kind: one that gives back another number (a
    // fraction rounded to a count) does not show the stored value.
    if (declaration_.kind == EditKind::Integer && !sameNumber(value(), stored)) {
        clear();
        return false;
    }
    return true;
}

void DeclaredEdit::clear() {
    if (auto* memory = qobject_cast<TOvMemoryEdit*>(control_)) memory->Clear();
    else if (edit_) edit_->ClearValue();
}

bool DeclaredEdit::checkNotEmpty() {
    // A date edit's CheckValue comes first and also checks that the text is a date. The
    // closed-list check runs before the combo's empty check, so a refused text stops before the
    // empty warning.
    if (auto* date = qobject_cast<TOvCustomDBDateTimeEdit*>(control_)) return date->CheckValue();
    if (edit_) return edit_->CheckNotEmpty();
    if (!checkInList()) return false;
    if (combo_) return combo_->CheckNotEmpty();
    return true;
}

bool DeclaredEdit::checkInList() {
    auto* memory = qobject_cast<TOvMemoryEdit*>(control_);
    return !memory || memory->CheckInList();
}

void DeclaredEdit::keepShownValue() {
    if (auto* memory = qobject_cast<TOvMemoryEdit*>(control_)) memory->KeepShownText();
}

void DeclaredEdit::setEmptyAllowed(bool allowed) {
    if (edit_) edit_->set_Empty(allowed);
    if (combo_) combo_->set_Empty(allowed);
}

bool DeclaredEdit::enabled() const { return control_->isEnabled(); }
void DeclaredEdit::setEnabled(bool enabled) { control_->setEnabled(enabled); }

void DeclaredEdit::setChoices(const std::vector<std::string>& names) {
    if (!combo_) return;
    // The text shown stays: only the list changes.
    const QString text = combo_->currentText();
    combo_->Items().Clear();
    for (const auto& name : names) combo_->Items().Add(qs(name));
    combo_->setEditText(text);
}

void DeclaredEdit::setCanNew(bool canNew) {
    if (auto* memory = qobject_cast<TOvMemoryEdit*>(control_)) memory->set_CanNew(canNew);
}

void DeclaredEdit::hideNewButton() {
    if (auto* glossary = qobject_cast<TOvCustomGlossaryEdit*>(control_)) glossary->set_NewButtonVisible(false);
}

std::vector<DeclaredEdit> makeDeclaredEdits(QWidget* panel, const std::vector<EditDeclaration>& declarations, int top,
                                            int labelWidth, int editWidth) {
    std::vector<DeclaredEdit> edits;
    int y = top;
    for (const auto& d : declarations) {
        QWidget* control = makeControl(d, panel);
        control->setObjectName(qs(editControlName(d)));
        // The edit starts 12 + labelWidth from the left, which leaves room for the label that
        // PlaceLabel puts there. A maxLength of 0 or less leaves the control's own limit.
        control->setGeometry(12 + labelWidth, y, editWidth, kEditHeight);
        if (auto* edit = qobject_cast<TOvCustomDBEdit*>(control)) {
            if (edit->_EditLabel()) edit->_EditLabel()->setCaption(qs(d.label));
            if (d.maxLength > 0) edit->SetMaxLength(d.maxLength);
            edit->PlaceLabel();
        } else if (auto* combo = qobject_cast<TOvCustomEComboBox*>(control)) {
            combo->setEditable(true);
            if (combo->_EditLabel()) combo->_EditLabel()->setCaption(qs(d.label));
            // A combo limits characters, not GBK bytes; the server refuses a value too long for its column.
            if (d.maxLength > 0 && combo->lineEdit()) combo->lineEdit()->setMaxLength(d.maxLength);
            combo->PlaceLabel();
        }
        // Each copy in the vector holds the same control pointer, and the panel owns that control.
        // A declaration that is not required allows an empty value.
        DeclaredEdit declared(d, control);
        declared.setEmptyAllowed(!d.required);
        edits.push_back(declared);
        y += kRowHeight;
    }
    return edits;
}

std::pair<QPushButton*, QPushButton*> makeDialogButtons(QWidget* dialog, int editCount, const QString& okCaption,
                                                       const char* okName, const QString& cancelCaption,
                                                       const char* cancelName) {
    // With two edits, bottom is 14 + 64 + 8 = 86, and the dialog is 346 by 130.
    const int bottom = 14 + editCount * kRowHeight + 8;
    auto* ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QLatin1String(okName));
    ok->setGeometry(110, bottom, 90, 28);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(cancelCaption, dialog);
    cancel->setObjectName(QLatin1String(cancelName));
    cancel->setGeometry(220, bottom, 90, 28);
    cancel->setAutoDefault(false);
    dialog->setFixedSize(346, bottom + 44);
    return {ok, cancel};
}

bool BagHasKey(const TOvParameters& bag, const std::string& key) {
    const QString wanted = QString::fromStdString(key);
    for (int i = 0; i < bag.ParamCount(); ++i)
        if (QString::fromStdString(bag.GetParamName(i)).compare(wanted, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool FocusFirstDeclaredEdit(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) {
        // Disabled edits are skipped, and so are controls with Qt::NoFocus.
        if (edit.enabled() && edit.control()->focusPolicy() != Qt::NoFocus) {
            edit.control()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

bool CheckDeclaredEdits(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits)
        if (!edit.checkNotEmpty()) return false;
    return true;
}

TOvParameters ReadDeclaredEdits(const std::vector<DeclaredEdit>& edits) {
    TOvParameters values;
    for (const auto& edit : edits) {
        const Variant value = edit.value();
        // Only an Unassigned value is left out; a Null value still goes into the bag.
        if (!value.isEmpty()) values.SetParam(edit.declaration().column, value);
    }
    return values;
}

// This runs after ReadDeclaredEdits. The check ignores case, so a key differing only in case
// counts as present and is not overwritten.
void AddEmptiedEdits(const std::vector<DeclaredEdit>& edits, TOvParameters& values) {
    for (const auto& edit : edits)
        if (!BagHasKey(values, edit.declaration().column))
            values.SetParam(edit.declaration().column, Variant(std::string()));
}

// Clears each edit in turn through DeclaredEdit::clear.
void ClearDeclaredEdits(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) edit.clear();
}
