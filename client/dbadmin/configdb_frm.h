#pragma once

#include <string>

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks, for the upgrade dialog, how to log in to this machine's PostgreSQL server, and builds
// the connection string (our provider with the login's fields; no server, no database: the
// caller adds the database). Accepted when the string is built. Main thread only.
class Tfrm_ConfigDB : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_ConfigDB(QWidget* owner = nullptr);

    // The string built by OK; empty before.
    const std::string& ConnStr() const { return connStr_; }

    QGroupBox* grp_login = nullptr;
    QRadioButton* rb_nt = nullptr;
    QRadioButton* rb_default = nullptr;
    QLineEdit* edt_name = nullptr;
    QLineEdit* edt_key = nullptr;
    QLabel* lab_status = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_exit = nullptr;

public slots:
    void btn_OKClick();
    void rb_ntClick();
    void rb_defaultClick();

private:
    // The name and password edits are open exactly when the typed login is chosen.
    void ClickCheckBox();

    std::string connStr_;
};

// The connection string for the choice: integrated security (this machine's server through its
// local socket as the current system user), or the typed user and password.
std::string ConfigDBConnectionString(bool integrated, const std::string& user, const std::string& password);
