#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// The mail server's credentials prompt ("电子邮件"): shows the server and asks for the user name
// and the password. The caller presets the host and the user name, runs it with exec() and, when
// it was accepted, reads the two edits. Main thread only.
class TfrmInputUserInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputUserInfo(QWidget* owner = nullptr);

    void SetHost(const std::string& host);
    void SetUserName(const std::string& userName);
    std::string UserName() const;
    std::string Password() const;

    QLabel* lbl_host = nullptr;
    QLineEdit* edtusername = nullptr;
    QLineEdit* edtpassword = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btncancel = nullptr;

protected:
    // With the user name already there, the password is what is left to type.
    void showEvent(QShowEvent* event) override;
};
