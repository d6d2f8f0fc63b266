#pragma once

#include <filesystem>
#include <string>

// The settings an installation leaves, written straight for the client tests' fixtures (the
// product itself installs through setup from its package): the settings tree with the product's
// values, the Console\ values of a server installation, the Desktop\ values of a client
// installation, and the client's Orvex_desktop.ini beside the program. The database and the
// registration of the server libraries are the fixture's own steps.
// Writes the settings, the one ini file and, for a server, the empty folders of its files
// (Console/RunTimeData/grid and Report); not for use from several threads at once.
namespace orvex::setup {

enum class Edition { Single, Net };

// The client's ini file, beside orvex-desktop: section "SYS", key "Product".
inline constexpr const char* kDesktopIniFileName = "Orvex_desktop.ini";

struct InstallationPlan {
    std::string product = "Orvex";  // the product code: name of the settings key and ini value
    Edition edition = Edition::Single;
    bool server = true;  // this machine holds the server installation (writes Console\)
    bool client = true;  // this machine runs the desktop (writes Desktop\ and the ini file)
    std::filesystem::path installFolder;  // the installation's own files: database, help, pictures
    std::filesystem::path programFolder;  // the folder of orvex-desktop, which gets the ini file
    std::string connectionString;  // server: the system database (its password is kept apart)
    std::string remoteHost;  // client: the application-server host; "" runs the servers in-process
    std::string loginName = "admin";  // client: the login name the first dialog offers
};

// True when the product's settings key exists for the current user.
bool installationExists(const std::string& product);

// Writes every value of the plan over what is there. Throws orvex::RegistryError or
// std::runtime_error (the message names the file) when a setting or the ini file cannot be written.
void writeInstallation(const InstallationPlan& plan);

// The form in which the settings keep a folder: its path with "\" at the end, since the system
// appends names to it with "\".
std::string settingsFolderText(const std::filesystem::path& folder);

}  // namespace orvex::setup
