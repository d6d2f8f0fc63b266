/*
 * Two start-up helpers: one turns the marker of an installation that stopped before showing the
 * first password into a message naming the database, its password masked; the other runs a
 * settings write and reports the first RegistryError once, its errno turned into a cause phrase.
 */
#include "client/desktop/startup_checks.h"

#include <cerrno>
#include <cstring>

#include "platform/ado/connection_string.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "schema/database_file.h"
#include "shared/g_register.h"
#include "shared/utl_public.h"

namespace orvex::client {
namespace {

// Maps the errno of a failed write to the phrase that follows the folder name in the box; 0 gives
// a plain "cannot write", any unlisted code adds strerror's text.
std::string causeText(int error) {
    switch (error) {
    case EROFS: return "在只读的文件系统上";
    case ENOSPC: return "所在的磁盘已满";
    case EDQUOT: return "超出了当前用户的磁盘配额";
    case EACCES:
    case EPERM: return "不允许当前用户写入";
    default: return error == 0 ? "不能写入" : std::string("不能写入(") + std::strerror(error) + ")";
    }
}

}  // namespace

std::string unshownPasswordProblem(const TConsole& console, const std::filesystem::path& installationFolder) {
    const std::string connection = console.GetDBconnStrWithoutPassword();
    if (connection.empty()) return {};
    std::string marker;
    try {
        marker = schema::firstPasswordMarker(connection, installationFolder.string());
    } catch (const std::exception&) {
        return {};  // settings the servers cannot read either: their own message says so
    }
    std::error_code error;
    // A failed existence check counts as no marker, so the start-up goes on.
    if (!std::filesystem::exists(marker, error)) return {};
    return "数据库" + ado::maskPassword(connection) +
           "的超级用户 admin 的初始密码从未显示过: 安装程序在显示它之前停止了, 所以现在用任何密码都不能登录。"
           "请重新运行安装程序(setup, 或 scripts/run): 它会为 admin 设置新的密码并显示出来, 数据库中的数据不变。";
}

void saveDesktopSetting(bool& told, const std::function<void()>& write) {
    try {
        write();
    } catch (const RegistryError& e) {
        // Later failures stay silent once the user was told.
        if (told) return;
        told = true;
        utl_public::ShowInfoBox("桌面程序无法保存设置: 设置文件夹" + registryDirectory().string() + causeText(e.error()) +
                                    "。程序照常运行, 但这次的登录名和服务器等设置不会保存。请让这个文件夹可以写入"
                                    "(或腾出磁盘空间)后重新启动桌面程序, 设置就会保存。",
                                ui::MB_OK | ui::MB_ICONWARNING);
    }
}

}  // namespace orvex::client
