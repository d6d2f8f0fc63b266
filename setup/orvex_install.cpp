// orvex-install: the unattended installation of the product for the current user, as scripts/run
// does it (the settings tree and the client's ini file; see setup/installation.h).
//
//   orvex-install --edition single|net [--server] [--client] --install-folder DIR
//                 [--program-folder DIR] [--connection "<connection string>"] [--remote-host HOST]
//                 [--product CODE] [--login-name NAME] [--force]
//   orvex-install --check [--product CODE] [--edition single|net]
//   orvex-install [--database "<connection string>" [--admin-password TEXT]] [--remote-host HOST]
//                 [--product CODE]
//
// --database is what the package's script runs for the server part: it keeps the server's
// database connection in the settings (the password scrambled, as the settings keep it) and
// creates the tables with orvex-initdb, beside this program, when the database has none yet; an
// existing database is kept as it is. --remote-host sets the client's server host.
//
// Exit status 0 on success; 1 when the installation exists already (without --force) or cannot be
// written; 2 for a wrong command line. --check answers 0 when the product's settings exist for the
// current user and 1 when they do not. The settings live under $ORVEX_REGISTRY as for every
// program of the system. Nothing printed holds the database password.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "setup/installation.h"
#include "shared/g_register.h"

extern char** environ;

namespace {

using orvex::setup::Edition;
using orvex::setup::InstallationPlan;
using orvex::setup::kDesktopIniFileName;

int usage(const std::string& problem = {}) {
    if (!problem.empty()) std::fprintf(stderr, "orvex-install: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: orvex-install --edition single|net [--server] [--client] --install-folder DIR\n"
                 "                     [--program-folder DIR] [--connection \"<connection string>\"]\n"
                 "                     [--remote-host HOST] [--product CODE] [--login-name NAME] [--force]\n"
                 "       orvex-install --check [--product CODE] [--edition single|net]\n"
                 "       orvex-install [--database \"<connection string>\" [--admin-password TEXT]]\n"
                 "                     [--remote-host HOST] [--product CODE]\n"
                 "  --server          this machine holds the server installation (needs --connection)\n"
                 "  --client          this machine runs orvex-desktop (needs --program-folder, the\n"
                 "                    folder of orvex-desktop, which gets %s)\n"
                 "  --connection      single: Provider=SQLite;Data Source=<file>\n"
                 "                    net:    Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;"
                 "User ID=<u>;Password=<p>\n"
                 "  --remote-host     net client: the host of orvex-host, \"host\" or \"host:port\"\n"
                 "  --product         the product code (default Orvex)\n"
                 "  --login-name      the login name the first login dialog offers (default admin)\n"
                 "  --force           write over an existing installation of the product\n"
                 "  --check           exit 0 when the product is installed for this user, 1 when not; with\n"
                 "                    --edition, installed as that edition with its database set\n",
                 kDesktopIniFileName);
    return 2;
}

std::string describe(const std::string& text, const char* whenEmpty) { return text.empty() ? whenEmpty : text; }

// True when the database answers for the operators' table: it has been created before.
bool hasTables(const std::string& connectionString, const orvex::ado::ConnectionString& parsed) {
    if (orvex::codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite") &&
        !std::filesystem::exists(parsed.value("Data Source")))
        return false;
    try {
        orvex::ado::Connection connection(connectionString);
        connection.open();
        connection.queryRaw("select count(*) from sm_opr");
        connection.close();
        orvex::ado::ConnectionPool::instance().clear();
        return true;
    } catch (const std::exception&) {
        orvex::ado::ConnectionPool::instance().clear();
        return false;
    }
}

// orvex-initdb, beside this program, on the connection; its exit status.
int runInitdb(const std::string& connectionString, const std::string& adminPassword) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string program = (self.parent_path() / "orvex-initdb").string();
    std::vector<std::string> argv{program, connectionString};
    if (!adminPassword.empty()) argv.insert(argv.end(), {"--admin-password", adminPassword});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "orvex-install: cannot start %s\n", program.c_str());
        return 1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

int installDatabase(const std::string& product, const std::string& connectionString, const std::string& adminPassword) {
    orvex::ado::ConnectionString parsed;
    try {
        parsed = orvex::ado::ConnectionString::parse(connectionString);
    } catch (const std::exception& e) {
        return usage(e.what());
    }
    const std::string provider = parsed.value("Provider");
    const bool sqlite = orvex::codepage::equalsIgnoreCase(provider, "SQLite");
    if (!sqlite && !orvex::codepage::equalsIgnoreCase(provider, "PostgreSQL"))
        return usage("the database is Provider=SQLite or Provider=PostgreSQL");
    // The in-process server opens the file from whatever folder the desktop was started in.
    if (sqlite && !std::filesystem::path(parsed.value("Data Source")).is_absolute())
        return usage("the database file needs its full path: Data Source=/...");
    if (!sqlite && (parsed.value("Data Source").empty() || parsed.value("Initial Catalog").empty()))
        return usage("the database needs Data Source=<host[:port]> and Initial Catalog=<db>");
    try {
        TOvRegister settings;
        settings.SetProductKey(product);
        TConsole& console = settings.Console();
        // SQLite stands where the single-user edition keeps its Access file.
        console.SetDBType(sqlite ? "Access" : "SQL");
        console.SetDBconnStr(connectionString);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-install: %s\n", e.what());
        return 1;
    }
    if (hasTables(connectionString, parsed)) {
        std::printf("orvex-install: keeping the database %s with its tables and users\n",
                    orvex::ado::maskPassword(connectionString).c_str());
        return 0;
    }
    return runInitdb(connectionString, adminPassword) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The steps the package's script and scripts/run call: --database and --remote-host.
    bool hasEdition = false, step = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        hasEdition = hasEdition || option == "--edition";
        step = step || option == "--database" || option == "--remote-host";
    }
    if (step && !hasEdition) {
        std::string product = "Orvex", connection, password, remoteHost;
        bool hasConnection = false, hasHost = false;
        for (int j = 1; j < argc; ++j) {
            const std::string option = argv[j];
            if (option != "--database" && option != "--product" && option != "--admin-password" &&
                option != "--remote-host")
                return usage("--database and --remote-host take only --product and --admin-password");
            if (j + 1 >= argc) return usage(option + " needs a value");
            const std::string value = argv[++j];
            if (option == "--database") { connection = value; hasConnection = true; }
            else if (option == "--remote-host") { remoteHost = value; hasHost = true; }
            else if (option == "--product") product = value;
            else password = value;
        }
        if ((hasConnection && connection.empty()) || (hasHost && remoteHost.empty()))
            return usage("--database and --remote-host need a value");
        if (product.empty() || product.find_first_of("\\/\r\n") != std::string::npos)
            return usage("the product code must be a non-empty name without \\ or /");
        if (hasHost) {
            try {
                TOvRegister settings;
                settings.SetProductKey(product);
                settings.Desktop().SetRemoteHost(remoteHost);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "orvex-install: %s\n", e.what());
                return 1;
            }
        }
        return hasConnection ? installDatabase(product, connection, password) : 0;
    }

    InstallationPlan plan;
    std::string edition;
    bool server = false;
    bool client = false;
    bool check = false;
    bool force = false;
    bool hasInstallFolder = false;
    bool hasProgramFolder = false;
    bool hasConnection = false;
    bool hasRemoteHost = false;
    bool onlyProduct = true;  // --check takes no other option
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option != "--check" && option != "--product" && option != "--edition") onlyProduct = false;
        if (option == "--server") {
            server = true;
        } else if (option == "--client") {
            client = true;
        } else if (option == "--check") {
            check = true;
        } else if (option == "--force") {
            force = true;
        } else if (option == "--help" || option == "-h") {
            usage();
            return 0;
        } else if (option == "--edition" || option == "--install-folder" || option == "--program-folder" ||
                   option == "--connection" || option == "--remote-host" || option == "--product" ||
                   option == "--login-name") {
            if (i + 1 >= argc) return usage(option + " needs a value");
            const std::string value = argv[++i];
            if (option == "--edition") {
                edition = value;
            } else if (option == "--install-folder") {
                plan.installFolder = value;
                hasInstallFolder = true;
            } else if (option == "--program-folder") {
                plan.programFolder = value;
                hasProgramFolder = true;
            } else if (option == "--connection") {
                plan.connectionString = value;
                hasConnection = true;
            } else if (option == "--remote-host") {
                plan.remoteHost = value;
                hasRemoteHost = true;
            } else if (option == "--product") {
                plan.product = value;
            } else {
                plan.loginName = value;
            }
        } else {
            return usage("unknown argument: " + option);
        }
    }

    // The product code is a settings key name and an ini value: one line, no key separator.
    if (plan.product.empty() || plan.product.find_first_of("\\/\r\n") != std::string::npos)
        return usage("the product code must be a non-empty name without \\ or /");

    if (check) {
        if (!onlyProduct) return usage("--check takes only --product and --edition");
        if (!edition.empty() && edition != "single" && edition != "net")
            return usage("unknown edition '" + edition + "'");
        try {
            if (!orvex::setup::installationExists(plan.product)) return 1;
            if (edition.empty()) return 0;
            // The edition counts as installed once its database is set: its kind follows the edition.
            TOvRegister settings;
            settings.LoadServerSettings(plan.product);
            return orvex::codepage::asciiLower(settings.GetVersionType()) == edition &&
                           settings.Console().GetDBType() == (edition == "single" ? "Access" : "SQL")
                       ? 0
                       : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orvex-install: %s\n", e.what());
            return 1;
        }
    }

    if (edition == "single") {
        plan.edition = Edition::Single;
    } else if (edition == "net") {
        plan.edition = Edition::Net;
    } else {
        return usage(edition.empty() ? "--edition is required" : "unknown edition '" + edition + "'");
    }
    // Guessing would be harmful: a Console\ key on a client machine makes the client believe it
    // runs on the server machine.
    if (!server && !client) return usage("say what this machine holds: --server, --client or both");
    plan.server = server;
    plan.client = client;
    if (!hasInstallFolder || plan.installFolder.empty()) return usage("--install-folder is required");

    if (server) {
        if (!hasConnection || plan.connectionString.empty()) return usage("--server needs --connection");
        orvex::ado::ConnectionString connection;
        try {
            connection = orvex::ado::ConnectionString::parse(plan.connectionString);
        } catch (const std::exception& e) {
            return usage(e.what());
        }
        const std::string provider = connection.value("Provider");
        const std::string source = connection.value("Data Source");
        // The edition decides the database kind that the settings record (DBType), so the two
        // must agree.
        const char* expected = plan.edition == Edition::Single ? "SQLite" : "PostgreSQL";
        if (!orvex::codepage::equalsIgnoreCase(provider, expected))
            return usage(std::string("the ") + (plan.edition == Edition::Single ? "single-user" : "network") +
                         " edition's database is Provider=" + expected);
        // The in-process server opens the file from whatever folder the desktop was started in.
        if (plan.edition == Edition::Single && !std::filesystem::path(source).is_absolute())
            return usage("the database file needs its full path: Data Source=/...");
        if (plan.edition == Edition::Net && (source.empty() || connection.value("Initial Catalog").empty()))
            return usage("the database needs Data Source=<host[:port]> and Initial Catalog=<db>");
    } else if (hasConnection) {
        return usage("--connection belongs to the server installation (--server)");
    }

    if (client) {
        if (!hasProgramFolder || plan.programFolder.empty())
            return usage("--client needs --program-folder, the folder of orvex-desktop");
        if (plan.edition == Edition::Single && !plan.remoteHost.empty())
            return usage("the single-user edition runs the servers in-process: no --remote-host");
        if (plan.edition == Edition::Net && (!hasRemoteHost || plan.remoteHost.empty()))
            return usage("a network-edition client needs --remote-host, the host of orvex-host");
    } else if (hasProgramFolder || hasRemoteHost) {
        return usage("--program-folder and --remote-host belong to the client installation (--client)");
    }

    const std::string registryFolder = orvex::registryDirectory().string();
    try {
        if (!force) {
            if (orvex::setup::installationExists(plan.product)) {
                std::fprintf(stderr,
                             "orvex-install: %s is already installed for this user (settings in %s); "
                             "--force writes over it\n",
                             plan.product.c_str(), registryFolder.c_str());
                return 1;
            }
            // One ini file serves one product: another product's would lose its client.
            if (client) {
                const std::string other =
                    orvex::ini::readString(plan.programFolder / kDesktopIniFileName, "SYS", "Product", "");
                if (!other.empty() && other != plan.product) {
                    std::fprintf(stderr,
                                 "orvex-install: %s names the product %s; give another --program-folder, "
                                 "or --force to take it over\n",
                                 (plan.programFolder / kDesktopIniFileName).string().c_str(), other.c_str());
                    return 1;
                }
            }
        }
        std::filesystem::create_directories(plan.installFolder);
        orvex::setup::writeInstallation(plan);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-install: %s\n", e.what());
        return 1;
    }

    std::printf("orvex-install: installed %s, %s edition, for this user\n", plan.product.c_str(),
                plan.edition == Edition::Single ? "single-user" : "network");
    std::printf("  settings:        %s\n", registryFolder.c_str());
    std::printf("  install folder:  %s\n",
                std::filesystem::absolute(plan.installFolder).lexically_normal().string().c_str());
    if (server)
        std::printf("  server database: %s\n", orvex::ado::maskPassword(plan.connectionString).c_str());
    if (client) {
        std::printf("  client ini file: %s\n",
                    (std::filesystem::absolute(plan.programFolder) / kDesktopIniFileName).lexically_normal().string().c_str());
        std::printf("  server host:     %s\n", describe(plan.remoteHost, "(this machine, in-process)").c_str());
        std::printf("  login name:      %s\n", plan.loginName.c_str());
    }
    return 0;
}
