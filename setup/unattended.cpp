#include "setup/unattended.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/registry.h"
#include "platform/ui_service.h"
#include "setup/install_run.h"
#include "setup/setup_utils.h"
#include "setup/stop_point.h"
#include "setup/target_folder.h"

namespace orvex::setup {
using namespace orvex::ui;

namespace {

// Nobody is there to answer: going on is what the command asked for, and a failed copy ends the
// run instead of asking again for ever. A question's answer is said after it, with what the user
// does to have it otherwise.
class UnattendedUiService : public ConsoleUiService {
public:
    explicit UnattendedUiService(QString otherwise) : otherwise_(std::move(otherwise)) {}

    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override {
        std::fprintf(stderr, "setup: %s: %s\n", caption.c_str(), text.c_str());
        switch (flags & 0xF) {
        case MB_OKCANCEL: return answered(IDOK, "确定");
        case MB_ABORTRETRYIGNORE: return answered(IDABORT, "中止");
        case MB_YESNOCANCEL:
        case MB_YESNO: return answered(IDYES, "是");
        case MB_RETRYCANCEL: return answered(IDCANCEL, "取消");
        default: return IDOK;
        }
    }

private:
    int answered(int answer, const char* button) {
        const bool goingOn = answer == IDOK || answer == IDYES;
        std::fprintf(stderr, "setup: 无人值守的安装已回答\"%s\"%s%s\n", button, goingOn ? ", 继续安装。" : "。",
                     goingOn ? qPrintable(otherwise_) : "");
        return answer;
    }

    QString otherwise_;  // what the user does instead of going on
};

// The first password, last and framed, so that it is not lost among the lines above it.
void printPasswordFrame(const QString& password) {
    const char* border = "==========================================================================";
    std::printf("\n%s\n  超级用户是 admin, %s%s\n"
                "  它只显示这一次: 请现在记下, 登录后请修改密码\n%s\n",
                border, kFirstPasswordMarker, qPrintable(password), border);
}

// Without --target the run goes where the product is installed, as the wizard proposes, else to
// the default folder; a folder given that holds the installation or lies inside it, however
// reached, means that installation.
QString targetFolderFor(const UnattendedOptions& options, const SetupEnvironment& env, const PackageInfo& info,
                        const QStringList& installed) {
    if (options.target.isEmpty()) return proposedFolder(env, info, installed);
    const QString target = installationFolderFor(options.target, info, installed, false);
    if (target != realFolder(options.target))
        std::printf("setup: %s在%s的安装之中: 重新安装到%s\n", qPrintable(options.target), qPrintable(target),
                    qPrintable(target));
    return target;
}

}  // namespace

QString unattendedUsage() {
    return "usage: setup --unattended --edition Single [--target DIR]\n"
           "       setup --unattended --edition Net --part client|server [--target DIR]\n"
           "  installs from the package folder of setup without pages; the target folder defaults\n"
           "  to the folder the product is installed in, else to ~/.local/opt/<product> (/opt/<product>\n"
           "  as root); a folder inside an installation, or a link into it, means that installation\n";
}

UnattendedOptions parseUnattendedOptions(const QStringList& arguments) {
    UnattendedOptions o;
    QString part;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        if (a == "--unattended") {
            o.requested = true;
        } else if (a == "--edition" || a == "--part" || a == "--target") {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                o.problem = a + " needs a value";
                return o;
            }
            const QString v = arguments[++i];
            if (a == "--edition") o.edition = v;
            else if (a == "--part") part = v;
            else o.target = v;
        } else {
            o.problem = "unknown argument: " + a;
            return o;
        }
    }
    if (!o.requested) {
        if (!arguments.isEmpty()) o.problem = "the options need --unattended";
        return o;
    }
    if (o.edition != "Single" && o.edition != "Net") {
        o.problem = "--edition is Single or Net";
    } else if (o.edition == "Net") {
        if (part != "client" && part != "server") o.problem = "the Net edition needs --part client or --part server";
        o.server = part == "server";
    } else if (!part.isEmpty()) {
        o.problem = "the Single edition has one part: no --part";
    }
    return o;
}

int runUnattended(const UnattendedOptions& options, const QString& packageFolder) {
    PackageInfo info;
    QString message;
    if (!readPackageInfo(packageFolder + "Install.txt", info, message)) {
        std::fprintf(stderr, "setup: %s\n", qPrintable(message));
        return 1;
    }
    if ((options.edition == "Single" && !info.hasSingle) || (options.edition == "Net" && !info.hasNet)) {
        std::fprintf(stderr, "setup: 安装包中没有%s\n", options.edition == "Net" ? "网络版" : "单机版");
        return 1;
    }
    const SetupEnvironment env = defaultSetupEnvironment(packageFolder);
    InstallChoice choice;
    choice.edition = options.edition;
    choice.server = options.server;
    choice.reinstall = Registry(RegistryRoot::CurrentUser).keyExists(kProductKeyBase + info.enName.toStdString());
    const QStringList installed = choice.reinstall ? installedFolders(info, options.edition == "Net" && !options.server)
                                                   : QStringList();
    choice.installedFolder = installed.value(0);
    const bool gone = !choice.installedFolder.isEmpty() && !holdsInstallation(choice.installedFolder, info);
    // Without --target the run would go where the settings say the installation is; where it no
    // longer is, a new database there would stand in for the user's data unasked.
    if (gone && options.target.isEmpty()) {
        std::fprintf(stderr, "setup: %s没有给出 --target, 安装程序不在那里建立新的空数据库。要继续使用移走的安装, 请用 --target "
                             "给出它现在所在的文件夹重新运行; 要在%s重新安装一套新的系统, 请用 --target %s 重新运行。\n",
                     qPrintable(goneInstallationText(choice.installedFolder)), qPrintable(choice.installedFolder),
                     qPrintable(choice.installedFolder));
        return 1;
    }
    choice.targetFolder = targetFolderFor(options, env, info, installed);
    // The one question answered yes here is installing into another folder than the installed one.
    auto service = std::make_shared<UnattendedUiService>(
        choice.installedFolder.isEmpty() ? QString()
        : gone ? "如果安装已移到别的文件夹, 请用 --target 给出那个文件夹重新运行。"
               : "要安装到" + choice.installedFolder + "并继续使用那里原有的数据, 请不给 --target 或用 --target " +
                     choice.installedFolder + " 重新运行。");
    installUiService(service);
    InstallRun run(env, info, *service);
    run.setCommandOutputSeen(true);
    // The output says what changed: the files copied, each once it is in place, not each file
    // looked at, each step or a copy that then failed.
    run.onCopied([](const QString& name) {
        std::printf("setup: 正在拷贝%s\n", qPrintable(name));
        std::fflush(stdout);
    });
    const bool proposedInstalled = options.target.isEmpty() && !choice.installedFolder.isEmpty();
    std::printf("setup: 正在把%s(%s)安装到%s%s\n", qPrintable(info.chName),
                options.edition == "Net" ? (options.server ? "网络版服务端" : "网络版客户端") : "单机版",
                qPrintable(choice.targetFolder),
                proposedInstalled ? ", 即它现在安装的文件夹(要安装到别处, 请用 --target 给出文件夹)" : "");
    std::fflush(stdout);
    const bool finished = run.run(choice);
    if (finished) {
        if (run.copied().isEmpty()) std::printf("setup: 没有需要更新的文件: 每个文件都已就位\n");
        std::printf("setup: %s\n", kThanksText);
    } else {
        std::fprintf(stderr, "setup: %s\nsetup: %s\n", qPrintable(run.incompleteText()), qPrintable(run.inUseText()));
    }
    if (!run.firstPassword().isEmpty()) {
        stopPoint("password");
        printPasswordFrame(run.firstPassword());
        // Printed is shown: the output is the caller's now, whatever becomes of this process.
        if (std::fflush(stdout) == 0) run.passwordShown();
    }
    std::fflush(stdout);
    return finished ? 0 : 1;
}

}  // namespace orvex::setup
