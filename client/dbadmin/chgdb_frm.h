#pragma once

#include <string>
#include <vector>

#include "client/forms/ovform.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TOvParameters;
class TOvRegister;

// The upgrade dialog: moves the single-user database (SQLite, type "Access") into a new
// PostgreSQL database named after the product on this machine's PostgreSQL server, then points
// this machine's settings and the global bag at it. Accepted after a successful upgrade (the
// desktop then logs the operator in again); a failure leaves the settings as they were and the
// new database's tables empty. Main thread only.
class Tfrm_chgdb : public TOvDialog {
    Q_OBJECT
public:
    // The dialog uses the session's settings and global bag, which its opener hands over and
    // which outlive it.
    Tfrm_chgdb(TOvRegister& settings, TOvParameters& globals, QWidget* owner = nullptr);

    // Reads "DBType" and "product" from the global bag; status panel 0 shows the type; true.
    bool InitDialog() override;

    QPlainTextEdit* Lab_status = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_exit = nullptr;
    QProgressBar* pgs_record = nullptr;
    QProgressBar* pgs_table = nullptr;
    QStatusBar* StatusBar1 = nullptr;

public slots:
    void btn_okClick();
    // 取消, Escape and the window's close: while the copy runs they stop it (the copy rolls back,
    // the target's tables stay empty and the settings as they were); otherwise the dialog closes.
    void reject() override;

private:
    // True when the database was upgraded and the settings point at it.
    bool UpgradeDatabase();
    // True when a PostgreSQL server answers on this machine; otherwise says so.
    bool FindSqlDataFolder();
    // True when the string logs in; otherwise false without a message.
    // On success `server` is the server the login reached ("host:port").
    bool TestSqlLogin(const std::string& connStr, std::string& server);
    // True when the target database is ready for the copy; otherwise the error has been shown.
    bool RestoreTemplateDatabase(const std::string& connStr);
    bool CopyAccessTables(const std::string& source, const std::string& target);
    void setPanel(int index, const std::string& text);

    TOvRegister& settings_;
    TOvParameters& globals_;
    std::string dbType_;
    std::string product_;
    std::vector<QLabel*> panels_;
    bool copying_ = false;    // the copy runs: a reject asks it to stop
    bool stopAsked_ = false;  // the user asked the running copy to stop
};
