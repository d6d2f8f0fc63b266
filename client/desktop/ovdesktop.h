#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/variant.h"
#include "shared/g_mystery.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"

class Tcio_sm_events_notify;
class Tcio_sm_file;
class Tcio_sm_opr;
class Tcio_sm_opr_subsystem;
class Tcio_sm_parameter;
class Tcio_sm_pgm;
class Tcio_sm_subsystem;
class Tcio_sm_subsystem_pgm;
class Tcio_sm_system;

// The desktop client's session: its settings tree, the scrambler, the global bag that travels as
// GlobalParamstr with every server call, the bag of its own login call, the client objects made
// when it connects, and the password of the last login in scrambled form (never in plain).
// Exactly one exists while the program runs (Instance()); the start-up creates it, and whoever
// opens a window or dialog hands it the session, or the parts of it that it needs. Main thread
// only.
class TOvDeskTop {
public:
    // The ini file lies in programFolder; empty means the folder of the running program.
    explicit TOvDeskTop(std::filesystem::path programFolder = {});
    // Ends the operator's session on the server (Logout), then frees the client objects (which
    // releases their server objects) and the bags.
    ~TOvDeskTop();
    TOvDeskTop(const TOvDeskTop&) = delete;
    TOvDeskTop& operator=(const TOvDeskTop&) = delete;

    // The session of this program; null before it is created and after it is gone.
    static TOvDeskTop* Instance();

    // Reads the product code from the ini file and loads the settings; false, after telling the
    // user why, when the ini file or the product's settings are missing.
    bool LoadStartupSettings();
    // The login dialog; false when the user cancelled. On true the server host is saved in the
    // settings, the name typed is the one LoginOperator offers, and Password() holds the scrambled
    // password. The dialog offers the name typed last, unless the server refused it as a name: then
    // the name last accepted, with the focus on it.
    bool ShowLoginDialog();
    // Creates the client objects on the server host (trimmed) and saves that host; false, after
    // telling the user, when one cannot be created, or when servers in this process would open a
    // single-user database file that cannot serve (the file and what to do are said).
    bool ConnectServer();
    // Merges the server's system information into the global bag; false when the server refused
    // (its text has been shown). A failed call of the transport raises orvex::com::ComError.
    bool LoadSystemInfo();
    // Logs the operator in with the name typed in the login dialog (without a dialog, the name of
    // the settings) and puts the operator's keys and the session token into the global bag; the
    // name is saved in the settings only then. False, after the refusal has been shown, when the
    // server refused.
    bool LoginOperator();
    // Ends the operator's session on the server, as the program's end does (退出): its token is
    // worthless afterwards. Quiet: a session already over or a server out of reach changes
    // nothing at the end.
    void Logout();
    // Frees every client object that exists and both bags. Server objects on orvex-host are let
    // go together, so that the program's end waits one round trip to the host, not one per object.
    void FreeServerObjects();

    void SetPasswordText(const std::string& scrambled) { password_ = scrambled; }
    // WorkstationText becomes "工作站: " + host.
    void SetWorkstationText(const std::string& host);

    // The path of the ini file that LoadStartupSettings reads.
    std::filesystem::path IniFilePath() const;

    TOvRegister& Register() { return *register_; }
    TMystery& Mystery() { return *mystery_; }
    // The bags exist from creation to FreeServerObjects.
    TOvParameters& GlobalParams() { return *globalParams_; }
    TOvParameters& CallParams() { return *callParams_; }
    const std::string& Password() const { return password_; }
    const std::string& WorkstationText() const { return workstationText_; }
    const std::string& CaptionText() const { return captionText_; }
    // The results of the last GetInfo or Login call.
    std::int32_t rstno() const { return rstno_; }
    const std::string& rststr() const { return rststr_; }
    const orvex::Variant& rstrs() const { return rstrs_; }

    // The client objects: null until the first successful creation.
    Tcio_sm_system* cio_sm_system() const { return system_.get(); }
    Tcio_sm_file* cio_sm_file() const { return file_.get(); }
    Tcio_sm_opr_subsystem* cio_sm_opr_subsystem() const { return oprSubsystem_.get(); }
    Tcio_sm_opr* cio_sm_opr() const { return opr_.get(); }
    Tcio_sm_subsystem* cio_sm_subsystem() const { return subsystem_.get(); }
    Tcio_sm_events_notify* cio_sm_events_notify() const { return eventsNotify_.get(); }
    Tcio_sm_subsystem_pgm* cio_sm_subsystem_pgm() const { return subsystemPgm_.get(); }
    Tcio_sm_pgm* cio_sm_pgm() const { return pgm_.get(); }
    Tcio_sm_parameter* cio_sm_parameter() const { return parameter_.get(); }

private:
    // Why the single-user database that servers in this process would open (the host is this
    // computer and the settings hold an SQLite database) cannot serve; "" when it can or the
    // servers run elsewhere.
    std::string singleUserDatabaseProblem(const std::string& host) const;
    static std::string inprocServerProblem(const std::exception& failure, const std::string& host);

    std::filesystem::path programFolder_;
    std::unique_ptr<TOvRegister> register_;
    std::unique_ptr<TMystery> mystery_;
    std::unique_ptr<TOvParameters> globalParams_;
    std::unique_ptr<TOvParameters> callParams_;
    std::string password_;
    // The name of the last confirmed login dialog, until the server accepts it: a name it refuses
    // may be a password typed into the wrong field, so it is neither saved nor offered again.
    std::optional<std::string> typedLoginName_;
    bool loginNameRefused_ = false;
    std::string workstationText_;
    std::string captionText_;
    std::int32_t rstno_ = 0;
    std::string rststr_;
    orvex::Variant rstrs_;
    // The client objects' server objects live on orvex-host (not in this process).
    bool remoteObjects_ = false;
    bool settingsUnsavedTold_ = false;  // the user knows the settings folder cannot be written
    std::unique_ptr<Tcio_sm_system> system_;
    std::unique_ptr<Tcio_sm_file> file_;
    std::unique_ptr<Tcio_sm_opr_subsystem> oprSubsystem_;
    std::unique_ptr<Tcio_sm_opr> opr_;
    std::unique_ptr<Tcio_sm_subsystem> subsystem_;
    std::unique_ptr<Tcio_sm_events_notify> eventsNotify_;
    std::unique_ptr<Tcio_sm_subsystem_pgm> subsystemPgm_;
    std::unique_ptr<Tcio_sm_pgm> pgm_;
    std::unique_ptr<Tcio_sm_parameter> parameter_;
};
