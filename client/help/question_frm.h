#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "client/forms/ovform.h"

class QCloseEvent;
class QPushButton;
class QShowEvent;
class QStatusBar;
class TOvEdit;
class TOvEmail;
class TOvMemo;
class TOvParameters;
class TOvRegister;

// "我有问题": the operator writes a question and sends it by mail from the support address to the
// support address of this machine's settings, through the mail account of the product's settings;
// the mail says who asks, from which workstation and edition, and carries a Message-ID. The
// desktop shows it modally (ShowModal) and frees it; a successful send closes it with mrOk. Each
// call to the mail server is bounded, and 退出 (Esc, the close box) ends a running one and the
// window. A failure is told with the server's answer and what to change. It reads the settings
// and the session's global bag its opener hands over. Main thread only.
class Tfrm_Question : public TOvForm {
    Q_OBJECT
public:
    // The settings and the bag outlive the window.
    Tfrm_Question(TOvRegister& settings, TOvParameters& globals, QWidget* owner = nullptr);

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
    // The question as the mail carries it: the lines typed, then who asks, where and on which
    // edition.
    std::vector<std::string> bodyLines() const;
    // 退出 while a mail call runs: the call is ended, and the window closes once it has returned.
    void leaveWhenDone();

    TOvRegister& settings_;
    TOvParameters& globals_;
    bool leaving_ = false;
};
