#include "client/windows/maintenance_dialog.h"

#include <QPushButton>
#include <QShowEvent>
#include <QString>

TMaintenanceDialog::TMaintenanceDialog(const WindowDeclaration& declaration, QWidget* owner) : QDialog(owner) {
    setObjectName(QString::fromStdString("frm_" + declaration.table + "_gaf"));
    setWindowTitle(QString::fromStdString(declaration.dialogCaption));
    edits_ = makeDeclaredEdits(this, declaration.edits);
    const int bottom = 14 + static_cast<int>(edits_.size()) * 32 + 8;
    ok_ = new QPushButton(QStringLiteral("确认"), this);
    ok_->setObjectName(QStringLiteral("btn_Ok"));
    ok_->setGeometry(110, bottom, 90, 28);
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("退出"), this);
    cancel_->setObjectName(QStringLiteral("btn_Cancel"));
    cancel_->setGeometry(220, bottom, 90, 28);
    cancel_->setAutoDefault(false);
    setFixedSize(346, bottom + 44);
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
    // The focus leaves the edit being typed in, so its text is committed before the action reads it.
    ok_->setFocus(Qt::OtherFocusReason);
    if (OkAction) OkAction();
}

void TMaintenanceDialog::btn_CancelClick() {
    cancel_->setFocus(Qt::OtherFocusReason);
    reject();
}
