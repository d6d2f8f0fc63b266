/*
 * Sets up a product's installation for the tests, with its settings in the current user's registry
 * and, on a client machine, an ini file in the program folder. writeInstallation always writes the
 * product key. It writes the Console key, the server's database settings and its runtime folders
 * only when the plan has a server, and the Desktop keys and the ini file only when it has a
 * client. Raw strings go through writeValues, and typed values through TOvRegister's setters,
 * after the key they live under has been written. installationExists checks only for the product
 * key. Failures throw rather than return a flag.
 */
#include "tests/client/desktop/settings_writer.h"

#include <fstream>
#include <stdexcept>

#include "platform/registry.h"
#include "shared/g_register.h"

namespace orvex::setup {

namespace {

// The product's own texts, as a package's installation script writes them.
const char* const kProductName = "澄岳ERP";
const char* const kProductDescription = "澄岳ERP 行政管理与档案管理系统";
const char* const kCurrentVersion = "1.0.0";
const char* const kReleaseDate = "2026-12-13";
const char* const kCaption = "澄岳ERP";
const char* const kHttp = "https://www.orvex.example/";
const char* const kEmail = "support@orvex.example";
const char* const kCopyRight = "Copyright (C) 澄岳信息技术有限公司";

// Opens the key with creation allowed, so a missing key and its missing parents are made; only a
// failure to open or create throws, naming the key. Values are written in list order under the
// given names.
void writeValues(const std::string& keyPath, std::initializer_list<std::pair<const char*, std::string>> values) {
    Registry registry(RegistryRoot::CurrentUser);
    if (!registry.openKey(keyPath, true)) throw RegistryError("cannot create the settings key " + keyPath);
    for (const auto& [name, value] : values) registry.writeString(name, value);
}

// Writes to a .tmp sibling and renames it over the target, so a reader never sees a half-written
// file and an existing ini is replaced. For product "P1" the file holds "[SYS]\r\nProduct=P1\r\n",
// with Windows line ends.
void writeIniFile(const std::filesystem::path& programFolder, const std::string& product) {
    std::filesystem::create_directories(programFolder);
    const std::filesystem::path file = programFolder / kDesktopIniFileName;
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "[SYS]\r\nProduct=" << product << "\r\n";
        // The flush is checked before the rename, so a failed write throws instead of replacing
        // the old file.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file);
}

}  // namespace

// A fresh TOvRegister pointed at the product is enough; nothing is written.
bool installationExists(const std::string& product) {
    TOvRegister settings;
    settings.SetProductKey(product);
    return settings.ProductKeyExists();
}

// Makes the folder absolute, drops trailing slashes and ends it with a backslash as the settings
// expect. "/tmp/i/" becomes "/tmp/i\\", and the root "/" stays "/" because of the size guard,
// giving "/\\".
std::string settingsFolderText(const std::filesystem::path& folder) {
    std::string text = std::filesystem::absolute(folder).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text + "\\";
}

void writeInstallation(const InstallationPlan& plan) {
    // Refused before any key is touched, so an empty product leaves the registry as it was.
    if (plan.product.empty()) throw std::runtime_error("the product code is empty");
    TOvRegister settings;
    settings.SetProductKey(plan.product);
    const std::string productPath = settings.ProductPath();
    const std::string installFolder = settingsFolderText(plan.installFolder);
    // Written on every machine; VersionType is "single" for the single-user edition and "net"
    // otherwise, and the empty values still create their names.
    writeValues(productPath, {
                                 {"ProductDesc", kProductDescription},
                                 {"ProductName", kProductName},
                                 {"VersionType", plan.edition == Edition::Single ? "single" : "net"},
                                 {"CurVersion", kCurrentVersion},
                                 {"ReleaseDate", kReleaseDate},
                                 {"SmtpServer", ""},
                                 {"UserID", ""},
                                 {"LoginKey", ""},
                             });
    // The raw Console values are written first, then the typed setters below fill in the install
    // path, database type and connection string.
    if (plan.server) {
        writeValues(productPath + "\\Console", {
                                                   {"Caption", kCaption},
                                                   {"Http", kHttp},
                                                   {"Email", kEmail},
                                                   {"CopyRight", kCopyRight},
                                                   {"AccessDBConnPw", ""},
                                                   {"SqlDBconnStr", ""},
                                                   {"Administrator", ""},
                                               });
        // Uses the same converted folder text that the Desktop key gets below, so server and
        // client name one installation.
        TConsole& console = settings.Console();
        console.SetInstallPath(installFolder);
        // SQLite stands where the single-user edition keeps its Access file.
        console.SetDBType(plan.edition == Edition::Single ? "Access" : "SQL");
        console.SetDBconnStr(plan.connectionString);
        // The server's files (grid layouts, report templates) live here; the file service hands
        // out nothing outside it.
        for (const char* folder : {"grid", "Report"})
            std::filesystem::create_directories(plan.installFolder / "Console" / "RunTimeData" / folder);
    }
    // Only here does the machine get a Desktop key and an ini file.
    if (plan.client) {
        writeValues(productPath + "\\Desktop", {
                                                   {"InstallPath", installFolder},
                                                   {"MenuKind", ""},
                                                   {"SyncMode", "0"},
                                               });
        TDesktop& desktop = settings.Desktop();
        // The host and name stored here are what the login dialog offers when it opens.
        desktop.SetRemoteHost(plan.remoteHost);
        desktop.SetLoginName(plan.loginName);
        writeValues(productPath + "\\Desktop\\Common", {{"BackGround", ""}});
        // The ini file comes last, after every registry key it points to has been written.
        writeIniFile(plan.programFolder, plan.product);
    }
}

}  // namespace orvex::setup
