#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "client/windows/window_declaration.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QPushButton;
class QWidget;
class TOvCustomDBEdit;
class TOvCustomEComboBox;

// The edits a declaration asks for, made on a panel one under the other, each with its label:
// the one value model (get, set, clear, the required-value check) over the different controls of
// the dialogs. Main thread only; the controls belong to the panel.
class DeclaredEdit {
public:
    DeclaredEdit(const EditDeclaration& declaration, QWidget* control);

    const EditDeclaration& declaration() const { return declaration_; }
    QWidget* control() const { return control_; }

    // The value as the controls give it: Unassigned when empty.
    orvex::Variant value() const;
    // Shows the value; Unassigned or Null empties the edit.
    void setValue(const orvex::Variant& value);
    // Shows a value read from a stored row without a word to the user; false, the edit left
    // empty, when the edit cannot show it.
    bool fill(const orvex::Variant& stored);
    void clear();
    // True when the edit has text or may be empty; otherwise the warning "<label>：不允许为空！",
    // the focus on the edit and false. A date edit also checks its text is a date.
    bool checkNotEmpty();
    // A dictionary edit with a closed list: true when the list takes its text (TOvMemoryEdit::
    // CheckInList); false after refusing it as leaving the field does (the hint, the focus kept).
    // Others: true.
    bool checkInList();
    // The value shown now is the stored one a row write-back keeps unless the user changes it: a
    // closed list takes it as it is. Until the next value is shown.
    void keepShownValue();
    // Whether an empty value is allowed (the label turns teal) or required (black).
    void setEmptyAllowed(bool allowed);
    bool enabled() const;
    void setEnabled(bool enabled);
    // Dictionary edits: their list and whether values outside it may be typed.
    void setChoices(const std::vector<std::string>& names);
    void setCanNew(bool canNew);
    // Hides the new-entry buttons the query dialogs do without.
    void hideNewButton();

private:
    EditDeclaration declaration_;
    QWidget* control_;
    TOvCustomDBEdit* edit_ = nullptr;
    TOvCustomEComboBox* combo_ = nullptr;
};

// The objectName of an edit: edt_, prp_, dat_, int_, mny_ or gls_ and the column.
std::string editControlName(const EditDeclaration& declaration);

// Makes the edits on the panel, one row each from the top, labels on the left; returns them in
// declaration order. Width of a row: labelWidth + editWidth.
std::vector<DeclaredEdit> makeDeclaredEdits(QWidget* panel, const std::vector<EditDeclaration>& declarations,
                                            int top = 14, int labelWidth = 80, int editWidth = 240);

// The OK and cancel buttons below the edits of a dialog, which takes its size from them; returns
// the two buttons. Neither is a default button, so Enter stays with the edits.
std::pair<QPushButton*, QPushButton*> makeDialogButtons(QWidget* dialog, int editCount, const QString& okCaption,
                                                       const char* okName, const QString& cancelCaption,
                                                       const char* cancelName);

// Whether the bag holds the key, compared without regard to case.
bool BagHasKey(const TOvParameters& bag, const std::string& key);

// The work a dialog does on its edits, each over the edits in tab order, whichever window or
// dialog holds them.
// Focuses the first edit that is enabled and takes the focus; false when none.
bool FocusFirstDeclaredEdit(std::vector<DeclaredEdit>& edits);
// The required-value check; the first failing edit warns, takes the focus and stops it.
bool CheckDeclaredEdits(std::vector<DeclaredEdit>& edits);
// The filled edits' values under their column names; an empty edit gives no key.
TOvParameters ReadDeclaredEdits(const std::vector<DeclaredEdit>& edits);
// For an update: each edit the values lack gets "" under its column, so an emptied edit clears
// the stored value.
void AddEmptiedEdits(const std::vector<DeclaredEdit>& edits, TOvParameters& values);
void ClearDeclaredEdits(std::vector<DeclaredEdit>& edits);
