#include "client/windows/placed_dialog.h"

#include <utility>

#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "client/calls/ufo_datadic.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovcustomwincontrol.h"
#include "client/windows/edit_preparation.h"

using orvex::Variant;

namespace {

// Watches the dictionary edits of a dialog: entering one empty offers the dictionary's last value.
class DictionaryPrefill : public QObject {
public:
    DictionaryPrefill(QObject* owner, std::vector<DeclaredEdit> edits, std::function<Variant()> global)
        : QObject(owner), edits_(std::move(edits)), global_(std::move(global)) {
        for (auto& edit : edits_) edit.control()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            for (auto& edit : edits_) {
                if (edit.control() != watched || !edit.value().isEmpty()) continue;
                Variant last;
                GetLastDataDicValue(global_(), edit.declaration().dictionary, last);
                if (!last.isEmpty()) edit.setValue(last);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<DeclaredEdit> edits_;
    std::function<Variant()> global_;
};

}  // namespace

void PlaceDeclaredEdit(DeclaredEdit& edit, const QRect& where) {
    edit.control()->setGeometry(where);
    if (auto* field = qobject_cast<TOvCustomEdit*>(edit.control())) field->PlaceLabel();
    else if (auto* combo = qobject_cast<TOvCustomEComboBox*>(edit.control())) combo->PlaceLabel();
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

void PrepareDictionaryEdits(std::vector<DeclaredEdit>& edits, const Variant& GlobalParamstr) {
    const TOvParameters none;
    for (auto& edit : edits)
        if (edit.declaration().kind == EditKind::Memory) PrepareDeclaredEdit(edit, GlobalParamstr, none);
}

void PrefillDictionaryEditsOnEntry(QObject* owner, const std::vector<DeclaredEdit>& edits,
                                   std::function<Variant()> global) {
    std::vector<DeclaredEdit> dictionaries;
    for (const auto& edit : edits)
        if (edit.declaration().kind == EditKind::Memory) dictionaries.push_back(edit);
    new DictionaryPrefill(owner, std::move(dictionaries), std::move(global));
}

void LimitInCharacters(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) {
        auto* field = qobject_cast<TOvCustomControl*>(edit.control());
        if (!field || edit.declaration().maxLength <= 0 || edit.declaration().kind == EditKind::Date) continue;
        field->SetMaxLength(0);
        static_cast<QLineEdit*>(field)->setMaxLength(edit.declaration().maxLength);
    }
}

bool FocusFirstDeclaredEdit(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) {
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
        if (!value.isEmpty()) values.SetParam(edit.declaration().column, value);
    }
    return values;
}

void ClearDeclaredEdits(std::vector<DeclaredEdit>& edits) {
    for (auto& edit : edits) edit.clear();
}

TPlacedDialog::TPlacedDialog(const WindowDeclaration& declaration, const char* formName, bool prefill, QWidget* owner)
    : TMaintenanceDialog(declaration, owner), prefill_(prefill) {
    setObjectName(QLatin1String(formName));
}

void TPlacedDialog::FillValueLists() {
    PrepareDictionaryEdits(Edits(), GetGlobalParamstr());
    if (prefill_ && !prefilling_) {
        prefilling_ = true;
        PrefillDictionaryEditsOnEntry(this, Edits(), [this] { return GetGlobalParamstr(); });
    }
}

void TPlacedDialog::Place(const std::string& column, const QRect& where) {
    if (DeclaredEdit* edit = Edit(column)) PlaceDeclaredEdit(*edit, where);
}
