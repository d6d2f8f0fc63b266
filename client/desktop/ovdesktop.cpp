#include "client/desktop/ovdesktop.h"

#include <future>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>

#include "client/calls/cio_sm_events_notify.h"
#include "client/calls/cio_sm_file.h"
#include "client/calls/cio_sm_opr.h"
#include "client/calls/cio_sm_opr_subsystem.h"
#include "client/calls/cio_sm_parameter.h"
#include "client/calls/cio_sm_pgm.h"
#include "client/calls/cio_sm_subsystem.h"
#include "client/calls/cio_sm_subsystem_pgm.h"
#include "client/calls/cio_sm_system.h"
#include "client/calls/client_object.h"
#include "client/controls/ovedit.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/startup_checks.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/hresult.h"
#include "platform/ini_file.h"
#include "platform/net.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "schema/database_file.h"
#include "shared/utl_public.h"

namespace {

namespace ui = orvex::ui;

const char* const kIniFileName = "Orvex_desktop.ini";
const char* const kIniMissingText = "文件丢失,请重新安装系统";
const char* const kProductMissingText = "当前运行的系统信息丢失";
const char* const kWorkstationPrefix = "工作站: ";
// Ism_opr.Login's rstno for a login name it does not know (a wrong password has another).
constexpr std::int32_t kUnknownLoginName = 600002;

TOvDeskTop* instance = nullptr;

std::filesystem::path runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return program.parent_path();
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

// The field of the first row as text; the empty text for Unassigned and Null.
std::string fieldText(const orvex::Recordset& rows, std::string_view name) {
    const orvex::Variant& value = rows.cell(0, rows.fieldIndex(name));
    return value.isEmpty() || value.isNull() ? std::string() : value.toText();
}

}  // namespace

TOvDeskTop::TOvDeskTop(std::filesystem::path programFolder)
    : programFolder_(programFolder.empty() ? runningProgramFolder() : std::move(programFolder)),
      register_(std::make_unique<TOvRegister>()),
      mystery_(std::make_unique<TMystery>()),
      globalParams_(std::make_unique<TOvParameters>()),
      callParams_(std::make_unique<TOvParameters>()) {
    if (instance != nullptr) throw std::logic_error("the desktop's session exists already");
    globalParams_->Clear();
    instance = this;
}

TOvDeskTop::~TOvDeskTop() {
    Logout();
    FreeServerObjects();
    if (instance == this) instance = nullptr;
}

TOvDeskTop* TOvDeskTop::Instance() { return instance; }

std::filesystem::path TOvDeskTop::IniFilePath() const { return programFolder_ / kIniFileName; }

bool TOvDeskTop::LoadStartupSettings() {
    const std::filesystem::path ini = IniFilePath();
    if (!std::filesystem::is_regular_file(ini)) {
        utl_public::ShowInfoBox(ini.string() + kIniMissingText, ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    register_->SetProductKey(orvex::ini::readString(ini, "SYS", "Product", ""));
    if (!register_->ProductKeyExists()) {
        utl_public::ShowInfoBox(kProductMissingText, ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    register_->LoadDesktopSettings();
    // Where the machine holds Console settings (the server installation, or a client's support
    // address) they are read as well.
    if (register_->Console().ConsoleKeyExists()) register_->LoadAll();
    return true;
}

bool TOvDeskTop::ShowLoginDialog() {
    Tfrm_login dialog;
    // On the server machine the host is this machine's installation and cannot be changed here.
    if (register_->Console().HoldsServerDatabase()) dialog.edt_server->setEnabled(false);
    TDesktop& desktop = register_->Desktop();
    // A name the server refused is not shown again: the field gets the name last accepted,
    // selected, for the correction to replace.
    const bool offerTyped = typedLoginName_ && !loginNameRefused_;
    dialog.SetLoginName(offerTyped ? *typedLoginName_ : desktop.GetLoginName());
    dialog.SetNameToCorrect(loginNameRefused_);
    dialog.SetServer(desktop.GetRemoteHost());
    dialog.SetUsedHosts(desktop.GetUsedHosts());
    if (dialog.exec() != QDialog::Accepted) return false;
    typedLoginName_ = dialog.GetLoginName();
    loginNameRefused_ = false;
    password_ = mystery_->ScramblePassword(dialog.GetPassword());
    orvex::client::saveDesktopSetting(settingsUnsavedTold_, [&] { desktop.SetRemoteHost(dialog.GetServer()); });
    return true;
}

bool TOvDeskTop::ConnectServer() {
    const std::string host = utl_public::VarToTrimmedText(register_->Desktop().GetRemoteHost());
    QCoreApplication::processEvents();
    // The single-user edition's servers would run in this process on its database file: a file
    // that cannot be that database is named, with what to do, instead of blaming a connection.
    if (const std::string problem = singleUserDatabaseProblem(host); !problem.empty()) {
        utl_public::ShowInfoBox(problem, ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    try {
        // Each replacement frees the object of an earlier attempt as it is stored.
        system_ = std::make_unique<Tcio_sm_system>(host);
        file_ = std::make_unique<Tcio_sm_file>(host);
        oprSubsystem_ = std::make_unique<Tcio_sm_opr_subsystem>(host);
        opr_ = std::make_unique<Tcio_sm_opr>(host);
        subsystem_ = std::make_unique<Tcio_sm_subsystem>(host);
        eventsNotify_ = std::make_unique<Tcio_sm_events_notify>(host);
        subsystemPgm_ = std::make_unique<Tcio_sm_subsystem_pgm>(host);
        pgm_ = std::make_unique<Tcio_sm_pgm>(host);
        parameter_ = std::make_unique<Tcio_sm_parameter>(host);
    } catch (const std::exception& e) {
        const std::string library = inprocServerProblem(e, host);
        if (!library.empty()) utl_public::ShowInfoBox(library, ui::MB_OK | ui::MB_ICONERROR);
        else utl_public::ShowInfoBox(orvex::client::connectionFailureText(host), ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    // A database nobody was shown the password of takes no password: the user hears why, and
    // what to do, instead of a wrong password each time (once the servers are known to load, so
    // a missing library is named first).
    if (const std::string problem = orvex::client::unshownPasswordProblem(register_->Console(), programFolder_.parent_path());
        !problem.empty()) {
        utl_public::ShowInfoBox(problem, ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    remoteObjects_ = !orvex::com::isLocalComputer(host);
    // The login dialog offers the hosts that worked before.
    orvex::client::saveDesktopSetting(settingsUnsavedTold_, [&] {
        register_->Desktop().SetRemoteHost(host);
        register_->Desktop().AddUsedHost(host);
    });
    return true;
}

// The servers of this process come from their libraries, not over a network: a library missing,
// broken or not registered is named as such, with what to do.
std::string TOvDeskTop::inprocServerProblem(const std::exception& failure, const std::string& host) {
    const auto* com = dynamic_cast<const orvex::com::ComError*>(&failure);
    if (com == nullptr || !orvex::com::isLocalComputer(host)) return {};
    const std::string again = "请重新运行安装程序(setup)安装本系统, 它会放好并登记服务器程序库。";
    if (com->code() == orvex::com::REGDB_E_CLASSNOTREG) return "服务器程序库没有登记, 桌面程序无法在本机运行服务器。" + again;
    if (com->code() != orvex::com::ERROR_MOD_NOT_FOUND_HR && com->code() != orvex::com::CO_E_ERRORINDLL) return {};
    std::string detail = com->what();
    if (const std::size_t colon = detail.find(": "); colon != std::string::npos) detail = detail.substr(colon + 2);
    return "无法载入服务器程序库(" + detail + "), 桌面程序无法在本机运行服务器。" + again;
}

std::string TOvDeskTop::singleUserDatabaseProblem(const std::string& host) const {
    TConsole& console = register_->Console();
    if (!orvex::com::isLocalComputer(host) || !orvex::codepage::equalsIgnoreCase(console.GetDBType(), "Access"))
        return {};
    try {
        const auto database = orvex::ado::ConnectionString::parse(console.GetDBconnStr());
        if (!orvex::codepage::equalsIgnoreCase(database.value("Provider"), "SQLite")) return {};
        return orvex::schema::databaseFileProblem(database.value("Data Source"), true);
    } catch (const std::exception&) {
        return {};  // settings the servers cannot read either: their own message says so
    }
}

bool TOvDeskTop::LoadSystemInfo() {
    rststr_.clear();
    rstrs_ = orvex::Variant();
    orvex::Variant systemParams;
    if (system_->GetInfo(register_->ProductKey(), register_->GetCurVersion(), systemParams, rstno_, rststr_, rstrs_) == 0)
        return false;
    globalParams_->MergeData(systemParams);
    // A database a restore or upgrade left half done is named at every start; the login goes on so
    // that the administrator can restore a backup as the message asks.
    if (const std::string problem = globalParams_->GetParam("StructureProblem").toText(); !problem.empty())
        utl_public::ShowInfoBox(problem, ui::MB_OK | ui::MB_ICONERROR);
    captionText_ = globalParams_->GetParam("Caption").toText();
    const std::string computer = utl_public::GetLocalHostName();
    globalParams_->SetParam("Client", orvex::Variant(computer));
    globalParams_->SetParam("Server", orvex::Variant(register_->Desktop().GetRemoteHost()));
    globalParams_->SetParam("ClientPath", orvex::Variant(register_->Desktop().GetInstallPath()));
    SetWorkstationText(computer);
    return true;
}

bool TOvDeskTop::LoginOperator() {
    const std::string loginName = typedLoginName_ ? *typedLoginName_ : register_->Desktop().GetLoginName();
    callParams_->Clear();
    callParams_->SetParam("loginname", orvex::Variant(loginName));
    callParams_->SetParam("passwd", orvex::Variant(password_));
    rststr_.clear();
    rstrs_ = orvex::Variant();
    if (opr_->Login(globalParams_->GetData(), callParams_->GetData(), rstno_, rststr_, rstrs_) == 0) return false;
    if (rstno_ != 0) {
        loginNameRefused_ = rstno_ == kUnknownLoginName;
        utl_public::ShowInfoBox(rststr_, ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    if (!rstrs_.isRecordset() || rstrs_.recordset()->recordCount() == 0)
        throw std::runtime_error("the server accepted the login without the operator's row");
    const orvex::Recordset& row = *rstrs_.recordset();
    globalParams_->SetParam("Opr", row.cell(0, row.fieldIndex("rid")));
    globalParams_->SetParam("LoginName", orvex::Variant(loginName));
    // Accepted by the server: the name the next start offers.
    orvex::client::saveDesktopSetting(settingsUnsavedTold_, [&] { register_->Desktop().SetLoginName(loginName); });
    globalParams_->SetParam("OprName", orvex::Variant(utl_public::VarToTrimmedText(fieldText(row, "name"))));
    globalParams_->SetParam("OprType", orvex::Variant(utl_public::VarToTrimmedText(fieldText(row, "OprType"))));
    // Every later call of both servers proves the login with this token.
    globalParams_->SetParam("Session", orvex::Variant(fieldText(row, "session")));
    return true;
}

void TOvDeskTop::Logout() {
    if (!opr_ || !globalParams_ || globalParams_->GetParam("Session").toText().empty()) return;
    try {
        std::int32_t rstno = 0;
        std::string rststr;
        orvex::Variant rstrs;
        opr_->Logout(globalParams_->GetData(), rstno, rststr, rstrs);
    } catch (const std::exception&) {
        // Already over, or the server is gone: the session ends by its idle limit then.
    }
    globalParams_->SetParam("Session", orvex::Variant(std::string()));
}

void TOvDeskTop::FreeServerObjects() {
    // Letting a server object go on orvex-host waits for the host's answer. One after the other,
    // the nine objects cost nine round trips when the program ends (about 1.8 s at 200 ms each);
    // let go together they cost one. Objects in this process go at once anyway, and in order.
    std::vector<std::future<void>> releases;
    const auto release = [this, &releases](auto& object) {
        if (!object) return;
        if (!remoteObjects_) {
            object.reset();
            return;
        }
        releases.push_back(std::async(std::launch::async, [held = std::move(object)]() mutable { held.reset(); }));
    };
    release(system_);
    globalParams_.reset();
    callParams_.reset();
    release(file_);
    release(oprSubsystem_);
    release(opr_);
    release(eventsNotify_);
    release(subsystem_);
    release(subsystemPgm_);
    release(pgm_);
    release(parameter_);
    for (std::future<void>& released : releases) released.wait();
}

void TOvDeskTop::SetWorkstationText(const std::string& host) { workstationText_ = kWorkstationPrefix + host; }
