/*
 * Lays out dialogs drawn as fixed forms. Declared edits are moved to their places along with their
 * labels, the dialog gets a fixed size and fixed-border window flags, and the OK and cancel
 * buttons go where the caller says. LimitInCharacters puts the length limit of text edits on the
 * line edit itself, while number edits keep their own digit limit. TPlacedDialog places its edits
 * while it is being built. FillValueLists prepares the dictionary edits on every call but connects
 * the fill-on-entry at most once.
 */
#include "client/windows/placed_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovcustomwincontrol.h"
#include "client/windows/edit_preparation.h"

using orvex::Variant;

void PlaceDeclaredEdits(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) {
        const EditPlace& where = edit.declaration().place;
        // A zero or negative width means no declared place, so the edit stays where its dialog
        // stacked it.
        if (where.width <= 0) continue;
        edit.control()->setGeometry(where.left, where.top, where.width, where.height);
        // The label is placed only after the move, so that it follows the edit's new geometry.
        if (auto* field = qobject_cast<TOvCustomEdit*>(edit.control())) field->PlaceLabel();
        else if (auto* combo = qobject_cast<TOvCustomEComboBox*>(edit.control())) combo->PlaceLabel();
    }
}

void FixDialogForm(QDialog* dialog, int width, int height) {
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
}

void PlaceDialogButtons(QPushButton* ok, QPushButton* cancel, const QRect& okAt, const QRect& cancelAt) {
    ok->setGeometry(okAt);
    cancel->setGeometry(cancelAt);
}

void LimitInCharacters(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) {
        auto* field = qobject_cast<TOvCustomControl*>(edit.control());
        if (!field || edit.declaration().maxLength <= 0 || edit.declaration().kind == EditKind::Date) continue;
        // A number's entry counts its limit in digits itself.
        if (edit.declaration().kind == EditKind::Integer || edit.declaration().kind == EditKind::Money) {
            field->SetMaxLength(edit.declaration().maxLength);
            continue;
        }
        field->SetMaxLength(0);
        static_cast<QLineEdit*>(field)->setMaxLength(edit.declaration().maxLength);
    }
}

TPlacedDialog::TPlacedDialog(const WindowDeclaration& declaration, const char* formName, bool prefill, QWidget* owner)
    : TMaintenanceDialog(declaration, owner), prefill_(prefill) {
    setObjectName(QLatin1String(formName));
    PlaceDeclaredEdits(Edits());
}

void TPlacedDialog::FillValueLists() {
    PrepareDictionaryEdits(Edits(), GetGlobalParamstr());
    // prefilling_ stops the entry hook from being connected a second time if FillValueLists runs
    // again; the lambda reads the global parameter string at each entry, not now.
    if (prefill_ && !prefilling_) {
        prefilling_ = true;
        PrefillDictionaryEditsOnEntry(this, Edits(), [this] { return GetGlobalParamstr(); });
    }
}
