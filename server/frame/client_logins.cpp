#include "server/frame/client_logins.h"

#include <stdexcept>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/physical_connection.h"
#include "platform/ado/connection_string.h"

namespace orvex::server {

namespace {

enum class LoginTrouble { ServerUnreachable, ServerBusy, SessionsFull, RoleNotSet };

// Why the role's login was refused, as a new login of the server's own sees the database server
// now (a session kept open from before would still work while the server refuses new logins).
LoginTrouble troubleOf(const std::string& ownConnectionString, const std::string& role) {
    try {
        const auto own = ado::openPhysicalConnection(ado::ConnectionString::parse(ownConnectionString));
        // The role and its seats (the reader logs in through "<reader>_<n>", a seat picked at
        // random, a few tried): when most of them are at their connection limit, the logins
        // tried found no free one.
        const auto rows = own->query(
            "select count(*) filter (where r.rolcanlogin) as logins, count(*) filter (where r.rolcanlogin and "
            "r.rolconnlimit >= 0 and (select count(*) from pg_stat_activity a where a.usesysid = r.oid) >= "
            "r.rolconnlimit) as full from pg_roles r where r.rolname = :H_role or (left(r.rolname, length(:H_role) + 1) "
            "= :H_role || '_' and substr(r.rolname, length(:H_role) + 2) ~ '^[0-9]+$')",
            {{"H_role", Variant(role)}}, false);
        const std::int64_t logins = rows->value("logins").toInt64();
        return logins > 0 && 4 * rows->value("full").toInt64() >= 3 * logins ? LoginTrouble::SessionsFull
                                                                            : LoginTrouble::RoleNotSet;
    } catch (const std::exception&) {
        return LoginTrouble::ServerUnreachable;
    }
}

}  // namespace

void openClientLogin(std::optional<Tdpo_connect>& opened, const std::string& ownConnectionString,
                     const std::string& connectionString, const char* who, const char* notDone) {
    std::string failure;
    bool unanswered = false;
    const auto open = [&] {
        try {
            opened.emplace(connectionString);
            return true;
        } catch (const ado::AdoError& e) {
            failure = e.what();
            unanswered = e.state() == ado::kLoginUnansweredState;
            return false;
        }
    };
    if (open()) return;
    const std::string name = ado::ConnectionString::parse(connectionString).user();
    // A login the database server did not get round to answering says nothing of the role.
    const auto busy = [&] {
        return std::string("数据库服务器没有及时完成") + who + name + "的登录（它可能正忙），" + notDone +
               "请稍后再试。";
    };
    std::string message;
    switch (unanswered ? LoginTrouble::ServerBusy : troubleOf(ownConnectionString, name)) {
    case LoginTrouble::ServerBusy:
        message = busy();
        break;
    case LoginTrouble::ServerUnreachable:
        message = std::string("服务器暂时连接不上数据库服务器（它可能正在重新启动、已停止或连接已满），") + notDone +
                  "请稍后再试；若一直如此，请检查数据库服务。";
        break;
    case LoginTrouble::SessionsFull:
        message = std::string(who) + name + "在数据库中的连接都在使用中，已达数据库允许的上限，" + notDone +
                  "请等其他查询或命令结束后再试。";
        break;
    case LoginTrouble::RoleNotSet:
        // The database server may have come back between the login and the look at it.
        if (open()) return;
        message = unanswered ? busy()
                             : std::string("服务器不能以") + who + name + "登录数据库，" + notDone +
                                   "请在服务器上运行 orvex-install --database 重新设置数据库连接。";
        break;
    }
    throw std::runtime_error(message + "\n详细信息: " + failure);
}

std::string adminRightRefusal(const std::string& ownConnectionString, const std::string& adminConnectionString,
                              const std::string& detail) {
    const std::string role = ado::ConnectionString::parse(adminConnectionString).user();
    bool granted = false;
    try {
        ado::Connection own(ownConnectionString);
        own.open();
        granted = own.query("select has_table_privilege(:H_role, 'sm_parameter', 'select') and has_table_privilege("
                            ":H_role, 'sm_parameter', 'insert') and has_table_privilege(:H_role, 'sm_parameter', "
                            "'update') and has_table_privilege(:H_role, 'sm_parameter', 'delete') as granted",
                            {{"H_role", Variant(role)}})
                      ->value("granted")
                      .toBool();
    } catch (const std::exception&) {
        // the role or the table is not even there: the installation's business
    }
    if (!granted)
        return "数据库没有授予管理用户读写系统数据表的权限，命令没有执行。请在服务器上运行 orvex-install --database "
               "重新授予数据库的权限。\n详细信息: " + detail;
    return "管理用户没有执行这条命令的权限，命令没有执行：命令只能读写系统数据表中的数据，不能读写会话表 sm_session "
           "和人员密码 sm_opr.passwd，也不能创建、修改或删除数据库中的对象。\n详细信息: " + detail;
}

}  // namespace orvex::server
