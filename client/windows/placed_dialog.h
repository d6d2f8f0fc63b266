#pragma once

#include <functional>
#include <vector>

#include <QRect>

#include "client/windows/declared_edits.h"
#include "client/windows/maintenance_dialog.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QDialog;
class QObject;
class QPushButton;
class QWidget;

// Dialogs whose form is drawn rather than stacked: the pattern's edits placed where the form
// wants them, and the work a window does on the edits of such a dialog (lists, pre-filling,
// focus, the required-value check, reading and clearing), each over the edits in tab order.
// Main thread only.

// Moves the edit's control to the rectangle and its label beside it.
void PlaceDeclaredEdit(DeclaredEdit& edit, const QRect& where);

// The form of a fixed dialog: single fixed border, system menu only, the given client size.
void FixDialogForm(QDialog* dialog, int width, int height);

// Puts the OK and cancel buttons at the given places.
void PlaceDialogButtons(QPushButton* ok, QPushButton* cancel, const QRect& okAt, const QRect& cancelAt);

// Each dictionary edit: whether new values may be typed and its list from the server (a failed
// read leaves it empty).
void PrepareDictionaryEdits(std::vector<DeclaredEdit>& edits, const orvex::Variant& GlobalParamstr);
// Entering a dictionary edit while it is empty shows the dictionary's last value
// (GetLastDataDicValue), read through the GlobalParamstr global gives at that time; the watching
// object belongs to owner.
void PrefillDictionaryEditsOnEntry(QObject* owner, const std::vector<DeclaredEdit>& edits,
                                   std::function<orvex::Variant()> global);

// Forms that measure their fields in characters rather than GBK bytes: each text edit takes as many
// characters as its declared length, whatever their kind (lists and dates are left as they are).
void LimitInCharacters(std::vector<DeclaredEdit>& edits);

// Focuses the first edit, in tab order, that is enabled and takes the focus; false when none.
bool FocusFirstDeclaredEdit(std::vector<DeclaredEdit>& edits);
// The required-value check in tab order; the first failing edit warns, takes the focus and stops it.
bool CheckDeclaredEdits(std::vector<DeclaredEdit>& edits);
// The filled edits' values under their column names; an empty edit gives no key.
TOvParameters ReadDeclaredEdits(const std::vector<DeclaredEdit>& edits);
void ClearDeclaredEdits(std::vector<DeclaredEdit>& edits);

// An add/edit dialog of the pattern drawn as a fixed form: its edits placed by the form, its OK
// and showing calling back the window (OkAction, ShowAction), and the window's work on its edits
// at hand. FillValueLists is run once, when the window initialises, after SetGlobalParamstr;
// with prefill the dictionary edits then fill themselves on entry.
class TPlacedDialog : public TMaintenanceDialog {
    Q_OBJECT
public:
    TPlacedDialog(const WindowDeclaration& declaration, const char* formName, bool prefill, QWidget* owner);

    void FillValueLists();
    bool FocusFirstEdit() { return FocusFirstDeclaredEdit(Edits()); }
    bool CheckEdits() { return CheckDeclaredEdits(Edits()); }
    TOvParameters ReadEdits() { return ReadDeclaredEdits(Edits()); }
    void ClearEdits() { ClearDeclaredEdits(Edits()); }

protected:
    void Place(const std::string& column, const QRect& where);

private:
    bool prefill_;
    bool prefilling_ = false;
};
