#include "setup/unattended.h"

#include <cstdio>
#include <memory>

#include <QDir>

#include "platform/registry.h"
#include "platform/ui_service.h"
#include "setup/install_run.h"
#include "setup/setup_utils.h"
#include "setup/target_folder.h"

namespace orvex::setup {
using namespace orvex::ui;

namespace {

// Nobody is there to answer: going on is what the command asked for, and a failed copy ends the
// run instead of asking again for ever.
class UnattendedUiService : public ConsoleUiService {
public:
    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override {
        std::fprintf(stderr, "setup: %s: %s\n", caption.c_str(), text.c_str());
        switch (flags & 0xF) {
        case MB_OKCANCEL: return IDOK;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDCANCEL;
        default: return IDOK;
        }
    }
};

// The first password, last and framed, so that it is not lost among the lines above it.
void printPasswordFrame(const QString& password) {
    const char* border = "==========================================================================";
    std::printf("\n%s\n  the super user is admin, %s%s\n"
                "  it is shown only this once: write it down now, and change it after logging in\n%s\n",
                border, kFirstPasswordMarker, qPrintable(password), border);
}

}  // namespace

QString unattendedUsage() {
    return "usage: setup --unattended --edition Single [--target DIR]\n"
           "       setup --unattended --edition Net --part client|server [--target DIR]\n"
           "  installs from the package folder of setup without pages; the target folder defaults\n"
           "  to ~/.local/opt/<product> (/opt/<product> as root); a folder inside an installation\n"
           "  means that installation\n";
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
    auto service = std::make_shared<UnattendedUiService>();
    installUiService(service);
    PackageInfo info;
    QString message;
    if (!readPackageInfo(packageFolder + "Install.txt", info, message)) {
        std::fprintf(stderr, "setup: %s\n", qPrintable(message));
        return 1;
    }
    if ((options.edition == "Single" && !info.hasSingle) || (options.edition == "Net" && !info.hasNet)) {
        std::fprintf(stderr, "setup: the package has no %s edition\n", qPrintable(options.edition));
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
    // A folder given that holds the installation or lies inside it means that installation.
    if (options.target.isEmpty()) {
        choice.targetFolder = env.programsBase + "/" + info.chName + "/";
    } else {
        const QString given = QDir(options.target).absolutePath();
        choice.targetFolder = installationFolderFor(given, info, installed, false);
        if (QDir::cleanPath(choice.targetFolder) != QDir::cleanPath(given))
            std::printf("setup: %s is inside the installation in %s: installing there again\n", qPrintable(given),
                        qPrintable(choice.targetFolder));
    }
    InstallRun run(env, info, *service);
    // The output says what changed: the files copied, each once it is in place, not each file
    // looked at, each step or a copy that then failed.
    run.onCopied([](const QString& name) {
        std::printf("setup: 正在拷贝%s\n", qPrintable(name));
        std::fflush(stdout);
    });
    std::printf("setup: installing %s (%s%s) into %s\n", qPrintable(info.chName), qPrintable(options.edition),
                options.edition == "Net" ? (options.server ? ", server" : ", client") : "",
                qPrintable(choice.targetFolder));
    std::fflush(stdout);
    const bool finished = run.run(choice);
    if (finished) {
        if (run.copied().isEmpty()) std::printf("setup: nothing changed: every file was already in place\n");
        std::printf("setup: %s\n", kThanksText);
    } else {
        std::fprintf(stderr, "setup: %s\n", qPrintable(run.incompleteText()));
    }
    if (!run.firstPassword().isEmpty()) printPasswordFrame(run.firstPassword());
    std::fflush(stdout);
    return finished ? 0 : 1;
}

}  // namespace orvex::setup
