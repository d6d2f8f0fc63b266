#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "setup/install_run.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The setup program's host window: its close box asks as 退出 does, four pages (welcome, agreement, notes with the
// edition and part, begin with the target folder) on one stack. ReadPackage checks the package
// before anything is shown. Main thread only.
class Tfrm_SetUp : public QWidget {
public:
    Tfrm_SetUp(orvex::setup::SetupEnvironment env, QString pageFolder, QWidget* parent = nullptr);

    // Reads the package's Install.txt; false after showing its message (or a declined reinstall).
    bool ReadPackage();
    void showPage(int index);  // 0 welcome, 1 agreement, 2 notes, 3 begin
    int currentPage() const;
    QString edition() const { return edition_; }
    QString targetFolder() const { return targetFolder_; }

    // The begin page's 安装: the question, PrepareRun, the installation run; true when it ended
    // with the thanks text. Afterwards the page offers only 完成.
    bool btn_SetupClick();
    // The super user's first password that the run showed on the begin page ("" when the run
    // created no database).
    QString shownPassword() const;
    // Hides 安装, <上一步 and 退出, disables 完成 and 浏览.., creates the target folder.
    void PrepareRun();
    // 浏览..: the folder dialog; a chosen folder + the product's name becomes the target folder,
    // but the folder the product is installed in, or a folder inside it, means that installation.
    void Browse();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr int kNarrowest = 560;  // the width the window opens with and keeps at least
    void keepContentsWhole();
    QWidget* makeWelcome();
    QWidget* makeAgreement();
    QWidget* makeUseInfo();
    QWidget* makeBeginSetup();
    QWidget* buttons(QWidget* page, bool back, bool next, QPushButton** nextButton);
    void reloadTexts(int index);
    QString proposedFolder() const;
    QStringList installedFolders() const;  // for the part chosen first; none on a first installation
    QString installedFolder() const;
    void showTargetFolder(const QString& folder);

    orvex::setup::SetupEnvironment env_;
    QString pageFolder_;
    orvex::setup::PackageInfo info_;
    bool reinstall_ = false;
    bool running_ = false;  // the installation run is going: the close box waits
    QString edition_;
    QString targetFolder_;
    QStackedWidget* pages_;
    QPlainTextEdit *title_ = nullptr, *welcome_ = nullptr, *agreement_ = nullptr, *useinfo_ = nullptr;
    QPushButton* agreementNext_ = nullptr;
    QPushButton* useinfoNext_ = nullptr;
    QRadioButton *single_ = nullptr, *net_ = nullptr, *client_ = nullptr, *server_ = nullptr;
    QWidget* partGroup_ = nullptr;
    QLineEdit* path_ = nullptr;  // the target folder, read-only
    QLabel* otherFolder_ = nullptr;  // what a reinstall into another folder leaves behind
    QLabel* status_ = nullptr;
    QLabel* inUse_ = nullptr;  // after a run that stopped: what stays in use
    QProgressBar* bar_ = nullptr;
    QWidget* passwordBox_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton *install_ = nullptr, *finish_ = nullptr, *browse_ = nullptr, *back_ = nullptr, *exit_ = nullptr;
};
