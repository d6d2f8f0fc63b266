#include "setup/frm_setup.h"

#include <algorithm>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"
#include "platform/registry.h"
#include "setup/unattended.h"
#include "tests/setup/unwritable_folder.h"

namespace {

void writePackage(const QString& folder, const std::string& editions) {
    std::ofstream((folder + "Install.txt").toStdString(), std::ios::binary)
        << orvex::codepage::utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\" ?><P><ProductEnName>OrvexT</ProductEnName>"
                                      "<ProductCHName>档案</ProductCHName><ProductVersion>1</ProductVersion>" + editions + "</P>");
}

QRadioButton* radio(QWidget& w, const QString& text) {
    for (auto* r : w.findChildren<QRadioButton*>()) if (r->text() == text) return r;
    return nullptr;
}

TEST(SetupWizardTest, EditionChoiceFollowsThePackage) {
    QTemporaryDir dir;
    qputenv("ORVEX_REGISTRY", (dir.path() + "/registry").toUtf8());
    auto ui = std::make_shared<orvex::ui::RecordingUiService>();
    orvex::ui::installUiService(ui);
    const QString folder = dir.path() + "/";
    orvex::setup::SetupEnvironment env;
    env.programsBase = dir.path() + "/opt";

    writePackage(folder, "<Net/>");
    Tfrm_SetUp onlyNet(env, folder);
    ASSERT_TRUE(onlyNet.ReadPackage());
    EXPECT_EQ(onlyNet.windowTitle(), "档案安装程序");
    EXPECT_FALSE(radio(onlyNet, "网络版")->isChecked());
    EXPECT_TRUE(onlyNet.edition().isEmpty());
    // Going on waits for the edition: 下一步> is enabled by the click, with a part (客户端) chosen.
    auto* next = onlyNet.findChild<QWidget*>("frm_useinfo")->findChild<QPushButton*>("btn_next");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isEnabled());
    radio(onlyNet, "网络版")->click();
    EXPECT_EQ(onlyNet.edition(), "Net");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(radio(onlyNet, "客户端")->isChecked());

    writePackage(folder, "<Single/><Net/>");
    Tfrm_SetUp both(env, folder);
    ASSERT_TRUE(both.ReadPackage());
    EXPECT_EQ(both.edition(), "Single");
    EXPECT_TRUE(both.findChild<QWidget*>("frm_useinfo")->findChild<QPushButton*>("btn_next")->isEnabled());
    both.showPage(3);
    EXPECT_EQ(both.targetFolder(), dir.path() + "/opt/档案/");

    writePackage(folder, "");
    std::ofstream((folder + "Install.txt").toStdString()) << "<P><ProductCHName>x</ProductCHName></P>";
    Tfrm_SetUp broken(env, folder);
    EXPECT_FALSE(broken.ReadPackage());
    ASSERT_FALSE(ui->shown().empty());
    EXPECT_EQ(ui->shown().back().text, "安装包配置文件有错,缺少版本(ProductVersion)描述");
}

// A package whose Single edition copies one file, allowed on the test's system name; the
// command, when given, runs for that file.
void writeRunnablePackage(const QString& folder, const std::string& command = "") {
    QDir().mkpath(folder + "files");
    std::ofstream((folder + "files/readme.txt").toStdString()) << "hello";
    std::ofstream((folder + "Install.txt").toStdString(), std::ios::binary) << orvex::codepage::utf8ToGbk(
        "<?xml version=\"1.0\" encoding=\"GB2312\" ?><P><ProductEnName>OrvexT</ProductEnName>"
        "<ProductCHName>档案</ProductCHName><ProductVersion>1</ProductVersion><Single><Console>"
        "<OSSetting><A>Test OS</A></OSSetting><Dirs><D><SourceFileDir>files\\</SourceFileDir>"
        "<TargetFileDir>[$InstallPath]doc\\</TargetFileDir><UninstallType>File</UninstallType>" +
        (command.empty() ? "" : "<InstallCommand><C>" + command + "</C></InstallCommand>") +
        "</D></Dirs></Console></Single></P>");
}

QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }

// The settings and the machine of a test: the registry in its folder, the package in package/,
// programs proposed under opt/, the system named osName.
orvex::setup::SetupEnvironment testMachine(const QTemporaryDir& dir, const QString& osName) {
    qputenv("ORVEX_REGISTRY", (dir.path() + "/registry").toUtf8());
    orvex::setup::SetupEnvironment env;
    env.programFolder = dir.path() + "/package/";
    env.programsBase = dir.path() + "/opt";
    env.osName = osName;
    return env;
}

// A wizard over a runnable package on a test machine, shown at the page that chooses the folder
// and runs the installation; its questions are answered by `ui`. The package's command, when
// given, runs as the installation's step.
class WizardAtTheRunPage {
public:
    explicit WizardAtTheRunPage(const QString& osName = "Test OS", const std::string& command = "",
                                std::shared_ptr<orvex::ui::UiService> service = nullptr)
        : env(testMachine(dir, osName)) {
        orvex::ui::installUiService(service ? std::move(service) : ui);
        writeRunnablePackage(env.programFolder, command);
        wizard = std::make_unique<Tfrm_SetUp>(env, env.programFolder);
        read = wizard->ReadPackage();
        wizard->show();
        wizard->showPage(3);
    }

    QTemporaryDir dir;
    orvex::setup::SetupEnvironment env;
    std::shared_ptr<orvex::ui::RecordingUiService> ui = std::make_shared<orvex::ui::RecordingUiService>();
    std::unique_ptr<Tfrm_SetUp> wizard;
    bool read = false;  // whether the package was read
};

TEST(SetupWizardTest, TheBeginPageBrowsesAsksThenInstallsAndOffersOnlyFinish) {
    WizardAtTheRunPage at;
    ASSERT_TRUE(at.read);
    Tfrm_SetUp& wizard = *at.wizard;
    const QTemporaryDir& dir = at.dir;
    const auto& ui = at.ui;
    const QString proposed = dir.path() + "/opt/档案/";
    EXPECT_EQ(wizard.findChild<QLineEdit*>("lab_path")->text(), proposed);

    // Browsing appends the product's name to the chosen folder, also to the proposed one itself.
    ui->answerText((dir.path() + "/chosen").toStdString());
    button(wizard, "btn_browse")->click();
    ASSERT_FALSE(ui->shown().empty());
    EXPECT_EQ(ui->shown().back().request, orvex::ui::RecordingUiService::Request::Folder);
    EXPECT_EQ(ui->shown().back().caption, "请选择安装目录:");
    EXPECT_EQ(wizard.targetFolder(), dir.path() + "/chosen/档案/");
    ui->answerText(proposed.toStdString());
    button(wizard, "btn_browse")->click();
    EXPECT_EQ(wizard.targetFolder(), proposed + "档案/");
    // Back and forward again: the proposed folder again.
    wizard.showPage(2);
    wizard.showPage(3);
    EXPECT_EQ(wizard.targetFolder(), proposed);

    // 安装 asks first; Cancel leaves the page as it was.
    ui->clear();
    ui->answer(orvex::ui::IDCANCEL);
    EXPECT_FALSE(wizard.btn_SetupClick());
    ASSERT_EQ(ui->shown().size(), 1u);
    EXPECT_EQ(ui->shown()[0].text, "为了能顺利的安装本系统,建议您关闭所有正在运行的程序.现在就开始安装吗?");
    EXPECT_EQ(ui->shown()[0].caption, "澄岳软件");
    EXPECT_FALSE(button(wizard, "btn_Setup")->isHidden());
    EXPECT_FALSE(button(wizard, "btn_finish")->isEnabled());
    EXPECT_FALSE(QFile::exists(proposed));

    ui->answer(orvex::ui::IDOK);
    EXPECT_TRUE(wizard.btn_SetupClick());
    EXPECT_TRUE(QFile::exists(proposed + "doc/readme.txt"));
    EXPECT_TRUE(QFile::exists(proposed + "Uninstall.txt"));
    auto* page = wizard.findChild<QWidget*>("frm_BeginSetup");
    for (const char* hidden : {"btn_Setup", "btn_back", "btn_exit"}) EXPECT_TRUE(button(*page, hidden)->isHidden()) << hidden;
    EXPECT_TRUE(button(*page, "btn_finish")->isEnabled());
    EXPECT_FALSE(button(*page, "btn_browse")->isEnabled());
    auto* status = wizard.findChild<QLabel*>("lab_status");
    EXPECT_EQ(status->text(), orvex::setup::kThanksText);
    EXPECT_EQ(status->font().pointSize(), 7);
    // A finished installation leaves the bar full.
    auto* bar = wizard.findChild<QProgressBar*>("ProgressBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->value(), bar->minimum());
    EXPECT_TRUE(wizard.shownPassword().isEmpty()) << "the run created no database";
    EXPECT_TRUE(wizard.findChild<QWidget*>("grp_password")->isHidden());
    button(*page, "btn_finish")->click();
    EXPECT_FALSE(wizard.isVisible());
}

TEST(SetupWizardTest, TheNewDatabasesPasswordIsShownOnceOnTheBeginPageToBeCopied) {
    // The script's database step prints the password as orvex-initdb does.
    WizardAtTheRunPage at("Test OS", "sh -c \"echo 'orvex-initdb: 超级用户是 admin, 初始密码: Pw4Once9xYz'\"");
    ASSERT_TRUE(at.read);
    Tfrm_SetUp& wizard = *at.wizard;
    const auto& ui = at.ui;
    auto* box = wizard.findChild<QWidget*>("grp_password");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isHidden()) << "nothing to show before the run";
    ui->answer(orvex::ui::IDOK);
    testing::internal::CaptureStdout();
    const bool finished = wizard.btn_SetupClick();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(finished);
    EXPECT_EQ(printed.find("Pw4Once9xYz"), std::string::npos) << "the page only, never a log: " << printed;
    EXPECT_EQ(wizard.shownPassword(), "Pw4Once9xYz");
    EXPECT_TRUE(box->isVisible());
    auto* edit = wizard.findChild<QLineEdit*>("edt_password");
    EXPECT_EQ(edit->text(), "Pw4Once9xYz");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->selectedText(), "Pw4Once9xYz") << "selected, ready to be copied";
    const QString note = wizard.findChild<QLabel*>("lab_password_note")->text();
    EXPECT_TRUE(note.contains("admin") && note.contains("只显示这一次") && note.contains("记下")) << note.toStdString();
    EXPECT_EQ(wizard.findChild<QLabel*>("lab_status")->text(), orvex::setup::kThanksText);
}

// A file the run could not put in place: the page asks, and its last word is that the
// installation is incomplete and what to do, with an empty bar and only 完成.
TEST(SetupWizardTest, AFileThatCouldNotBePutInPlaceEndsThePageIncomplete) {
    struct Case {
        const char* what;
        bool folderInPlace;  // else: the target folder cannot be written
        int answer;  // to the copy's question
        unsigned buttons;
    } cases[] = {
        {"a folder in the file's place, cancelled", true, orvex::ui::IDCANCEL, orvex::ui::MB_RETRYCANCEL},
        {"a folder nobody may write, the file left out", false, orvex::ui::IDIGNORE, orvex::ui::MB_ABORTRETRYIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardAtTheRunPage at;
        ASSERT_TRUE(at.read);
        Tfrm_SetUp& wizard = *at.wizard;
        const QString folder = wizard.targetFolder() + "doc";
        QDir().mkpath(c.folderInPlace ? folder + "/readme.txt" : folder);
        std::unique_ptr<UnwritableFolder> unwritable;
        if (!c.folderInPlace) {
            unwritable = std::make_unique<UnwritableFolder>(folder.toStdString());
            if (!unwritable->usable()) GTEST_SKIP() << unwritable->why();
        }
        at.ui->answer(orvex::ui::IDOK);
        at.ui->answer(c.answer);
        EXPECT_FALSE(wizard.btn_SetupClick());
        ASSERT_EQ(at.ui->shown().size(), 2u);
        EXPECT_EQ(at.ui->shown()[1].text, "拷贝文件readme.txt失败");
        EXPECT_EQ(at.ui->shown()[1].flags & orvex::ui::MB_BUTTONMASK, c.buttons);
        EXPECT_EQ(wizard.findChild<QLabel*>("lab_status")->text(),
                  "安装未完成: 文件" + folder + "/readme.txt没有放到位。请确认安装目录可以写入, 移开占着文件位置的同名文件夹, "
                  "关闭正在使用这些文件的程序, 然后重新运行安装程序完成安装。");
        auto* bar = wizard.findChild<QProgressBar*>("ProgressBar");
        EXPECT_EQ(bar->value(), bar->minimum());
        EXPECT_TRUE(button(wizard, "btn_finish")->isEnabled());
        EXPECT_TRUE(button(wizard, "btn_Setup")->isHidden());
        EXPECT_FALSE(QFileInfo(folder + "/readme.txt").isFile());
    }
}

// A package with only the network edition: reaching the last page without choosing installs
// nothing, and the page says so instead of thanking.
TEST(SetupWizardTest, ARunWithoutAnEditionIsNotFinished) {
    QTemporaryDir dir;
    const orvex::setup::SetupEnvironment env = testMachine(dir, "Test OS");
    auto ui = std::make_shared<orvex::ui::RecordingUiService>();
    orvex::ui::installUiService(ui);
    writeRunnablePackage(env.programFolder);
    writePackage(env.programFolder, "<Net><DeskTop><OSSetting><A>Test OS</A></OSSetting><Dirs><D><SourceFileDir>files\\"
                                    "</SourceFileDir><TargetFileDir>[$InstallPath]doc\\</TargetFileDir></D></Dirs></DeskTop></Net>");
    Tfrm_SetUp wizard(env, env.programFolder);
    ASSERT_TRUE(wizard.ReadPackage());
    wizard.show();
    wizard.showPage(3);
    ui->answer(orvex::ui::IDOK);
    EXPECT_FALSE(wizard.btn_SetupClick());
    EXPECT_FALSE(QFile::exists(wizard.targetFolder() + "doc"));
    EXPECT_EQ(wizard.findChild<QLabel*>("lab_status")->text(),
              "安装未完成: 没有选择要安装的版本, 什么也没有安装。请选择一个版本, 然后重新运行安装程序完成安装。");
    auto* bar = wizard.findChild<QProgressBar*>("ProgressBar");
    EXPECT_EQ(bar->value(), bar->minimum());
}

// Installing again: the page proposes the folder the product is installed in, for the part
// chosen, and 浏览.. opens at the nearest folder that exists.
TEST(SetupWizardTest, ASecondInstallationProposesTheInstalledFolder) {
    QTemporaryDir dir;
    const orvex::setup::SetupEnvironment env = testMachine(dir, "Test OS");
    struct FolderRecorder : orvex::ui::RecordingUiService {
        bool folderDialog(const orvex::ui::FileDialogRequest& request, std::string& folder) override {
            initialDir = request.initialDir;
            return RecordingUiService::folderDialog(request, folder);
        }
        std::string initialDir;
    };
    auto ui = std::make_shared<FolderRecorder>();
    orvex::ui::installUiService(ui);
    QDir().mkpath(env.programFolder);
    writePackage(env.programFolder, "<Single/><Net/>");
    // The first installation: the default folder, and the dialog at its nearest existing folder.
    {
        Tfrm_SetUp first(env, env.programFolder);
        ASSERT_TRUE(first.ReadPackage());
        first.showPage(3);
        EXPECT_EQ(first.targetFolder(), dir.path() + "/opt/档案/");
        button(first, "btn_browse")->click();
        EXPECT_EQ(ui->initialDir, dir.path().toStdString()) << "not the program's current folder";
    }
    const QString server = dir.path() + "/where/server/", client = dir.path() + "/where/client/";
    QDir().mkpath(server);
    {
        orvex::Registry reg(orvex::RegistryRoot::CurrentUser);
        reg.openKey("Software\\Orvex Information Technology\\OrvexT\\Console", true);
        reg.writeString("InstallPath", server.toStdString());
        reg.openKey("Software\\Orvex Information Technology\\OrvexT\\Desktop", true);
        reg.writeString("InstallPath", client.toStdString());
    }
    ui->answer(orvex::ui::IDOK);  // the reinstall question
    Tfrm_SetUp again(env, env.programFolder);
    ASSERT_TRUE(again.ReadPackage());
    again.showPage(3);
    EXPECT_EQ(again.targetFolder(), server) << "the single-user edition's folder";
    EXPECT_EQ(again.findChild<QLineEdit*>("lab_path")->text(), server);
    button(again, "btn_browse")->click();
    EXPECT_EQ(ui->initialDir, QDir::cleanPath(server).toStdString());
    radio(again, "网络版")->click();
    radio(again, "客户端")->click();
    again.showPage(3);
    EXPECT_EQ(again.targetFolder(), client) << "the client part's folder";
}

// The product's package as it is built, installed through the wizard's pages into folders of the
// test (the machine named as the script allows, menu and desktop entries in the test's folder).
// The folder dialog of 浏览.. answers with the folder it opened at, as 选择 clicked at once does,
// unless the test gives it another answer.
class WizardOverThePackage {
public:
    struct FirstAnswer : orvex::ui::RecordingUiService {
        bool folderDialog(const orvex::ui::FileDialogRequest& request, std::string& folder) override {
            if (RecordingUiService::folderDialog(request, folder)) return true;
            folder = request.initialDir;
            return true;
        }
    };
    WizardOverThePackage() : env(testMachine(dir, "Debian GNU/Linux 12 (bookworm)")) {
        env.programFolder = QFileInfo(ORVEX_SETUP_PROGRAM).path() + "/";
        env.startMenuFolder = dir.path() + "/menu";
        env.desktopFolder = dir.path() + "/desktop";
        orvex::ui::installUiService(ui);
    }
    // A wizard at the begin page, the reinstall question answered OK.
    std::unique_ptr<Tfrm_SetUp> atTheBeginPage() {
        ui->answer(orvex::ui::IDOK);
        auto wizard = std::make_unique<Tfrm_SetUp>(env, env.programFolder);
        EXPECT_TRUE(wizard->ReadPackage());
        wizard->show();
        wizard->showPage(3);
        return wizard;
    }
    // The single-user database's rows of a question, read by sqlite3.
    static QString sqlite(const QString& database, const QString& sql) {
        QProcess p;
        p.start("sqlite3", {database, sql});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString setting(const char* name, const char* part = "Console") {
        orvex::Registry reg(orvex::RegistryRoot::CurrentUser);
        if (!reg.openKey(std::string("Software\\Orvex Information Technology\\Orvex\\") + part, false) ||
            !reg.valueExists(name))
            return {};
        return QString::fromStdString(reg.readString(name));
    }
    // The first installation, at the folder the page proposes, with a row of its own in its
    // database; the installed folder.
    QString installWithARow() {
        auto first = atTheBeginPage();
        const QString installed = first->targetFolder();
        ui->answer(orvex::ui::IDOK);
        EXPECT_TRUE(first->btn_SetupClick()) << first->findChild<QLabel*>("lab_status")->text().toStdString();
        EXPECT_FALSE(first->shownPassword().isEmpty());
        EXPECT_EQ(sqlite(installed + "Console/orvex.db", "insert into sm_partaker(name, creator) values('甲方', 1); "
                                                         "select count(*) from sm_partaker"), "1");
        return installed;
    }
    // The files of that name anywhere under the folder.
    static QStringList filesNamed(const QString& under, const QString& name) {
        QStringList found;
        for (QDirIterator it(under, {name}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) found << it.next();
        return found;
    }
    // The menu entries and desktop shortcuts made so far.
    QStringList shortcuts() const {
        QStringList found;
        for (const QString& place : {env.startMenuFolder, env.desktopFolder})
            for (QDirIterator it(place, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                found << it.next();
        found.sort();
        return found;
    }

    QTemporaryDir dir;
    orvex::setup::SetupEnvironment env;
    std::shared_ptr<FirstAnswer> ui = std::make_shared<FirstAnswer>();
};

// Installing again through 浏览..: the dialog opens in the installed folder, and choosing it, or a
// folder inside it, means that installation, never a second one nested in it: the installation
// keeps its database and its rows. Another folder is told on the page, and asked before anything
// is copied, that the installed data stay behind.
TEST(SetupWizardTest, BrowsingToTheInstalledFolderOrInsideItKeepsTheInstallationAndItsDatabase) {
    WizardOverThePackage machine;
    const QString installed = machine.dir.path() + "/opt/澄岳ERP/";
    const QString database = installed + "Console/orvex.db";
    ASSERT_EQ(machine.installWithARow(), installed);
    for (const QString& inside : {QString(), installed + "bin", installed + "Console/RunTimeData/grid"}) {
        SCOPED_TRACE(inside.isEmpty() ? "the dialog's first answer" : inside.toStdString());
        auto again = machine.atTheBeginPage();
        EXPECT_EQ(again->targetFolder(), installed);
        machine.ui->clear();
        if (!inside.isEmpty()) machine.ui->answerText(inside.toStdString());
        button(*again, "btn_browse")->click();
        EXPECT_EQ(again->targetFolder(), installed);
        EXPECT_EQ(again->findChild<QLineEdit*>("lab_path")->text(), installed);
        auto* said = again->findChild<QLabel*>("lab_other_folder");
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->isHidden());
        machine.ui->answer(orvex::ui::IDOK);
        EXPECT_TRUE(again->btn_SetupClick()) << again->findChild<QLabel*>("lab_status")->text().toStdString();
        EXPECT_TRUE(again->shownPassword().isEmpty()) << "no new database";
        EXPECT_FALSE(QFileInfo::exists(installed + "澄岳ERP")) << "no installation nested in the installed one";
        EXPECT_FALSE(QFileInfo::exists(installed + "bin/Uninstall.txt"));
        EXPECT_EQ(WizardOverThePackage::setting("InstallPath"), installed);
        EXPECT_EQ(WizardOverThePackage::setting("DBconnStr"), "Provider=SQLite;Data Source=" + database);
        EXPECT_EQ(WizardOverThePackage::sqlite(database, "select name from sm_partaker"), "甲方");
    }

    // Another folder: said on the page, then asked before anything is copied; declined, nothing is
    // there and the page offers to choose again.
    const QString other = machine.dir.path() + "/other/澄岳ERP/";
    auto elsewhere = machine.atTheBeginPage();
    machine.ui->answerText((machine.dir.path() + "/other").toStdString());
    button(*elsewhere, "btn_browse")->click();
    EXPECT_EQ(elsewhere->targetFolder(), other);
    const QString notice = "本产品已经安装在" + installed + ", 原有的数据(数据库和服务器文件)在这个文件夹中, 不会随安装移到新的文件夹。"
                           "安装到" + other + "后, 系统将使用新建的空数据库, 看不到原有的数据。要继续使用原有的数据, 请安装到" + installed + "。";
    auto* said = elsewhere->findChild<QLabel*>("lab_other_folder");
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->text(), notice);
    machine.ui->clear();
    machine.ui->answer(orvex::ui::IDOK);
    machine.ui->answer(orvex::ui::IDCANCEL);
    EXPECT_FALSE(elsewhere->btn_SetupClick());
    ASSERT_EQ(machine.ui->shown().size(), 2u);
    EXPECT_EQ(machine.ui->shown()[1].text, (notice + "\n\n仍然安装到" + other + "吗?").toStdString());
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_FALSE(button(*elsewhere, "btn_Setup")->isHidden());
    EXPECT_TRUE(button(*elsewhere, "btn_browse")->isEnabled());
    EXPECT_EQ(WizardOverThePackage::setting("DBconnStr"), "Provider=SQLite;Data Source=" + database);
}

// 浏览.. through a link into the installation, to it, or to the folder holding it: the real path of
// the installation is the target, installed again with its one database and its rows, the real
// path in the settings and no second shortcut.
TEST(SetupWizardTest, BrowsingThroughALinkKeepsTheInstallationOnItsRealPath) {
    WizardOverThePackage machine;
    const QString installed = machine.installWithARow();
    const QString database = installed + "Console/orvex.db";
    const QStringList ownShortcuts = machine.shortcuts();
    ASSERT_EQ(ownShortcuts.size(), 2) << "a menu entry and a desktop shortcut";
    const QString links = machine.dir.path() + "/links/";
    QDir().mkpath(links);
    const struct {
        const char* link;
        QString to;
    } cases[] = {
        {"installation", installed},
        {"bin", installed + "bin"},
        {"holding", machine.dir.path() + "/opt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(QFile::link(c.to, links + c.link));
        auto again = machine.atTheBeginPage();
        machine.ui->clear();
        machine.ui->answerText((links + c.link).toStdString());
        button(*again, "btn_browse")->click();
        EXPECT_EQ(again->targetFolder(), installed);
        EXPECT_TRUE(again->findChild<QLabel*>("lab_other_folder")->isHidden());
        machine.ui->answer(orvex::ui::IDOK);
        EXPECT_TRUE(again->btn_SetupClick()) << again->findChild<QLabel*>("lab_status")->text().toStdString();
        EXPECT_TRUE(again->shownPassword().isEmpty()) << "no new database";
        EXPECT_EQ(WizardOverThePackage::setting("InstallPath"), installed);
        EXPECT_EQ(WizardOverThePackage::setting("InstallPath", "Desktop"), installed);
        EXPECT_EQ(WizardOverThePackage::setting("DBconnStr"), "Provider=SQLite;Data Source=" + database);
        EXPECT_EQ(WizardOverThePackage::filesNamed(installed, "orvex.db"), QStringList{database});
        EXPECT_EQ(WizardOverThePackage::filesNamed(installed, "Uninstall.txt"), QStringList{installed + "Uninstall.txt"});
        EXPECT_EQ(machine.shortcuts(), ownShortcuts) << "no second shortcut for the same installation";
        EXPECT_EQ(WizardOverThePackage::sqlite(database, "select name from sm_partaker"), "甲方");
    }
}

// The settings files of the machine (the registry's hives) with their bytes.
std::map<QString, QByteArray> settingsFiles(const QTemporaryDir& dir) {
    std::map<QString, QByteArray> files;
    for (QDirIterator it(dir.path() + "/registry", {"*.reg"}, QDir::Files); it.hasNext();) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        files[it.fileName()] = f.readAll();
    }
    return files;
}

// The wizard's run into another folder that stops halfway (a folder where a grid layout goes)
// changes no setting and no shortcut, makes no database there, and the last page says what stays
// in use: the installation the settings name, with its database.
TEST(SetupWizardTest, ARunStoppedHalfwayIntoAnotherFolderChangesNoSettingAndSaysWhatStaysInUse) {
    WizardOverThePackage machine;
    const QString installed = machine.installWithARow();
    const auto settings = settingsFiles(machine.dir);
    const QStringList ownShortcuts = machine.shortcuts();
    QStringList shortcutTexts;
    for (const QString& shortcut : ownShortcuts) {
        QFile f(shortcut);
        f.open(QIODevice::ReadOnly);
        shortcutTexts << QString::fromUtf8(f.readAll());
    }
    const QString other = machine.dir.path() + "/other/澄岳ERP/";
    const QString grid = QDir(machine.env.programFolder + "grid").entryList(QDir::Files, QDir::Name).value(0);
    ASSERT_FALSE(grid.isEmpty());
    QDir().mkpath(other + "Console/RunTimeData/grid/" + grid + "/keep");
    auto wizard = machine.atTheBeginPage();
    machine.ui->clear();
    machine.ui->answerText((machine.dir.path() + "/other").toStdString());
    button(*wizard, "btn_browse")->click();
    ASSERT_EQ(wizard->targetFolder(), other);
    for (const int answer : {orvex::ui::IDOK, orvex::ui::IDOK, orvex::ui::IDABORT}) machine.ui->answer(answer);
    EXPECT_FALSE(wizard->btn_SetupClick());
    EXPECT_TRUE(wizard->findChild<QLabel*>("lab_status")->text().startsWith("安装未完成: 文件" + other + "Console/RunTimeData/grid/" + grid))
        << wizard->findChild<QLabel*>("lab_status")->text().toStdString();
    auto* inUse = wizard->findChild<QLabel*>("lab_in_use");
    ASSERT_NE(inUse, nullptr);
    EXPECT_TRUE(inUse->isVisible());
    EXPECT_EQ(inUse->text(), "设置和快捷方式都没有改变: 系统仍是安装在" + installed + "的那一套, 使用数据库" + installed + "Console/orvex.db。");
    EXPECT_TRUE(wizard->shownPassword().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other + "Console/orvex.db")) << "no database is made by a run that stopped";
    EXPECT_TRUE(settingsFiles(machine.dir) == settings) << "no setting changed";
    EXPECT_EQ(machine.shortcuts(), ownShortcuts);
    for (int i = 0; i < ownShortcuts.size(); ++i) {
        QFile f(ownShortcuts[i]);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(QString::fromUtf8(f.readAll()), shortcutTexts[i]) << ownShortcuts[i].toStdString();
    }
    EXPECT_EQ(WizardOverThePackage::setting("DBconnStr"), "Provider=SQLite;Data Source=" + installed + "Console/orvex.db");
    EXPECT_EQ(WizardOverThePackage::sqlite(installed + "Console/orvex.db", "select name from sm_partaker"), "甲方");
}

// The installation moved away from the folder the settings name: the page says so for the folder
// it proposes, and for the folder it was moved to that the run uses the database found there.
TEST(SetupWizardTest, AMovedInstallationIsSaidToBeGoneAndFoundWhereItIs) {
    WizardOverThePackage machine;
    const QString installed = machine.installWithARow();
    const QString moved = machine.dir.path() + "/moved/澄岳ERP/";
    QDir().mkpath(machine.dir.path() + "/moved");
    ASSERT_TRUE(QDir().rename(installed, moved));
    const QString gone = "设置中的安装目录" + installed + "中已经没有本产品的安装(它可能已被移走或删除), 原有的数据不在那里。";
    auto wizard = machine.atTheBeginPage();
    EXPECT_EQ(wizard->targetFolder(), installed);
    auto* said = wizard->findChild<QLabel*>("lab_other_folder");
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->text(), gone + "安装到" + installed + "后, 系统将使用新建的空数据库。如果安装已移到别的文件夹, 请安装到它现在所在的文件夹。");
    // Asked before anything is made there; declined, nothing is.
    machine.ui->clear();
    machine.ui->answer(orvex::ui::IDOK);
    machine.ui->answer(orvex::ui::IDCANCEL);
    EXPECT_FALSE(wizard->btn_SetupClick());
    EXPECT_FALSE(QFileInfo::exists(installed));

    machine.ui->answerText((machine.dir.path() + "/moved").toStdString());
    button(*wizard, "btn_browse")->click();
    EXPECT_EQ(wizard->targetFolder(), moved);
    EXPECT_EQ(said->text(), gone + moved + "中有本产品的数据库" + moved + "Console/orvex.db, 安装到" + moved + "后, 系统将使用这个数据库和其中的数据。");
    machine.ui->answer(orvex::ui::IDOK);
    machine.ui->answer(orvex::ui::IDOK);
    EXPECT_TRUE(wizard->btn_SetupClick()) << wizard->findChild<QLabel*>("lab_status")->text().toStdString();
    EXPECT_TRUE(wizard->shownPassword().isEmpty()) << "no new database";
    EXPECT_EQ(WizardOverThePackage::setting("InstallPath"), moved);
    EXPECT_EQ(WizardOverThePackage::setting("DBconnStr"), "Provider=SQLite;Data Source=" + moved + "Console/orvex.db");
    EXPECT_EQ(machine.shortcuts().size(), 2) << "the shortcuts follow the installation";
    EXPECT_EQ(WizardOverThePackage::sqlite(moved + "Console/orvex.db", "select name from sm_partaker"), "甲方");
}

// A folder name of 172 characters keeps the wizard within a screen 1366 pixels wide with 浏览..,
// 上一步, 退出 and 完成 inside it, on the begin page before and after the run; the window has
// a close box, which asks as 退出 does before the run and closes after it.
TEST(SetupWizardTest, ALongFolderNameKeepsEveryButtonOnAScreenAndTheWindowHasACloseBox) {
    WizardOverThePackage machine;
    const QString parent = machine.dir.path() + "/" + QString("OrvexInstallationFolder").repeated(8).left(172);
    ASSERT_TRUE(QDir().mkpath(parent));
    auto wizard = machine.atTheBeginPage();
    EXPECT_TRUE(wizard->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(wizard->windowFlags() & Qt::CustomizeWindowHint);
    machine.ui->clear();
    machine.ui->answer(orvex::ui::IDCANCEL);
    EXPECT_FALSE(wizard->close()) << "the close box asks, and 取消 keeps the window";
    ASSERT_EQ(machine.ui->shown().size(), 1u);
    EXPECT_EQ(machine.ui->shown()[0].text.rfind("现在安装尚未完成", 0), 0u);
    machine.ui->answerText(parent.toStdString());
    button(*wizard, "btn_browse")->click();
    ASSERT_EQ(wizard->targetFolder(), parent + "/澄岳ERP/");
    const auto fits = [&](const char* when) {
        SCOPED_TRACE(when);
        wizard->resize(wizard->minimumSize());
        QCoreApplication::processEvents();
        EXPECT_LE(wizard->width(), 1366);
        EXPECT_LE(wizard->height(), 768);
        QWidget* page = wizard->findChild<QWidget*>("frm_BeginSetup");
        for (const char* name : {"btn_browse", "btn_back", "btn_exit", "btn_finish", "btn_Setup"}) {
            QPushButton* b = button(*page, name);
            if (b->isHidden()) continue;
            const QRect at(b->mapTo(wizard.get(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(wizard->rect().contains(at)) << name << " at " << at.x() << "," << at.y() << " in " << wizard->width();
        }
        if (const QByteArray shots = qgetenv("ORVEX_SHOTS"); !shots.isEmpty())
            wizard->grab().save(QString::fromLocal8Bit(shots) + QString("/setup-long-folder-%1.png").arg(when));
    };
    fits("before");
    // The run ends, finished or not (the script's commands grow past their bound with such a
    // folder), with the last page's texts about that folder.
    for (const int answer : {orvex::ui::IDOK, orvex::ui::IDOK, orvex::ui::IDOK}) machine.ui->answer(answer);
    wizard->btn_SetupClick();
    fits("after");
    EXPECT_TRUE(wizard->close()) << "once the run has ended the close box is 完成";
}

// What keeps a widget of the page from being read whole: less height than its text needs at its
// width (a wrapped text), less room than its font and text need (a line or a field), or a
// sibling drawn over it.
QStringList cutOrCovered(QWidget* page) {
    QStringList faults;
    const auto name = [](QWidget* w) {
        const auto* label = qobject_cast<QLabel*>(w);
        return w->objectName().isEmpty() && label ? label->text().left(12) : w->objectName();
    };
    QList<QWidget*> shown;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w))) shown << w;
    for (QWidget* w : shown) {
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
        if (w->height() < needed)
            faults << QString("%1 is %2 high of the %3 it needs").arg(name(w)).arg(w->height()).arg(needed);
        if (!w->hasHeightForWidth() && w->width() < w->minimumSizeHint().width())
            faults << QString("%1 is %2 wide of the %3 it needs").arg(name(w)).arg(w->width()).arg(w->minimumSizeHint().width());
        for (QWidget* other : shown)
            if (other != w && other->parentWidget() == w->parentWidget() && w < other &&
                w->geometry().intersects(other->geometry()))
                faults << name(w) + " and " + name(other) + " overlap";
    }
    return faults;
}

// After installing into another folder, whatever the length of the notice there, the last page at
// the smallest size the window allows shows every line whole: the guidance, the notice, the
// password's note, and the password in a field as high as its font needs.
TEST(SetupWizardTest, TheLastPageShowsThePasswordWholeAtItsSmallestSizeAfterAnotherFolder) {
    WizardOverThePackage machine;
    const QString installed = machine.installWithARow();
    for (const QString& other : {QString("other"), QString("a folder with a long name, ").repeated(4)}) {
        SCOPED_TRACE(other.toStdString());
        auto wizard = machine.atTheBeginPage();
        machine.ui->clear();
        machine.ui->answerText((machine.dir.path() + "/" + other).toStdString());
        button(*wizard, "btn_browse")->click();
        ASSERT_TRUE(wizard->findChild<QLabel*>("lab_other_folder")->isVisible());
        machine.ui->answer(orvex::ui::IDOK);
        machine.ui->answer(orvex::ui::IDOK);
        ASSERT_TRUE(wizard->btn_SetupClick()) << wizard->findChild<QLabel*>("lab_status")->text().toStdString();
        ASSERT_FALSE(wizard->shownPassword().isEmpty());
        wizard->resize(wizard->minimumSize());
        QCoreApplication::processEvents();
        EXPECT_EQ(wizard->size(), wizard->minimumSize());
        auto* field = wizard->findChild<QLineEdit*>("edt_password");
        EXPECT_GE(field->height(), field->minimumSizeHint().height()) << "the field as high as its font needs";
        EXPECT_GE(field->contentsRect().height(), field->fontMetrics().height());
        EXPECT_EQ(cutOrCovered(wizard->findChild<QWidget*>("frm_BeginSetup")).join("; ").toStdString(), "");
        // With ORVEX_SHOTS=<folder>, the page as it is drawn.
        if (const QByteArray shots = qgetenv("ORVEX_SHOTS"); !shots.isEmpty())
            wizard->grab().save(QString::fromLocal8Bit(shots) + QString("/setup-last-page-%1.png").arg(other.size()));
    }
    EXPECT_EQ(WizardOverThePackage::sqlite(installed + "Console/orvex.db", "select name from sm_partaker"), "甲方");
}

// Reads the texts of the open file dialog once its list shows the folder.
struct DialogTexts {
    QString title;
    QStringList labels, buttons, headers;
    QString folderType;  // the type column of the folder "子文件夹"
    bool columnsFit = false;
};

DialogTexts readDialog(QFileDialog* dialog) {
    DialogTexts texts;
    texts.title = dialog->windowTitle();
    for (auto* label : dialog->findChildren<QLabel*>()) if (label->isVisible()) texts.labels << label->text();
    for (auto* button : dialog->findChildren<QPushButton*>()) if (button->isVisible()) texts.buttons << button->text();
    auto* view = dialog->findChild<QTreeView*>("treeView");
    if (view == nullptr) return texts;
    QElapsedTimer waited;
    waited.start();
    QModelIndex folder;
    while (waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            if (view->model()->index(row, 0, root).data().toString() == "子文件夹") folder = view->model()->index(row, 2, root);
        if (folder.isValid()) break;
    }
    QCoreApplication::processEvents();
    texts.folderType = folder.data().toString();
    QHeaderView* header = view->header();
    // Every column but the name as wide as its title and its contents, the name keeping room too.
    texts.columnsFit = header->count() == 4 && header->sectionSize(0) >= 150 &&
                       header->length() <= view->viewport()->width() + 1;
    for (int column = 0; column < header->count(); ++column) {
        texts.headers << view->model()->headerData(column, Qt::Horizontal).toString();
        if (column == 0) continue;
        int widest = header->sectionSizeHint(column);
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            widest = std::max(widest, view->fontMetrics().horizontalAdvance(view->model()->index(row, column, root).data().toString()));
        if (header->sectionSize(column) < widest) texts.columnsFit = false;
    }
    return texts;
}

TEST(SetupWizardTest, TheFolderDialogOfBrowseSpeaksChineseAndShowsItsColumns) {
    ASSERT_TRUE(orvex::client::LoadQtTranslations());
    WizardAtTheRunPage at("Test OS", "", std::make_shared<QtUiService>());
    ASSERT_TRUE(at.read);
    Tfrm_SetUp& wizard = *at.wizard;
    const QTemporaryDir& dir = at.dir;
    QDir().mkpath(dir.path() + "/opt/档案/子文件夹");
    DialogTexts texts;
    QTimer::singleShot(0, [&texts] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        texts = readDialog(dialog);
        dialog->reject();
    });
    button(wizard, "btn_browse")->click();
    EXPECT_EQ(texts.title, "请选择安装目录:");
    const QStringList english{"Look in:", "Directory:", "Choose", "Cancel", "Files of type:", "Name", "Size",
                              "Type", "Kind", "Date Modified", "Folder", "File Folder"};
    for (const QString& text : texts.labels + texts.buttons + texts.headers + QStringList{texts.folderType})
        EXPECT_FALSE(english.contains(text)) << text.toStdString() << " is left in English";
    EXPECT_EQ(texts.labels, (QStringList{"查找范围：", "目录：", "文件类型："}));
    EXPECT_EQ(texts.buttons, (QStringList{"选择(&C)", "取消"}));
    EXPECT_EQ(texts.headers, (QStringList{"名称", "体积", "类型", "修改日期"}));
    EXPECT_EQ(texts.folderType, "文件夹");
    EXPECT_TRUE(texts.columnsFit) << texts.headers.join('|').toStdString();
    EXPECT_EQ(wizard.targetFolder(), dir.path() + "/opt/档案/") << "a cancelled dialog changes nothing";
}

TEST(SetupWizardTest, AFailedRunEndsWithoutTheThanksTextAndOffersOnlyFinish) {
    WizardAtTheRunPage at("Other OS");
    ASSERT_TRUE(at.read);
    Tfrm_SetUp& wizard = *at.wizard;
    const auto& ui = at.ui;
    ui->answer(orvex::ui::IDOK);
    EXPECT_FALSE(wizard.btn_SetupClick());
    EXPECT_EQ(ui->shown().back().text, "不能在other os下安装此软件");
    // The page's last word: not installed, why, and what to do.
    EXPECT_EQ(wizard.findChild<QLabel*>("lab_status")->text(),
              "安装未完成: 不能在other os下安装此软件。请排除这个问题, 然后重新运行安装程序完成安装。");
    auto* bar = wizard.findChild<QProgressBar*>("ProgressBar");
    EXPECT_EQ(bar->value(), bar->minimum()) << "a run that stopped leaves no bar that looks finished";
    EXPECT_TRUE(button(wizard, "btn_finish")->isEnabled());
    EXPECT_TRUE(button(wizard, "btn_Setup")->isHidden());
}

TEST(SetupWizardTest, AnUnwritableFolderLeavesThePageToGoBackOrChooseAnother) {
    WizardAtTheRunPage at;
    ASSERT_TRUE(at.read);
    Tfrm_SetUp& wizard = *at.wizard;
    const QTemporaryDir& dir = at.dir;
    const auto& ui = at.ui;
    // A file where the chosen folder's parent should be: nothing can be written below it.
    std::ofstream((dir.path() + "/plain").toStdString()) << "a file";
    ui->answerText((dir.path() + "/plain").toStdString());
    button(wizard, "btn_browse")->click();
    ui->answer(orvex::ui::IDOK);
    EXPECT_FALSE(wizard.btn_SetupClick());
    EXPECT_EQ(ui->shown().back().text,
              "无法写入安装目录" + (dir.path() + "/plain/档案/").toStdString() + ", 请选择一个可以写入的文件夹");
    auto* page = wizard.findChild<QWidget*>("frm_BeginSetup");
    for (const char* offered : {"btn_Setup", "btn_back", "btn_exit"})
        EXPECT_FALSE(button(*page, offered)->isHidden()) << offered;
    EXPECT_TRUE(button(*page, "btn_browse")->isEnabled());
    EXPECT_FALSE(button(*page, "btn_finish")->isEnabled());

    // Back to the page before and forward again, then another folder: the page installs there.
    button(*page, "btn_back")->click();
    EXPECT_EQ(wizard.currentPage(), 2);
    wizard.showPage(3);
    ui->answerText((dir.path() + "/chosen").toStdString());
    button(wizard, "btn_browse")->click();
    ui->answer(orvex::ui::IDOK);
    EXPECT_TRUE(wizard.btn_SetupClick());
    EXPECT_TRUE(QFile::exists(dir.path() + "/chosen/档案/doc/readme.txt"));
    EXPECT_TRUE(button(*page, "btn_finish")->isEnabled());
}

// Runs the package's setup with a lock folder and settings of the test's own; exit code and output.
int runSetup(const QString& temp, const QStringList& arguments, QString& output, int waitMs) {
    QProcess p;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp);
    environment.insert("ORVEX_REGISTRY", temp + "/registry");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ORVEX_SETUP_PROGRAM, arguments);
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// Starts the package's wizard with the temporary folder and settings folder given.
void startWizard(QProcess& wizard, const QString& temp, const QString& settings) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp);
    environment.insert("ORVEX_REGISTRY", settings);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    wizard.setProcessEnvironment(environment);
    wizard.setProcessChannelMode(QProcess::MergedChannels);
    wizard.start(ORVEX_SETUP_PROGRAM, {});
}

// True once the process holds an flock on the file (it is listed in /proc/locks by its inode).
bool holdsLock(const QString& file) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) return false;
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QString inode = ":" + QString::number(info.st_ino) + " ";
    return QString::fromLatin1(locks.readAll()).contains(QRegularExpression("FLOCK .*" + QRegularExpression::escape(inode)));
}

// A second setup on the same settings, whatever its temporary folder, does not run: the wizard
// ends at once with exit status 0 and no window (the first one is on the screen), saying why on
// its output only; the unattended one says why on its output, with exit status 1.
TEST(SetupWizardTest, ASecondSetupDoesNotRunAndASecondWizardEndsWithoutAWindow) {
    QTemporaryDir dir;
    QProcess first;
    startWizard(first, dir.path(), dir.path() + "/registry");
    ASSERT_TRUE(first.waitForStarted());
    // The first one holds the settings folder while its wizard is open.
    QElapsedTimer waited;
    waited.start();
    while (!holdsLock(dir.path() + "/registry/.setup.lock") && waited.elapsed() < 10000) QThread::msleep(20);
    ASSERT_TRUE(holdsLock(dir.path() + "/registry/.setup.lock"));

    QDir().mkpath(dir.path() + "/other temp");
    QProcess second;
    startWizard(second, dir.path() + "/other temp", dir.path() + "/registry");
    ASSERT_TRUE(second.waitForStarted());
    QByteArray said;
    while (!said.contains("另一个安装程序正在运行") && second.waitForReadyRead(10000)) said += second.readAll();
    EXPECT_TRUE(QString::fromUtf8(said).contains("另一个安装程序正在运行: 它正在安装设置文件夹" + dir.path() + "/registry中的设置")) << said.toStdString();
    // No box waits for the user: it has ended, successfully.
    const bool ended = second.waitForFinished(30000);
    if (!ended) second.kill();
    ASSERT_TRUE(ended) << "the second wizard still runs: a window waits";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    QString output;
    EXPECT_EQ(runSetup(dir.path(), {"--unattended", "--edition", "Single", "--target", dir.path() + "/not made"}, output, 10000), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/not made"));
    EXPECT_TRUE(output.contains("另一个安装程序正在运行")) << output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// root's setup killed in the shared temporary folder and in a user's settings folder leaves
// nothing in that user's way: the user's own setup installs.
TEST(SetupWizardTest, ALockLeftByAnotherUsersKilledRunIsStale) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run setup as root and as another user";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString shared = dir.path() + "/tmp", user = dir.path() + "/user";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    QDir().mkpath(user + "/registry");
    ASSERT_EQ(::chown(QFile::encodeName(user).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(user + "/registry").constData(), 65534, 65534), 0);
    for (const QString& settings : {dir.path() + "/root registry", user + "/registry"}) {
        QProcess root;
        startWizard(root, shared, settings);
        ASSERT_TRUE(root.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // Its window is open once it holds the settings folder (or after a while, whatever it holds).
        while (!holdsLock(settings + "/.setup.lock") && waited.elapsed() < 5000) QThread::msleep(20);
        root.kill();
        root.waitForFinished();
    }
    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "env", "TMPDIR=" + shared,
                            "ORVEX_REGISTRY=" + user + "/registry", "HOME=" + user, ORVEX_SETUP_PROGRAM, "--unattended",
                            "--edition", "Single", "--target", user + "/orvex"});
    ASSERT_TRUE(other.waitForFinished(180000));
    const QString output = QString::fromUtf8(other.readAll());
    EXPECT_EQ(other.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("另一个安装程序正在运行")) << output.toStdString();
    EXPECT_TRUE(output.contains("初始密码: ")) << output.toStdString();
}

TEST(SetupWizardTest, TheUnattendedCommandLineIsCheckedBeforeAnythingRuns) {
    using orvex::setup::parseUnattendedOptions;
    struct Case {
        QStringList arguments;
        const char* problem;  // "" : accepted
    } cases[] = {
        {{}, ""},
        {{"--unattended", "--edition", "Single"}, ""},
        {{"--unattended", "--edition", "Net", "--part", "server", "--target", "/tmp/x"}, ""},
        {{"--edition", "Single"}, "the options need --unattended"},
        {{"--unattended"}, "--edition is Single or Net"},
        {{"--unattended", "--edition", "single"}, "--edition is Single or Net"},
        {{"--unattended", "--edition", "Net"}, "the Net edition needs --part client or --part server"},
        {{"--unattended", "--edition", "Single", "--part", "server"}, "the Single edition has one part: no --part"},
        {{"--unattended", "--edition", "Single", "--target"}, "--target needs a value"},
        {{"--unattended", "--bogus"}, "unknown argument: --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(parseUnattendedOptions(c.arguments).problem.toStdString(), c.problem);
    }
    const auto net = parseUnattendedOptions({"--unattended", "--edition", "Net", "--part", "server"});
    EXPECT_TRUE(net.requested);
    EXPECT_TRUE(net.server);
    QTemporaryDir dir;
    QString output;
    EXPECT_EQ(runSetup(dir.path(), {"--unattended", "--edition", "Net"}, output, 10000), 2);
    EXPECT_TRUE(output.contains("usage: setup --unattended")) << output.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's file dialog keeps its column widths in the user's settings: the tests start from none.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
