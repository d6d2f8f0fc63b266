#pragma once

#include <QWidget>

#include "client/forms/ovform.h"

class QCloseEvent;
class QPushButton;
class QShowEvent;
class QStatusBar;
class TOvEdit;
class TOvEmail;
class TOvMemo;
class TOvRegister;

// "我有问题": the operator writes a question and sends it by mail from the support address to the
// support address of this machine's settings, through the mail account of the product's settings.
// The desktop shows it modally (ShowModal) and frees it; a successful send closes it with mrOk.
// It reads the settings its opener hands over. Main thread only.
class Tfrm_Question : public TOvForm {
    Q_OBJECT
public:
    // The settings outlive the window.
    explicit Tfrm_Question(TOvRegister& settings, QWidget* owner = nullptr);

    TOvEdit* edt_subject = nullptr;
    TOvMemo* mmo_content = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* btn_Ok = nullptr;
    QPushButton* btn_Cancel = nullptr;
    TOvEmail* OvEmail1 = nullptr;

public slots:
    // Checks the texts, asks, connects, sends, and reports each outcome in one box.
    void btn_OkClick();
    void btn_CancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    // While the mail is on its way the window stays, so the answer has a window to come back to.
    void closeEvent(QCloseEvent* event) override;

private:
    void setStatus(const QString& text);
    void cleanUp();

    TOvRegister& settings_;
};
