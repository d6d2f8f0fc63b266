#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "client/windows/declared_edits.h"
#include "client/windows/window_declaration.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QPushButton;

// The add/edit dialog of a maintenance window (Tfrm_<table>_gaf): one edit per declared column,
// btn_Ok "确认" and btn_Cancel "退出" (Esc). Created once by its window and reused for every add
// and edit; the window sets OkAction (its InsertRecord or UpdateRecord) and ShowAction (its
// SetFocusToFirstEdit) before each ShowModal. Main thread only; owned by the window.
class TMaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    TMaintenanceDialog(const WindowDeclaration& declaration, QWidget* owner);

    void SetGlobalParamstr(const orvex::Variant& value) { globalParams_.SetData(value); }
    void SetCallParamstr(const orvex::Variant& value) { callParams_.SetData(value); }
    orvex::Variant GetGlobalParamstr() const { return globalParams_.GetData(); }
    const TOvParameters& CallParams() const { return callParams_; }
    // Creates the client objects the dialog needs itself; none here.
    virtual void InitObjects() {}
    // Runs ShowAction when shown; OK runs OkAction and leaves closing to it.
    int ShowModal() { return exec(); }

    std::vector<DeclaredEdit>& Edits() { return edits_; }
    DeclaredEdit* Edit(const std::string& column);
    // The work on the edits, in tab order, whichever window drives the dialog.
    bool FocusFirstEdit() { return FocusFirstDeclaredEdit(edits_); }
    bool CheckEdits() { return CheckDeclaredEdits(edits_); }
    TOvParameters ReadEdits() const { return ReadDeclaredEdits(edits_); }
    void ClearEdits() { ClearDeclaredEdits(edits_); }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    std::function<void()> OkAction;
    std::function<void()> ShowAction;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btn_OkClick();
    void btn_CancelClick();

    TOvParameters globalParams_;
    TOvParameters callParams_;
    std::vector<DeclaredEdit> edits_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
