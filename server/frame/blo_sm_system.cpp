#include "server/frame/blo_sm_system.h"

#include <memory>
#include <utility>

#include "platform/ado/connection.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "schema/database_schema.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

constexpr std::int32_t kInstallationLost = 600000;
constexpr std::int32_t kDatabaseUnreadable = 600001;
constexpr std::int32_t kNoServerInstalled = 600002;

const char* const kVersionLostText = "由于当前版本信息丢失，请重新安装澄岳ERP！";
const char* const kSystemLostText = "由于系统信息丢失，请重新安装澄岳ERP！";
const char* const kDatabaseUnreadableText = "从数据库中去信息失败.可能是数据库连接错误";
const char* const kNoServerInstalledText = "你的选择的服务器没有安装服务端程序，请重新选择服务器";

const char* const kCompanySql = "Select * from sm_parameter where name='公司名称'";
const char* const kServerDateFormat = "yyyy-mm-dd";

int refuse(std::int32_t number, const char* message, std::int32_t& rstno, std::string& rststr) {
    rstno = number;
    rststr = message;
    return 0;
}

// Throws whatever the database raises, and for a missing row or a NULL value; the connection
// goes back to the pool either way.
std::string readCompany(const std::string& connectionString) {
    orvex::ado::Connection connection(connectionString);
    connection.open();
    std::shared_ptr<orvex::Recordset> rows = connection.queryRaw(kCompanySql);
    return utl_public::VarToTrimmedText(rows->value("hvalue").toText());
}

// A database that records this version without holding all of its structure was changed by a
// restore or upgrade that never finished: the desktop names what is missing at every start, and
// still lets the administrator in to restore a backup.
std::string structureProblem(const std::string& connectionString) {
    try {
        return orvex::schema::structureProblem(connectionString);
    } catch (const std::exception&) {
        return {};  // the company was read just now: what fails here is the windows' to tell
    }
}

std::string serverPath(const std::string& installPath) {
    std::string path = utl_public::VarToTrimmedText(installPath);
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

}  // namespace

int blo_sm_system_getinfo(const std::string& Product, const std::string&, Variant& SysParamstr, std::int32_t& rstno,
                          std::string& rststr, Variant&) {
    if (Product.empty()) return refuse(kInstallationLost, kVersionLostText, rstno, rststr);
    TOvRegister settings;
    if (!settings.LoadServerSettings(Product)) return refuse(kInstallationLost, kVersionLostText, rstno, rststr);
    std::string versionType = orvex::codepage::asciiLower(settings.GetVersionType());
    if (versionType != "single" && versionType != "net")
        return refuse(kInstallationLost, kVersionLostText, rstno, rststr);
    TConsole& console = settings.Console();
    if (!console.ConsoleKeyExists()) return refuse(kNoServerInstalled, kNoServerInstalledText, rstno, rststr);
    if (utl_public::VarToTrimmedText(console.GetCopyRight()).empty())
        return refuse(kInstallationLost, kSystemLostText, rstno, rststr);

    std::string fullConnectionString = console.GetDBconnStr();
    std::string company;
    try {
        company = readCompany(fullConnectionString);
    } catch (...) {
        return refuse(kDatabaseUnreadable, kDatabaseUnreadableText, rstno, rststr);
    }

    // Process-wide on purpose: every later date-to-text conversion of this server follows it.
    orvex::formats::setShortDateFormat(kServerDateFormat);
    std::string serverDate = orvex::formats::formatDate(orvex::clock::now());

    // DBconnStr goes out without its password: the clients send it back with every call and the
    // server joins its own password in, so the password never leaves the server.
    const std::pair<const char*, std::string> rows[] = {
        {"Product", Product},
        {"DBconnStr", console.GetDBconnStrWithoutPassword()},
        {"SvrPath", serverPath(console.GetInstallPath())},
        {"Caption", console.GetCaption()},
        {"ServerDate", serverDate},
        {"Company", company},
        {"Email", console.GetEmail()},
        {"Http", console.GetHttp()},
        {"DBType", console.GetDBType()},
    };
    TOvParameters bag;
    for (const auto& [name, value] : rows) bag.SetParam(name, Variant(value));
    if (const std::string problem = structureProblem(fullConnectionString); !problem.empty())
        bag.SetParam("StructureProblem", Variant(problem));
    SysParamstr = bag.GetData();
    return 1;
}
