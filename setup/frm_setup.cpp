#include "setup/frm_setup.h"

#include <algorithm>
#include <utility>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/registry.h"
#include "platform/ui_service.h"
#include "setup/stop_point.h"
#include "setup/target_folder.h"

using namespace orvex::ui;

Tfrm_SetUp::Tfrm_SetUp(orvex::setup::SetupEnvironment env, QString pageFolder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      env_(std::move(env)), pageFolder_(std::move(pageFolder)), pages_(new QStackedWidget(this)) {
    setWindowTitle("Orvex_Install");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    pages_->addWidget(makeWelcome());
    pages_->addWidget(makeAgreement());
    pages_->addWidget(makeUseInfo());
    pages_->addWidget(makeBeginSetup());
    resize(kNarrowest, 400);
}

bool Tfrm_SetUp::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) keepContentsWhole();
    return handled;
}

// A wrapped text (the other-folder notice, the password's note, the run's last word) needs more
// height the narrower it is, which the layout's minimum size does not count: below that height
// the layout squeezes the lines next to it over each other. The window keeps at least the height
// its contents ask for at its narrowest width, and so at any width it may have; that width is the
// one it opens with, or more where a line that is not wrapped (the target folder) needs it.
void Tfrm_SetUp::keepContentsWhole() {
    QLayout* box = layout();
    const QSize least = box->totalMinimumSize();
    const int width = std::max(kNarrowest, least.width());
    const QSize needed(width, std::max(least.height(), box->totalHeightForWidth(width)));
    if (needed != minimumSize()) setMinimumSize(needed);
}

bool Tfrm_SetUp::ReadPackage() {
    QString message;
    if (!orvex::setup::readPackageInfo(pageFolder_ + "Install.txt", info_, message)) {
        uiService()->messageBox("", message.toStdString(), MB_OK);
        return false;
    }
    setWindowTitle(info_.chName + "安装程序");
    orvex::Registry reg(orvex::RegistryRoot::CurrentUser);
    if (reg.keyExists(orvex::setup::kProductKeyBase + info_.enName.toStdString())) {
        reinstall_ = true;
        if (uiService()->messageBox("澄岳软件", "安装程序发现系统中已经安装了本产品,重新安装会覆盖以前的安装.是否继续?",
                                    MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
    }
    single_->setVisible(info_.hasSingle);
    net_->setVisible(info_.hasNet);
    if (info_.hasSingle) single_->click();
    // Going on needs an edition: a package with only the network edition waits for its click.
    useinfoNext_->setEnabled(!edition_.isEmpty());
    return true;
}

int Tfrm_SetUp::currentPage() const { return pages_->currentIndex(); }

void Tfrm_SetUp::showPage(int index) {
    reloadTexts(index);
    if (index == 3) showTargetFolder(proposedFolder());
    pages_->setCurrentIndex(index);
}

// Installing again goes where the product is installed (the folder its settings name for the
// chosen part, else the other part's); a first installation goes to the default folder.
QString Tfrm_SetUp::proposedFolder() const { return orvex::setup::proposedFolder(env_, info_, installedFolders()); }

QStringList Tfrm_SetUp::installedFolders() const {
    if (!reinstall_) return {};
    return orvex::setup::installedFolders(info_, edition_ == "Net" && !server_->isChecked());
}

QString Tfrm_SetUp::installedFolder() const { return installedFolders().value(0); }

// The target and, when it is not the installed folder, what a reinstall there leaves behind.
void Tfrm_SetUp::showTargetFolder(const QString& folder) {
    targetFolder_ = folder;
    path_->setText(targetFolder_);
    path_->setToolTip(targetFolder_);
    path_->setCursorPosition(0);
    const QString notice = orvex::setup::otherFolderNotice(info_, installedFolder(), targetFolder_, edition_);
    otherFolder_->setText(notice);
    otherFolder_->setVisible(!notice.isEmpty());
}

void Tfrm_SetUp::reloadTexts(int index) {
    auto load = [this](QPlainTextEdit* memo, const char* name) {
        QFile f(pageFolder_ + QString::fromUtf8(name));
        QString text;
        if (f.exists() && orvex::setup::readGb2312File(f.fileName(), text)) memo->setPlainText(text);
    };
    if (index == 0) { load(title_, "标题.txt"); load(welcome_, "欢迎.txt"); }
    if (index == 1) load(agreement_, "协议.txt");
    if (index == 2) load(useinfo_, "说明.txt");
}

// The window's close box is 退出 while nothing is installed, waits while the run is going, and
// is 完成 once the run has ended.
void Tfrm_SetUp::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    if (finish_->isEnabled() ||
        uiService()->messageBox("澄岳软件",
                                "现在安装尚未完成。如果你现在退出,这个系统将不会被安装,你可以选择其他时间再次运行安装程序以完成安装过程。退出安装吗?",
                                MB_OKCANCEL | MB_ICONWARNING) == IDOK)
        event->accept();
    else
        event->ignore();
}

QWidget* Tfrm_SetUp::buttons(QWidget* page, bool back, bool next, QPushButton** nextButton) {
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->addStretch();
    const int index = pages_->count();
    if (back) {
        auto* b = new QPushButton("<上一步", row);
        b->setObjectName("btn_back");
        connect(b, &QPushButton::clicked, this, [this, index] { showPage(index - 1); });
    }
    if (next) {
        auto* b = new QPushButton("下一步>", row);
        b->setObjectName("btn_next");
        connect(b, &QPushButton::clicked, this, [this, index] { showPage(index + 1); });
        if (nextButton) *nextButton = b;
    }
    auto* exit = new QPushButton("退出", row);
    exit->setObjectName("btn_exit");
    connect(exit, &QPushButton::clicked, this, [this] { close(); });
    for (auto* b : row->findChildren<QPushButton*>()) layout->addWidget(b);
    return row;
}

// Each page keeps its caption and name, though only the host window's caption is seen.
static QWidget* newPage(const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setWindowTitle(caption);
    return page;
}

QWidget* Tfrm_SetUp::makeWelcome() {
    auto* page = newPage("frm_welcome", "frm_welcome");
    auto* layout = new QVBoxLayout(page);
    // The texts come from the package's page files each time the page is shown.
    title_ = new QPlainTextEdit(page);
    welcome_ = new QPlainTextEdit(page);
    for (auto* m : {title_, welcome_}) { m->setReadOnly(true); layout->addWidget(m); }
    title_->setMaximumHeight(60);
    layout->addWidget(buttons(page, false, true, nullptr));
    return page;
}

QWidget* Tfrm_SetUp::makeAgreement() {
    auto* page = newPage("frm_agreement", "安装协议...");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox("安装协议", page);
    auto* g = new QVBoxLayout(group);
    agreement_ = new QPlainTextEdit(group);
    agreement_->setReadOnly(true);
    g->addWidget(agreement_);
    auto* agree = new QRadioButton("同意", group);
    auto* disagree = new QRadioButton("不同意", group);
    disagree->setChecked(true);
    g->addWidget(agree);
    g->addWidget(disagree);
    layout->addWidget(group);
    layout->addWidget(buttons(page, true, true, &agreementNext_));
    agreementNext_->setEnabled(false);
    connect(agree, &QRadioButton::toggled, agreementNext_, &QPushButton::setEnabled);
    return page;
}

QWidget* Tfrm_SetUp::makeUseInfo() {
    auto* page = newPage("frm_useinfo", "使用说明");
    auto* layout = new QVBoxLayout(page);
    auto* notes = new QGroupBox("安装注意事项", page);
    auto* n = new QVBoxLayout(notes);
    useinfo_ = new QPlainTextEdit(notes);
    useinfo_->setReadOnly(true);
    n->addWidget(useinfo_);
    layout->addWidget(notes);
    auto* options = new QGroupBox("安装选项", page);
    auto* o = new QHBoxLayout(options);
    single_ = new QRadioButton("单机版", options);
    net_ = new QRadioButton("网络版", options);
    o->addWidget(single_);
    o->addWidget(net_);
    partGroup_ = new QGroupBox(page);
    auto* p = new QHBoxLayout(partGroup_);
    client_ = new QRadioButton("客户端", partGroup_);
    server_ = new QRadioButton("服务端", partGroup_);
    client_->setChecked(true);
    p->addWidget(client_);
    p->addWidget(server_);
    connect(single_, &QRadioButton::clicked, this, [this] {
        edition_ = "Single";
        partGroup_->setEnabled(false);
        useinfoNext_->setEnabled(true);
    });
    connect(net_, &QRadioButton::clicked, this, [this] {
        edition_ = "Net";
        partGroup_->setEnabled(true);
        useinfoNext_->setEnabled(true);
    });
    layout->addWidget(options);
    layout->addWidget(partGroup_);
    layout->addWidget(buttons(page, true, true, &useinfoNext_));
    return page;
}

QWidget* Tfrm_SetUp::makeBeginSetup() {
    auto* page = newPage("frm_BeginSetup", "开始安装");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox("安装", page);
    auto* g = new QVBoxLayout(group);
    for (const char* line : {"安装程序将此程序安装到此文件夹", "如果想安装到其他文件夹，请用浏览，并选择指定的文件夹",
                             "如果要退出软件安装，则请选择退出"})
        g->addWidget(new QLabel(line, group));
    layout->addWidget(group);
    auto* folder = new QGroupBox("安装目录", page);
    auto* f = new QHBoxLayout(folder);
    // A long folder name scrolls inside its line instead of widening the window past the screen.
    path_ = new QLineEdit(folder);
    path_->setObjectName("lab_path");
    path_->setReadOnly(true);
    path_->setFrame(false);
    f->addWidget(path_, 1);
    browse_ = new QPushButton("浏览..", folder);
    browse_->setObjectName("btn_browse");
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    f->addWidget(browse_);
    layout->addWidget(folder);
    // Said while the user can still choose: the installed data do not follow into another folder.
    otherFolder_ = new QLabel(page);
    otherFolder_->setObjectName("lab_other_folder");
    otherFolder_->setWordWrap(true);
    otherFolder_->setStyleSheet("color: #a00000;");
    otherFolder_->hide();
    layout->addWidget(otherFolder_);
    status_ = new QLabel(page);
    status_->setObjectName("lab_status");
    status_->setWordWrap(true);
    layout->addWidget(status_);
    // After a run that did not finish: what stays in use, as no setting changed.
    inUse_ = new QLabel(page);
    inUse_->setObjectName("lab_in_use");
    inUse_->setWordWrap(true);
    inUse_->hide();
    layout->addWidget(inUse_);
    // The new database's super user password, shown once after the run: the user copies it
    // from here or writes it down, nothing keeps it.
    passwordBox_ = new QGroupBox("超级用户的密码", page);
    passwordBox_->setObjectName("grp_password");
    auto* p = new QVBoxLayout(passwordBox_);
    auto* note = new QLabel("数据库已建立。超级用户 admin 的初始密码如下, 它只显示这一次, 请立即记下"
                            "(可选中复制); 登录后可以修改密码。", passwordBox_);
    note->setObjectName("lab_password_note");
    note->setWordWrap(true);
    p->addWidget(note);
    password_ = new QLineEdit(passwordBox_);
    password_->setObjectName("edt_password");
    password_->setReadOnly(true);
    QFont fixed = password_->font();
    fixed.setFamily("monospace");
    fixed.setPointSize(fixed.pointSize() + 2);
    password_->setFont(fixed);
    p->addWidget(password_);
    passwordBox_->hide();
    layout->addWidget(passwordBox_);
    bar_ = new QProgressBar(page);
    bar_->setObjectName("ProgressBar");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(bar_);
    auto* row = buttons(page, true, false, nullptr);
    back_ = row->findChild<QPushButton*>("btn_back");
    exit_ = row->findChild<QPushButton*>("btn_exit");
    finish_ = new QPushButton("完成", row);
    finish_->setObjectName("btn_finish");
    finish_->setEnabled(false);
    connect(finish_, &QPushButton::clicked, this, [this] { close(); });
    install_ = new QPushButton("安装", row);
    install_->setObjectName("btn_Setup");
    connect(install_, &QPushButton::clicked, this, [this] { btn_SetupClick(); });
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(1, finish_);
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(2, install_);
    layout->addWidget(row);
    return page;
}

void Tfrm_SetUp::Browse() {
    orvex::ui::FileDialogRequest request;
    request.title = "请选择安装目录:";
    // The proposed folder may not exist yet: the dialog opens at the nearest folder that does,
    // not wherever the program was started.
    QString at = QDir::cleanPath(targetFolder_);
    while (!QFileInfo(at).isDir() && QFileInfo(at).path() != at) at = QFileInfo(at).path();
    request.initialDir = at.toStdString();
    std::string chosen;
    if (!uiService()->folderDialog(request, chosen)) return;
    // The installed folder or a folder inside it means that installation, never one nested in it.
    showTargetFolder(orvex::setup::installationFolderFor(QString::fromStdString(chosen), info_, installedFolders(), true));
}

QString Tfrm_SetUp::shownPassword() const { return passwordBox_->isHidden() ? QString() : password_->text(); }

void Tfrm_SetUp::PrepareRun() {
    install_->hide();
    back_->hide();
    exit_->hide();
    finish_->setEnabled(false);
    browse_->setEnabled(false);
    QDir().mkpath(targetFolder_);
}

bool Tfrm_SetUp::btn_SetupClick() {
    if (uiService()->messageBox("澄岳软件", "为了能顺利的安装本系统,建议您关闭所有正在运行的程序.现在就开始安装吗?",
                                MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;
    const bool made = !QFileInfo(targetFolder_).isDir();
    PrepareRun();
    orvex::setup::InstallRun run(env_, info_, *uiService());
    // The page repaints after each status change: the run keeps the one thread.
    run.onStatus([this](const QString& text) {
        status_->setText(text);
        QCoreApplication::processEvents();
    });
    run.onProgress([this](int value, int maximum) {
        bar_->setMaximum(maximum > 0 ? maximum : 100);
        bar_->setValue(value);
        QCoreApplication::processEvents();
    });
    orvex::setup::InstallChoice choice;
    choice.edition = edition_;
    choice.server = server_->isChecked();
    choice.targetFolder = targetFolder_;
    choice.reinstall = reinstall_;
    choice.installedFolder = installedFolder();
    running_ = true;
    const bool ok = run.run(choice);
    running_ = false;
    if (run.targetUnwritable() || run.otherFolderDeclined()) {
        // Nothing was installed: the page is as it was before the run, so the user can go back
        // or choose another folder and install there.
        if (made) QDir().rmdir(targetFolder_);
        install_->show();
        back_->show();
        exit_->show();
        browse_->setEnabled(true);
        bar_->setValue(0);
        status_->clear();
        inUse_->hide();
        return false;
    }
    if (!run.firstPassword().isEmpty()) {
        orvex::setup::stopPoint("password");
        password_->setText(run.firstPassword());
        passwordBox_->show();
        password_->setFocus();
        password_->selectAll();
    }
    // The run has left the bar full after a finished installation and empty after one that stopped.
    finish_->setEnabled(true);
    install_->hide();
    status_->clear();
    if (ok) {
        QFont small = status_->font();
        small.setPointSize(7);
        status_->setFont(small);
        status_->setText(orvex::setup::kThanksText);
    } else {
        // The last thing the page says: the system is not installed, why, what to do, and what
        // stays in use.
        status_->setText(run.incompleteText());
        inUse_->setText(run.inUseText());
        inUse_->show();
    }
    // The password counts as shown once the page holding it has been painted.
    if (!run.firstPassword().isEmpty()) {
        repaint();
        run.passwordShown();
    }
    return ok;
}
