// Shows the help menu's dialogs (我有问题, its 电子邮件 credentials prompt and 关于) on a
// throw-away installation's settings and saves a picture of each, for review.
// Usage: help_dialogs_demo <folder>  (writes question.png, credentials.png and about.png there)
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include "client/controls/ovmemo.h"
#include "client/controls/qt_ui_service.h"
#include "client/desktop/ovdesktop.h"
#include "client/help/about_frm.h"
#include "client/help/inputuserinfo.h"
#include "client/help/question_frm.h"
#include "platform/registry.h"

namespace {

// The product's settings as an installation leaves them, in a settings tree of the demo's own.
void writeSettings(const std::filesystem::path& folder) {
    // Points ORVEX_REGISTRY at a registry folder inside the demo's tree before any Registry is
    // made, so the writes below land in that tree.
    setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
    orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
    const std::string product = "software\\Orvex Information Technology\\Orvex";
    // Opens the product key and creates it when missing (the true), so the values below go under
    // it.
    registry.openKey(product, true);
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"ProductName", "澄岳ERP"},
                                      {"VersionType", "single"},
                                      {"CurVersion", "1.0.0"},
                                      {"ReleaseDate", "2026-12-13"},
                                      {"SmtpServer", "mail.orvex.example"},
                                      {"UserID", "support"}})
        registry.writeString(name, value);
    // The Desktop subkey gets SyncMode 0 the same way.
    registry.openKey(product + "\\Desktop", true);
    registry.writeString("SyncMode", "0");
    // The desktop ini file, with CRLF line ends, sits in the same folder the session is given
    // below.
    std::ofstream(folder / "Orvex_desktop.ini") << "[SYS]\r\nProduct=Orvex\r\n";
}

void save(QWidget& window, const QString& file) {
    QPixmap picture = window.grab();
    picture.save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Installs the Qt UI service before any dialog is made.
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(output);

    // The temp folder is wiped and made afresh, so each run starts from just these settings; the
    // timer removes it again at the end.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvex-help-dialogs-demo";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writeSettings(folder);
    TOvDeskTop session(folder);
    // Exits with 1 when the session cannot load its startup settings from that folder.
    if (!session.LoadStartupSettings()) return 1;
    // What the server's system information gives the session's bag.
    session.GlobalParams().SetParam("Http", orvex::Variant("https://www.orvex.example/"));
    session.GlobalParams().SetParam("Email", orvex::Variant("support@orvex.example"));

    // The question and about windows take the session's Register and GlobalParams, so they see the
    // settings written above and the parameters just set.
    Tfrm_Question question(session.Register(), session.GlobalParams());
    question.mmo_content->setPlainText(QStringLiteral("打印预览时报表是空白的，换一台打印机也一样。\n请问应该检查哪些设置？"));
    question.show();
    // The connecting message is put on the status bar by hand, for the picture.
    question.StatusBar1->showMessage(QStringLiteral("正在连接....."));

    TfrmInputUserInfo credentials;
    credentials.SetHost("mail.orvex.example");
    credentials.SetUserName("support");
    credentials.show();

    Tfrm_About about(session.Register(), session.GlobalParams());
    about.show();

    // After 800 ms, once the three windows are painted, each is saved, the settings folder is
    // removed and the application quits.
    QTimer::singleShot(800, [&] {
        save(question, output + QStringLiteral("/question.png"));
        save(credentials, output + QStringLiteral("/credentials.png"));
        save(about, output + QStringLiteral("/about.png"));
        std::filesystem::remove_all(folder);
        app.quit();
    });
    return app.exec();
}
