#pragma once

#include <vector>

#include <QRect>

#include "client/windows/declared_edits.h"
#include "client/windows/maintenance_dialog.h"

class QDialog;
class QPushButton;
class QWidget;

// Dialogs whose form is drawn rather than stacked: the pattern's edits placed where the form
// wants them. The work a window does on the edits (focus, the required-value check, reading and
// clearing) is the pattern dialog's own. Main thread only.

// Moves each edit whose declaration gives a place there, its label beside it; the others stay
// where their dialog stacked them.
void PlaceDeclaredEdits(std::vector<DeclaredEdit>& edits);

// The form of a fixed dialog: single fixed border, system menu only, the given client size.
void FixDialogForm(QDialog* dialog, int width, int height);

// Puts the OK and cancel buttons at the given places.
void PlaceDialogButtons(QPushButton* ok, QPushButton* cancel, const QRect& okAt, const QRect& cancelAt);

// Forms that measure their fields in characters rather than GBK bytes: each text edit takes as many
// characters as its declared length, whatever their kind (lists and dates are left as they are).
void LimitInCharacters(std::vector<DeclaredEdit>& edits);

// An add/edit dialog of the pattern drawn as a fixed form: its edits where their declarations place them, its OK
// and showing calling back the window (OkAction, ShowAction). FillValueLists is run once, when the window initialises, after SetGlobalParamstr;
// with prefill the dictionary edits then fill themselves on entry.
class TPlacedDialog : public TMaintenanceDialog {
    Q_OBJECT
public:
    TPlacedDialog(const WindowDeclaration& declaration, const char* formName, bool prefill, QWidget* owner);

    void FillValueLists();

private:
    bool prefill_;
    bool prefilling_ = false;
};
