// orvex-install: the small helper that the installation package's script and scripts/run call for
// what a script cannot carry (the installation itself is setup's, from the package):
//
//   orvex-install [--edition-settings single|net [--part client|server]]
//                 [--database "<connection string>" [--admin-password TEXT]]
//                 [--remote-host HOST] [--smtp-server HOST] [--smtp-user NAME] [--smtp-password TEXT]
//                 [--smtp-login-in-clear HOST|off] [--support-email ADDRESS] [--support-website URL]
//                 [--product CODE]
//   orvex-install --check [--edition single|net] [--product CODE]
//   orvex-install --password-shown [--product CODE]   (the password shown on standard input)
//   orvex-install --upgrade-database [--product CODE]
//
// --edition-settings removes the settings that only the other edition uses, so an edition
// installed over the other runs as itself: single removes the client's server host (its servers
// run in the desktop's process), net a single-user database (the SQLite file the host would
// otherwise serve; --part client removes it without a word about the server's database, which is
// another machine's business). --database keeps the server's database connection in the product's settings
// (the password scrambled, as the settings keep it) and creates the tables with orvex-initdb,
// beside this program, when the database has none yet; an existing database keeps its tables and
// rows, and on PostgreSQL its clients' reader role takes the connection's password again.
// --remote-host sets the client's server host ("host" or "host:port"). The support mail's
// account: --smtp-server, --smtp-user and --smtp-password (kept scrambled, as the client reads
// it) in the product's key, --smtp-login-in-clear as SmtpLoginInClear (the mail server that takes
// logins only in clear, named so; "off" removes it: the password then goes only over TLS),
// --support-email as Console\Email; --support-website (an http or https
// address) as Console\Http, which 支持网站 opens. --check answers 0 when the
// product's settings exist for the current user and 1 when they do not; with --edition, 0 only
// when it is installed as that edition with its database set and that database's first password
// shown. A new database's first password is printed once; a caller that holds it to show it
// later (ORVEX_SETUP_HOLDS_PASSWORD in its environment: setup, scripts/run) finds a marker of
// the database (schema::firstPasswordMarker) until it says, with --password-shown, that the
// password is shown (setup removes its own), and a run that
// finds the marker sets up that database again (see installDatabase). Exit status 2 for a wrong command
// line. The settings live under $ORVEX_REGISTRY as for every program of the system. Nothing
// printed holds a password.
#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/database_notices.h"
#include "platform/codepage.h"
#include "platform/disk_space.h"
#include "platform/registry.h"
#include "schema/database_contents.h"
#include "schema/database_file.h"
#include "schema/database_schema.h"
#include "setup/stop_point.h"
#include "shared/g_mystery.h"
#include "shared/g_register.h"
#include "shared/password_hash.h"
#include "shared/utl_public.h"

extern char** environ;

namespace {

int usage(const std::string& problem = {}) {
    if (!problem.empty()) std::fprintf(stderr, "orvex-install: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: orvex-install [--edition-settings single|net [--part client|server]]\n"
                 "                     [--database \"<connection string>\" [--admin-password TEXT]]\n"
                 "                     [--remote-host HOST] [--smtp-server HOST] [--smtp-user NAME]\n"
                 "                     [--smtp-password TEXT] [--smtp-login-in-clear HOST|off]\n"
                 "                     [--support-email ADDRESS]\n"
                 "                     [--support-website URL] [--product CODE]\n"
                 "       orvex-install --check [--edition single|net] [--product CODE]\n"
                 "       orvex-install --password-shown [--product CODE]\n"
                 "       orvex-install --upgrade-database [--product CODE]\n"
                 "  --edition-settings  remove the settings only the other edition uses: single, the\n"
                 "                    client's server host; net, a single-user (SQLite) database\n"
                 "  --part            the part being installed; client says nothing of the server's database\n"
                 "  --database        the server's database, its tables created when it has none:\n"
                 "                    Provider=SQLite;Data Source=<file>  or\n"
                 "                    Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;"
                 "User ID=<u>;Password=<p>\n"
                 "  --admin-password  the first password of the super user admin of a new database\n"
                 "                    (default: generated and printed once)\n"
                 "  --remote-host     the client's server: the host of orvex-host, \"host\" or \"host:port\"\n"
                 "  --smtp-server     the support mail's SMTP server (a host name or address; port 25)\n"
                 "  --smtp-user       its user name (AUTH LOGIN)\n"
                 "  --smtp-password   its password, kept scrambled\n"
                 "  --smtp-login-in-clear  the mail server, named again, takes logins only unencrypted:\n"
                 "                    its password may then go in clear (off: only over TLS, the default)\n"
                 "  --support-email   the support address: the question goes from it to it\n"
                 "  --support-website the support web site 支持网站 opens (http:// or https://)\n"
                 "  --product         the product code (default Orvex)\n"
                 "  --check           exit 0 when the product is installed for this user, 1 when not; with\n"
                 "                    --edition, installed as that edition with its database set\n"
                 "  --password-shown  the first password read from standard input has been shown to the\n"
                 "                    user (by the caller that held it): the marker of the database in the\n"
                 "                    settings goes when that is its super user's password\n"
                 "  --upgrade-database  add to the database in the settings what this version's schema adds\n");
    return 2;
}

// Removes what only the other edition uses; nothing is created where no settings exist yet. Each
// message says what was removed, so nothing is said where nothing was there.
void keepOnlyEditionSettings(const std::string& product, const std::string& edition, bool clientPart) {
    TOvRegister settings;
    settings.SetProductKey(product);
    orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
    if (edition == "single") {
        // An empty host is this process: the single-user edition's servers run in the desktop.
        if (!registry.openKey(settings.ProductPath() + "\\Desktop", false) || !registry.valueExists("RemoteHost")) return;
        const bool hadHost = registry.valueType("RemoteHost") != orvex::RegistryValueType::String ||
                             !utl_public::VarToTrimmedText(registry.readString("RemoteHost")).empty();
        registry.deleteValue("RemoteHost");
        if (hadHost) std::printf("orvex-install: 桌面程序在它自己的进程中运行服务器\n");
        return;
    }
    if (!registry.openKey(settings.ProductPath() + "\\Console", false)) return;
    // The single-user database is SQLite ("Access"); the network edition's server serves PostgreSQL.
    if (!orvex::codepage::equalsIgnoreCase(registry.readString("DBType"), "Access")) return;
    for (const char* name : {"DBType", "DBconnStr", "DBConnPW"}) registry.deleteValue(name);
    if (!clientPart)
        std::printf("orvex-install: 单机版的数据库不再是服务器的数据库; 请用 --database 设置网络版的数据库\n");
}

// The support mail's account and address, where the question window reads them, and the support
// web site's address, where the server's system information takes it from.
void writeMailSettings(const std::string& product, const std::map<std::string, std::string>& values) {
    TOvRegister settings;
    settings.SetProductKey(product);
    orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
    registry.openKey(settings.ProductPath(), true);
    if (values.contains("--smtp-server")) registry.writeString("SmtpServer", values.at("--smtp-server"));
    if (values.contains("--smtp-user")) registry.writeString("UserID", values.at("--smtp-user"));
    if (values.contains("--smtp-password"))
        registry.writeString("LoginKey", TMystery().ScramblePassword(values.at("--smtp-password")));
    if (values.contains("--smtp-login-in-clear")) {
        const std::string& server = values.at("--smtp-login-in-clear");
        if (server == "off") registry.deleteValue("SmtpLoginInClear");
        else registry.writeString("SmtpLoginInClear", server);
    }
    if (values.contains("--support-email") || values.contains("--support-website")) {
        registry.openKey(settings.ProductPath() + "\\Console", true);
        if (values.contains("--support-email")) registry.writeString("Email", values.at("--support-email"));
        if (values.contains("--support-website")) registry.writeString("Http", values.at("--support-website"));
    }
}

// orvex-initdb, beside this program, on the connection; its exit status.
int runInitdb(const std::string& connectionString, const std::string& adminPassword, bool renew = false) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string program = (self.parent_path() / "orvex-initdb").string();
    std::vector<std::string> argv{program, connectionString};
    if (renew) argv.push_back("--renew-admin-password");
    if (!adminPassword.empty()) argv.insert(argv.end(), {"--admin-password", adminPassword});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "orvex-install: 无法启动%s\n", program.c_str());
        return 1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        std::fprintf(stderr, "orvex-install: 等待%s结束时出错: %s\n", program.c_str(), std::strerror(errno));
        return 1;
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "orvex-install: %s被信号%d终止(%s)\n", program.c_str(), WTERMSIG(status), strsignal(WTERMSIG(status)));
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Writes the marker that says the new database's first password has not been shown yet, durably,
// before the database exists: a run stopped anywhere after this leaves a database nobody takes
// for the user's.
bool writeMarker(const std::string& marker) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) {
        const std::string folder = std::filesystem::path(marker).parent_path().string();
        if (error == ENOSPC)
            std::fprintf(stderr, "orvex-install: %s, 然后重新运行; 没有建立数据库。\n",
                         orvex::disk::diskFullText(folder, "新的数据库", orvex::schema::kNewDatabaseBytes).c_str());
        else
            std::fprintf(stderr, "orvex-install: 无法写入%s: %s\n", marker.c_str(), std::strerror(error));
        return false;
    }
    const int folder = ::open(std::filesystem::path(marker).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The stored password hash of the database's super user admin; "" when there is none.
std::string adminHash(const std::string& connectionString) {
    std::string hash;
    {
        orvex::ado::Connection database(connectionString);
        database.open();
        const auto admin = database.queryRaw("select passwd from sm_opr where code='admin'");
        admin->first();
        if (!admin->eof()) hash = admin->value(std::size_t{0}).toText();
    }
    orvex::ado::ConnectionPool::instance().clear();
    return hash;
}

// Keeps in the marker the hash of the password just given to admin (never the password), so that
// the holder can hand the password over even when the database cannot be reached by then (a
// network run whose host could not start stops the cluster it started before it shows the
// password): the marker goes when the password shown is the one it records. A marker that cannot
// be written stays as it was: the database is then judged on itself, as before.
void recordAdminInMarker(const std::string& marker, const std::string& connectionString) {
    try {
        const std::string hash = adminHash(connectionString);
        if (hash.empty() || hash.find('\n') != std::string::npos) return;
        const std::string temp = marker + ".new";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const std::string text = hash + "\n";
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok || ::rename(temp.c_str(), marker.c_str()) != 0) ::unlink(temp.c_str());
    } catch (const std::exception&) {
        orvex::ado::ConnectionPool::instance().clear();
    }
}

// The admin hash a marker records; "" when it records none. Read only from a small plain file.
std::string markerAdminHash(const std::string& marker) {
    const int fd = ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= 4096) {
        text.resize(static_cast<std::size_t>(info.st_size));
        if (::read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) text.clear();
    }
    ::close(fd);
    if (text.empty() || text.back() != '\n') return {};
    text.pop_back();
    return text;
}

// The installation this program belongs to: the folder above its bin/.
std::string installationFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path().string();
}

// What the database holds; false, with the reason said, when it cannot be read: a database that
// cannot be judged is never taken for an empty one.
bool judgeDatabase(const std::string& connectionString, const std::string& masked, orvex::schema::DatabaseContents& found) {
    try {
        found = orvex::schema::readDatabaseContents(connectionString);
        return true;
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        std::fprintf(stderr, "orvex-install: 无法读出数据库%s中有什么, 数据库和设置都没有改变: %s\n", masked.c_str(), e.what());
        return false;
    }
}

// Takes the tables out of a database that holds no row, so that it is made anew; false, with the
// reason said, when that cannot be done or a row was written meanwhile.
bool emptyDatabase(const std::string& connectionString, const std::string& masked) {
    try {
        if (orvex::schema::emptyUnfinishedDatabase(connectionString)) return true;
        std::fprintf(stderr, "orvex-install: 数据库%s中刚刚写入了数据: 保留它, 数据库和设置都没有改变; 请重新运行\n", masked.c_str());
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        std::fprintf(stderr, "orvex-install: 数据库%s不能重新建立, 数据库和设置都没有改变: %s\n", masked.c_str(), e.what());
    }
    return false;
}

// Names the database in the product's settings, once it is ready to serve.
bool nameInSettings(const std::string& product, const std::string& connectionString, bool sqlite) {
    try {
        TOvRegister settings;
        settings.SetProductKey(product);
        TConsole& console = settings.Console();
        // SQLite stands where the single-user edition keeps its Access file.
        console.SetDBType(sqlite ? "Access" : "SQL");
        console.SetDBconnStr(connectionString);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-install: 数据库已就绪, 但设置没有改变: %s\n", e.what());
        return false;
    }
}

// The newest version of the product that has installed or upgraded the database, which an
// older one must not undo: kept in a table of its own, beside the schema's fingerprint, which the
// schema declares and makes (so a move of the database carries it).
using orvex::schema::kProductVersionTable;

// The version the database records; "" when none (made before versions were recorded).
std::string recordedVersion(orvex::ado::Connection& connection) {
    const bool sqlite = connection.dialect() == orvex::ado::Dialect::SQLite;
    const std::string table = std::string("'") + kProductVersionTable + "'";
    const auto found = connection.queryRaw(
        sqlite ? "select count(*) from sqlite_master where type='table' and name=" + table
               : "select count(*) from information_schema.tables where table_schema=current_schema() and table_name=" + table);
    if (found->value(std::size_t{0}).toInt64() == 0) return {};
    const auto rows = connection.queryRaw(std::string("select version from ") + kProductVersionTable + " where id=1");
    rows->first();
    return rows->eof() ? std::string() : rows->value(std::size_t{0}).toText();
}

// False, with both versions named, when a newer version of the product already worked on the
// database: this older one would take back what that one added. Nothing is changed then.
bool notNewerThanThisVersion(const std::string& connectionString, const std::string& masked) {
    try {
        std::string recorded;
        {
            orvex::ado::Connection connection(connectionString);
            connection.open();
            recorded = recordedVersion(connection);
        }
        orvex::ado::ConnectionPool::instance().clear();
        if (!orvex::schema::versionIsNewer(recorded, ORVEX_PRODUCT_VERSION)) return true;
        std::fprintf(stderr,
                     "orvex-install: 数据库%s已由本系统较新的%s版安装或升级过, 这个安装包是较旧的%s版: 它不能用于这个数据库, "
                     "数据库和设置都没有改变。请安装%s版或更新的版本。\n",
                     masked.c_str(), recorded.c_str(), ORVEX_PRODUCT_VERSION, recorded.c_str());
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        std::fprintf(stderr, "orvex-install: 无法读出数据库%s记录的版本, 数据库和设置都没有改变: %s\n", masked.c_str(), e.what());
    }
    return false;
}

// Records this version in the database once it serves it; false, said, when it cannot be.
bool recordThisVersion(const std::string& connectionString) {
    try {
        {
            orvex::ado::Connection connection(connectionString);
            connection.open();
            if (recordedVersion(connection) != ORVEX_PRODUCT_VERSION) {
                orvex::schema::createProductVersionTable(connection);
                connection.beginTrans();
                connection.executeRaw(std::string("delete from ") + kProductVersionTable);
                connection.executeRaw(std::string("insert into ") + kProductVersionTable + " (id, version) values (1, '" +
                                      ORVEX_PRODUCT_VERSION + "')");
                connection.commitTrans();
            }
        }
        orvex::ado::ConnectionPool::instance().clear();
        return true;
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        std::fprintf(stderr, "orvex-install: 无法在数据库中记录版本%s: %s\n", ORVEX_PRODUCT_VERSION, e.what());
        return false;
    }
}

// Brings a kept database to this version of the schema; false when it cannot be.
bool upgradeKeptDatabase(const std::string& connectionString) {
    // A database made by an earlier version gets what this version's schema adds; the servers
    // log the clients' reader in with the password just set, which may be new.
    try {
        std::vector<std::string> leftOut;
        const std::vector<std::string> added = orvex::schema::upgradeDatabase(connectionString, &leftOut);
        for (const std::string& item : added) std::printf("orvex-install: %s\n", item.c_str());
        // A key the rows break is told with what to do; the database works on without it.
        for (const std::string& item : leftOut) std::fprintf(stderr, "orvex-install: %s\n", item.c_str());
        if (!leftOut.empty())
            std::printf("orvex-install: 数据库的结构还不是%s版: 除了上面没有加上的键, 其余都已补上\n",
                        orvex::schema::schemaVersion().c_str());
        else
            std::printf("orvex-install: 数据库的结构已是%s版%s\n", orvex::schema::schemaVersion().c_str(),
                        added.empty() ? "(没有需要补上的)" : "");
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        std::fprintf(stderr, "orvex-install: 数据库不能升级到这个版本, 什么也没有改变: %s\n", e.what());
        return false;
    }
    orvex::ado::ConnectionPool::instance().clear();
    return true;
}

int installDatabase(const std::string& product, const std::string& connectionString, const std::string& adminPassword) {
    orvex::ado::ConnectionString parsed;
    try {
        parsed = orvex::ado::ConnectionString::parse(connectionString);
    } catch (const std::exception& e) {
        return usage(std::string("连接串有错: ") + e.what());
    }
    const std::string provider = parsed.value("Provider");
    const bool sqlite = orvex::codepage::equalsIgnoreCase(provider, "SQLite");
    if (!sqlite && !orvex::codepage::equalsIgnoreCase(provider, "PostgreSQL"))
        return usage("数据库须是 Provider=SQLite 或 Provider=PostgreSQL");
    // The in-process server opens the file from whatever folder the desktop was started in.
    if (sqlite && !std::filesystem::path(parsed.value("Data Source")).is_absolute())
        return usage("数据库文件须给出完整路径: Data Source=/...");
    if (!sqlite && (parsed.value("Data Source").empty() || parsed.value("Initial Catalog").empty()))
        return usage("数据库须给出 Data Source=<host[:port]> 和 Initial Catalog=<db>");
    // A database whose first password was never shown was handed to nobody, so it is not the
    // user's to keep as it stands: its super user gets a new password, shown now. A database that
    // holds no row at all (made and never finished) is made anew. Nothing else is ever removed:
    // what holds rows is somebody's, whatever file lies beside it. One rule for both editions.
    const std::string file = sqlite ? parsed.value("Data Source") : std::string();
    const std::string marker = orvex::schema::firstPasswordMarker(connectionString, installationFolder());
    const std::string masked = orvex::ado::maskPassword(connectionString);
    std::error_code error;
    bool unshown = std::filesystem::exists(marker, error);
    const bool callerHoldsPassword = std::getenv(orvex::schema::kPasswordHeldVariable) != nullptr;
    // A password given on the command line, or printed straight to whoever ran this, is shown.
    const bool shownHere = !adminPassword.empty() || !callerHoldsPassword;
    // A file that cannot serve is refused before anything is written, to it or to the settings.
    if (sqlite) {
        if (const std::string problem = orvex::schema::databaseFileProblem(file, false); !problem.empty()) {
            std::fprintf(stderr, "orvex-install: %s\n", problem.c_str());
            return 1;
        }
    }
    orvex::schema::DatabaseContents found;
    if (!judgeDatabase(connectionString, masked, found)) return 1;
    // Another program's database, even one whose tables hold no row yet, is none of this
    // system's to change: refused before anything is written, naming what it holds.
    if (!found.foreignObjects.empty()) {
        std::string named;
        for (const std::string& object : found.foreignObjects) named += (named.empty() ? "" : "、") + object;
        std::fprintf(stderr, "orvex-install: 数据库%s中有不是本系统的数据表或对象(%s%s): 它不是本系统的数据库, 安装程序不会改变它; "
                             "数据库和设置都没有改变。请给出一个空的数据库, 或者一个还不存在的数据库的名字\n",
                     masked.c_str(), named.c_str(), found.moreForeignObjects ? "等" : "");
        return 1;
    }
    if (found.hasTables && !found.hasRows) {
        if (unshown) std::printf("orvex-install: 数据库%s上次没有建成(它的初始密码也从未显示过): 重新建立\n", masked.c_str());
        else std::printf("orvex-install: 数据库%s上次没有建成(其中没有任何数据): 重新建立\n", masked.c_str());
        if (!emptyDatabase(connectionString, masked)) return 1;
        found.hasTables = false;
    }
    if (!found.hasTables) {
        // The marker stands before the database is made and the settings name it: a run stopped
        // anywhere after this leaves a database nobody takes for the user's. The caller that
        // holds the password removes it once the password is shown.
        if (adminPassword.empty() && callerHoldsPassword && !writeMarker(marker)) return 1;
        if (runInitdb(connectionString, adminPassword) != 0) {
            std::fprintf(stderr, "orvex-install: 数据库%s没有建成, 设置没有改变\n", masked.c_str());
            return 1;
        }
        if (!recordThisVersion(connectionString) || !nameInSettings(product, connectionString, sqlite)) return 1;
        if (shownHere) std::filesystem::remove(marker, error);
        else recordAdminInMarker(marker, connectionString);
        orvex::setup::stopPoint("initdb");
        return 0;
    }
    if (!found.hasOperatorsTable) {
        std::fprintf(stderr, "orvex-install: 数据库%s中已有别的数据表, 不是本系统的数据库; 数据库和设置都没有改变。请给出一个空的数据库, "
                             "或者一个还不存在的数据库的名字\n", masked.c_str());
        return 1;
    }
    if (!notNewerThanThisVersion(connectionString, masked)) return 1;
    // Users' own operators without admin: somebody logged in and made them, so the password
    // was handed over whatever the marker says.
    if (unshown && !found.hasAdmin) {
        std::printf("orvex-install: 数据库%s中已有数据, 没有超级用户 admin: 它已在使用中, 保留数据库和其中的数据表与用户\n",
                    masked.c_str());
        std::filesystem::remove(marker, error);
        unshown = false;
    } else if (unshown) {
        std::printf("orvex-install: 数据库%s建立后它的初始密码从未显示过: 为超级用户 admin 设置新的密码, 数据库中的数据不变\n",
                    masked.c_str());
    } else {
        std::printf("orvex-install: 保留数据库%s和其中的数据表与用户\n", masked.c_str());
    }
    if (!upgradeKeptDatabase(connectionString)) return 1;
    if (unshown && runInitdb(connectionString, adminPassword, true) != 0) {
        std::fprintf(stderr, "orvex-install: 没有为数据库%s的超级用户 admin 设置新的密码, 设置没有改变\n", masked.c_str());
        return 1;
    }
    if (!recordThisVersion(connectionString) || !nameInSettings(product, connectionString, sqlite)) return 1;
    if (unshown && shownHere) std::filesystem::remove(marker, error);
    else if (unshown) recordAdminInMarker(marker, connectionString);
    return 0;
}

// The PostgreSQL database of a single-user installation whose database was upgraded (数据库升级:
// its settings say the single-user edition and DBType SQL), with its password; "" for any other
// installation. A reinstall of the single-user edition keeps that database: the SQLite file the
// package's script names holds the data as they were before the upgrade.
std::string upgradedSingleUserDatabase(const std::string& product) {
    try {
        TOvRegister settings;
        if (!settings.LoadServerSettings(product)) return {};
        if (!orvex::codepage::equalsIgnoreCase(settings.GetVersionType(), "single") ||
            !orvex::codepage::equalsIgnoreCase(settings.Console().GetDBType(), "SQL"))
            return {};
        const std::string connection = settings.Console().GetDBconnStr();
        const auto parsed = orvex::ado::ConnectionString::parse(connection);
        return orvex::codepage::equalsIgnoreCase(parsed.value("Provider"), "PostgreSQL") ? connection : std::string();
    } catch (const std::exception&) {
        return {};  // settings that cannot be read name no database to keep
    }
}

// The marker of the database the settings name ("" when they name none).
std::string settingsDatabaseMarker(const std::string& product) {
    TOvRegister settings;
    if (!settings.LoadServerSettings(product)) return {};
    const std::string connection = settings.Console().GetDBconnStrWithoutPassword();
    if (connection.empty()) return {};
    try {
        return orvex::schema::firstPasswordMarker(connection, installationFolder());
    } catch (const std::exception&) {
        return {};
    }
}

// Brings the database the settings name to this version of the schema, as --database does for a
// database it keeps: a run that finds the edition installed still adds what this version adds.
int upgradeSettingsDatabase(const std::string& product) {
    std::string connection;
    try {
        TOvRegister settings;
        if (settings.LoadServerSettings(product)) connection = settings.Console().GetDBconnStr();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-install: %s\n", e.what());
        return 1;
    }
    if (connection.empty()) {
        std::fprintf(stderr, "orvex-install: 设置中没有服务器的数据库; 请用 --database 设置它\n");
        return 1;
    }
    const std::string masked = orvex::ado::maskPassword(connection);
    return notNewerThanThisVersion(connection, masked) && upgradeKeptDatabase(connection) && recordThisVersion(connection) ? 0 : 1;
}

// The caller showed the password it read from standard input: the marker of the database the
// settings name goes when that is the password of its super user admin. Judged on the database,
// not on what the caller believes the settings name: the run that printed it may have stopped
// before its settings were put in place, and then another database's marker stays.
int passwordShown(const std::string& product) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    try {
        TOvRegister settings;
        if (password.empty() || !settings.LoadServerSettings(product)) return 0;
        const std::string connection = settings.Console().GetDBconnStr();
        if (connection.empty()) return 0;
        const std::string marker = orvex::schema::firstPasswordMarker(connection, installationFolder());
        std::error_code error;
        if (!std::filesystem::exists(marker, error)) return 0;
        bool matches = false;
        {
            orvex::ado::Connection database(connection);
            database.open();
            const auto admin = database.queryRaw("select passwd from sm_opr where code='admin'");
            for (admin->first(); !admin->eof(); admin->next())
                matches = matches || orvex::passwordMatches(admin->value(std::size_t{0}).toText(),
                                                                    TMystery().ScramblePassword(password));
        }
        orvex::ado::ConnectionPool::instance().clear();
        if (matches) std::filesystem::remove(marker, error);
        return 0;
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        // The database out of reach (its cluster stopped by a failed run): the marker's record
        // of the password given to admin judges instead.
        try {
            TOvRegister settings;
            settings.LoadServerSettings(product);
            const std::string marker =
                orvex::schema::firstPasswordMarker(settings.Console().GetDBconnStr(), installationFolder());
            const std::string hash = markerAdminHash(marker);
            if (!hash.empty() && orvex::passwordMatches(hash, TMystery().ScramblePassword(password))) {
                std::error_code error;
                std::filesystem::remove(marker, error);
                return 0;
            }
        } catch (const std::exception&) {
        }
        std::fprintf(stderr, "orvex-install: 无法确认设置中的数据库的初始密码已显示: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Its lines and its failures' lines, on one terminal or one pipe, in the order they happen.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // What the database layer finds wrong and no failure names (a bound the database may not keep).
    orvex::ado::setWarningSink([](std::string_view text) {
        std::fprintf(stderr, "orvex-install: %.*s\n", static_cast<int>(text.size()), text.data());
    });
    std::string product = "Orvex", connection, password, remoteHost, edition, editionSettings, part;
    bool check = false, shown = false, upgrade = false, hasConnection = false, hasHost = false, hasPassword = false, hasEdition = false;
    std::map<std::string, std::string> mail;  // the support mail's options as given
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--check") {
            check = true;
        } else if (option == "--password-shown") {
            shown = true;
        } else if (option == "--upgrade-database") {
            upgrade = true;
        } else if (option == "--help" || option == "-h") {
            usage();
            return 0;
        } else if (option == "--database" || option == "--remote-host" || option == "--product" ||
                   option == "--admin-password" || option == "--edition" || option == "--edition-settings" ||
                   option == "--smtp-server" || option == "--smtp-user" || option == "--smtp-password" ||
                   option == "--smtp-login-in-clear" ||
                   option == "--support-email" || option == "--support-website" || option == "--part") {
            if (i + 1 >= argc) return usage(option + " 须给出一个值");
            const std::string value = argv[++i];
            if (option == "--database") { connection = value; hasConnection = true; }
            else if (option == "--remote-host") { remoteHost = value; hasHost = true; }
            else if (option == "--admin-password") { password = value; hasPassword = true; }
            else if (option == "--edition") { edition = value; hasEdition = true; }
            else if (option == "--edition-settings") editionSettings = value;
            else if (option == "--product") product = value;
            else if (option == "--part") part = value;
            else if (value.empty() || value.find_first_of("\r\n") != std::string::npos) return usage(option + " 须给出一行之内的值");
            else mail[option] = value;
        } else {
            return usage("不认识的参数: " + option);
        }
    }
    // The product code is a settings key name: one line, no key separator.
    if (product.empty() || product.find_first_of("\\/\r\n") != std::string::npos)
        return usage("产品代码须是不含 \\ 和 / 的非空名字");

    if (upgrade) {
        if (shown || check || hasConnection || hasHost || hasPassword || hasEdition || !mail.empty() ||
            !editionSettings.empty() || !part.empty())
            return usage("--upgrade-database 只能和 --product 一起使用");
        return upgradeSettingsDatabase(product);
    }
    if (shown) {
        if (check || hasConnection || hasHost || hasPassword || hasEdition || !mail.empty() || !editionSettings.empty() ||
            !part.empty())
            return usage("--password-shown 只能和 --product 一起使用");
        return passwordShown(product);
    }
    if (check) {
        if (hasConnection || hasHost || hasPassword || !mail.empty() || !editionSettings.empty() || !part.empty())
            return usage("--check 只能和 --product、--edition 一起使用");
        if (hasEdition && edition != "single" && edition != "net") return usage("不认识的版本 '" + edition + "'");
        try {
            TOvRegister settings;
            settings.SetProductKey(product);
            if (!settings.ProductKeyExists()) return 1;
            if (!hasEdition) return 0;
            // The edition counts as installed once its database is set: its kind follows the edition,
            // and its first password has been shown (else the database is to be set up again).
            settings.LoadServerSettings(product);
            const std::string marker = settingsDatabaseMarker(product);
            std::error_code error;
            return orvex::codepage::asciiLower(settings.GetVersionType()) == edition &&
                           settings.Console().GetDBType() == (edition == "single" ? "Access" : "SQL") &&
                           (marker.empty() || !std::filesystem::exists(marker, error))
                       ? 0
                       : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orvex-install: %s\n", e.what());
            return 1;
        }
    }
    if (hasEdition) return usage("--edition 只属于 --check");
    if (!editionSettings.empty() && editionSettings != "single" && editionSettings != "net")
        return usage("不认识的版本 '" + editionSettings + "'");
    if (!hasConnection && !hasHost && mail.empty() && editionSettings.empty())
        return usage("请说明要设置什么: --database、--remote-host、支持邮件的选项或 --edition-settings");
    if ((hasConnection && connection.empty()) || (hasHost && remoteHost.empty()))
        return usage("--database 和 --remote-host 须给出一个值");
    if (hasPassword && !hasConnection) return usage("--admin-password 只属于 --database");
    if (hasHost && editionSettings == "single") return usage("单机版没有服务器主机");
    if (!part.empty() && (editionSettings.empty() || (part != "client" && part != "server")))
        return usage("--part 只属于 --edition-settings, 其值是 client 或 server");
    // The address 支持网站 opens: only a web address, as the desktop opens nothing else.
    if (mail.contains("--support-website")) {
        const std::string& site = mail.at("--support-website");
        if (!site.starts_with("http://") && !site.starts_with("https://"))
            return usage("--support-website 须是 http:// 或 https:// 地址");
    }
    // The single-user edition installed again over an installation whose database was upgraded
    // to PostgreSQL goes on with that database, said before anything changes.
    if (hasConnection && editionSettings == "single") {
        std::string file;
        try {
            const auto parsed = orvex::ado::ConnectionString::parse(connection);
            if (orvex::codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite")) file = parsed.value("Data Source");
        } catch (const std::exception&) {
        }
        if (const std::string upgraded = file.empty() ? "" : upgradedSingleUserDatabase(product); !upgraded.empty()) {
            std::printf("orvex-install: 这套单机版的数据库已升级到PostgreSQL数据库%s: 继续使用它, 不使用%s(升级前的数据)\n",
                        orvex::ado::maskPassword(upgraded).c_str(), file.c_str());
            connection = upgraded;
        }
    }
    try {
        if (!editionSettings.empty()) keepOnlyEditionSettings(product, editionSettings, part == "client");
        if (hasHost) {
            TOvRegister settings;
            settings.SetProductKey(product);
            settings.Desktop().SetRemoteHost(remoteHost);
        }
        if (!mail.empty()) writeMailSettings(product, mail);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-install: %s\n", e.what());
        return 1;
    }
    return hasConnection ? installDatabase(product, connection, password) : 0;
}
