#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "client/windows/window_declaration.h"
#include "platform/variant.h"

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
    void clear();
    // True when the edit has text or may be empty; otherwise the warning "<label>：不允许为空！",
    // the focus on the edit and false. A date edit also checks its text is a date.
    bool checkNotEmpty();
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

// The objectName of an edit: edt_, prp_, dat_, int_ or gls_ and the column.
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
