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

// The backup and restore dialog of the system database, for the super user on the server
// machine. The database type comes from this machine's settings ("Access": the SQLite file named
// by the global bag's "DBconnStr"; "SQL": the PostgreSQL database of the settings' connection
// string). Backup leaves the dialog open; a successful restore accepts it, after which the desktop
// logs the operator in again. Esc, 退出 and the close box reject it. Main thread only.
class Tfrm_dbsafe : public TOvDialog {
    Q_OBJECT
public:
    // The dialog uses the session's settings and global bag, which its opener hands over and
    // which outlive it.
    Tfrm_dbsafe(TOvRegister& settings, TOvParameters& globals, QWidget* owner = nullptr);

    // Status panel 0 shows the current database type; true.
    bool InitDialog() override;
    // The file of an SQLite database: the last "Data Source=" field of the global "DBconnStr",
    // from its 13th character on; "" without one.
    std::string GetAccessDataFile() const;

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btn_Backup = nullptr;
    QPushButton* btn_Restore = nullptr;
    QPushButton* btn_exit = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

public slots:
    void btn_BackupClick();
    void btn_RestoreClick();

private:
    void BackupDatabase(const std::string& dbType);
    // True when the database was restored.
    bool RestoreDatabase(const std::string& dbType, const std::string& file);
    void setPanel(int index, const std::string& text);
    // Moves the bar and lets the message loop run.
    void showProgress(long long done, long long total);
    // The data file of the SQLite database, or "" after telling that it is missing.
    std::string existingAccessDataFile();

    TOvRegister& settings_;
    TOvParameters& globals_;
    std::vector<QLabel*> panels_;
};
