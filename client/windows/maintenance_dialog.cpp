#include "client/windows/maintenance_dialog.h"

#include <tuple>

#include <QPushButton>
#include <QShowEvent>
#include <QString>

TMaintenanceDialog::TMaintenanceDialog(const WindowDeclaration& declaration, QWidget* owner) : QDialog(owner) {
    setObjectName(QString::fromStdString("frm_" + declaration.table + "_gaf"));
    setWindowTitle(QString::fromStdString(declaration.dialogCaption));
    edits_ = makeDeclaredEdits(this, declaration.edits);
    std::tie(ok_, cancel_) = makeDialogButtons(this, static_cast<int>(edits_.size()), QStringLiteral("确认"), "btn_Ok", QStringLiteral("退出"), "btn_Cancel");
    connect(ok_, &QPushButton::clicked, this, &TMaintenanceDialog::btn_OkClick);
    connect(cancel_, &QPushButton::clicked, this, &TMaintenanceDialog::btn_CancelClick);
}

DeclaredEdit* TMaintenanceDialog::Edit(const std::string& column) {
    for (auto& edit : edits_)
        if (edit.declaration().column == column) return &edit;
    return nullptr;
}

void TMaintenanceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (ShowAction) ShowAction();
}

void TMaintenanceDialog::btn_OkClick() {
    // A closed list refuses a text outside it at every 确认, as at every attempt to leave it, and
    // the dialog stays open with the text; a click that took the focus has been refused already.
    for (DeclaredEdit& edit : edits_)
        if (!edit.checkInList()) return;
    // The focus leaves the edit being typed in, so its text is committed before the action reads it.
    ok_->setFocus(Qt::OtherFocusReason);
    if (OkAction) OkAction();
}

void TMaintenanceDialog::btn_CancelClick() {
    cancel_->setFocus(Qt::OtherFocusReason);
    reject();
}
