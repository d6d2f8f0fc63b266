#pragma once

#include <string>

#include <QDialog>

#include "shared/ovparameters.h"

class QKeyEvent;
class QPushButton;
class Tcio_sm_opr;
class TOvDeskTop;
class TOvEdit;

// The password dialog: the signed-in operator types the old password and the new one twice, and
// the server changes it. It works through the session its opener hands over: its scrambler, its
// global bag and its Tcio_sm_opr, which the dialog uses but does not own. The caller runs it with
// exec() and, when it was accepted, takes NewPassword(). Main thread only.
class Tchgpw_frm : public QDialog {
    Q_OBJECT
public:
    // The session outlives the dialog.
    explicit Tchgpw_frm(TOvDeskTop& session, QWidget* owner = nullptr);

    // The new password in scrambled form after a successful change; empty before.
    const std::string& NewPassword() const { return newPassword_; }

    TOvEdit* edt_oldps = nullptr;
    TOvEdit* edt_newps = nullptr;
    TOvEdit* edt_Renewps = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_cancel = nullptr;

public slots:
    // Sends the change when both new passwords agree; accepts the dialog when the server took it,
    // stays open when it refused (the refusal has been shown) or the call failed (reported).
    void btn_okClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changePassword();

    TOvDeskTop& session_;
    TOvParameters bag_;
    Tcio_sm_opr* opr_ = nullptr;
    std::string newPassword_;
};
