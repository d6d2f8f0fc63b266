/*
 * Holds the operators' own transaction functions beside the generated family. Login checks a name
 * and password against sm_opr through Tdpo_sm_opr, under a throttle keyed by database and name,
 * and then opens a session. Chgpasswd, logout, getsubsystem and queryopr each open a CallScope
 * that needs a session and work on its connection. Every function clears its outputs first, so an
 * early return never carries an earlier call's answer. Stored passwords are only ever compared as
 * hashes, through passwordMatches.
 */
#include "server/operators/blo_sm_opr.h"

#include "platform/recordset.h"
#include "server/frame/call_frame.h"
#include "server/frame/login_throttle.h"
#include "server/frame/server_error.h"
#include "server/operators/dpo_sm_opr.h"
#include "server/operators/dpo_sm_opr_get_subsystem.h"
#include "server/operators/dpo_sm_opr_queryopr.h"
#include "shared/password_hash.h"
#include "shared/utl_public.h"

using orvex::Recordset;
using orvex::Variant;
using orvex::server::BusinessError;
using orvex::server::sm_opr_settings;

namespace {

// Refusal codes of a login, returned in rstno with the matching text in rststr; a throttle refusal
// uses neither of them.
constexpr std::int32_t kUnknownLogin = 600002;
constexpr std::int32_t kWrongPassword = 600003;
const char* const kUnknownLoginText = "用户名输入错误！";
const char* const kWrongPasswordText = "用户密码输入错误！";
const char* const kWrongOldPasswordText = "输入的旧密码不对,请重新输入!";

// Missing and null values both read as the empty string, so a bag without a password is checked as
// the empty password.
std::string textOf(const Variant& value) { return value.isEmpty() || value.isNull() ? "" : value.toText(); }

// The operator's row as the login answers it: the stored password left out, the session added.
Variant loginRow(const Recordset& found, const std::string& session) {
    // Builds a one-row recordset from the found row's columns plus a text column "session". It
    // copies row 0 cell by cell and appends the token last, so the values line up with the fields.
    std::vector<orvex::FieldDef> fields = found.fields();
    fields.push_back({"session", orvex::AdoType::adVarChar, 64, true});
    auto row = std::make_shared<Recordset>(fields);
    std::vector<Variant> values;
    for (std::size_t c = 0; c < found.fieldCount(); ++c) values.push_back(found.cell(0, c));
    values.push_back(Variant(session));
    row->appendRow(values);
    row->post();
    row->first();
    Variant answer(row);
    orvex::server::hideSecretColumns(sm_opr_settings(), answer);
    return answer;
}

// A hash with the server's parameters that no password matches but is checked like any other.
const std::string& unknownNameHash() {
    // A function-local static, so the hash is computed only once, at the first unknown name; C++
    // runs that initialisation once even across threads.
    static const std::string hash = orvex::hashPassword("\x01unknown login name");
    return hash;
}

}  // namespace

int blo_sm_opr_login(const Variant& GlobalParamstr, const Variant& LoginParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    rstno = 0;
    TOvParameters login = orvex::server::loadBag(LoginParamstr);
    const std::string name = textOf(login.GetParam("Loginname"));
    // Failed logins of a name make its next attempts wait, before a database session is taken.
    const orvex::server::ServerDatabase database = orvex::server::serverDatabase(orvex::server::loadBag(GlobalParamstr));
    auto& throttle = orvex::server::LoginThrottle::instance();
    // The throttle key joins the database's connection string and the name, so the same name on
    // two databases is counted separately.
    const std::string throttled = database.connectionString + '\n' + name;
    orvex::server::LoginThrottle::Turn turn = throttle.admit(throttled, database.loginThrottle);
    if (!turn.granted()) {
        // A refused turn returns 0 with rstno left at 0, unlike a wrong name or password, which
        // return 1.
        rststr = orvex::server::kLoginTurnRefused;
        return 0;
    }
    // No session is required here, since a login is what creates one.
    orvex::server::CallScope call(GlobalParamstr, orvex::server::CallScope::Session::NotNeeded);
    Tdpo_sm_opr dpo(call.connection());
    dpo.Clear();
    if (!name.empty()) dpo.Set("code", Variant(name));
    dpo.QueryByAK();
    const std::shared_ptr<Recordset> found = dpo.GetRecordset();
    // Any count but exactly one refuses the login: none when the name is absent, and more than one
    // rather than picking a row.
    if (found->recordCount() != 1) {
        // An unknown name costs what a wrong password costs, so the time tells no more than the
        // answer does.
        orvex::passwordMatches(unknownNameHash(), textOf(login.GetParam("passwd")));
        turn.failed();
        rststr = kUnknownLoginText;
        rstno = kUnknownLogin;
        return 1;
    }
    if (!orvex::passwordMatches(textOf(found->cell(0, found->fieldIndex("passwd"))), textOf(login.GetParam("passwd")))) {
        turn.failed();
        rststr = kWrongPasswordText;
        rstno = kWrongPassword;
        return 1;
    }
    turn.succeeded();
    const std::int32_t opr = found->cell(0, found->fieldIndex("rid")).toInt32();
    // The session is created with this database's sessionIdleSeconds. Its token reaches the client
    // only in the row's "session" column, and rstno stays 0 on success.
    rstrs = loginRow(*found, orvex::server::createSession(call.connection(), opr, call.database().sessionIdleSeconds));
    return 1;
}

// rstno is never set here; the outcome is carried by the return value and rststr.
int blo_sm_opr_chgpasswd(const Variant& GlobalParamstr, const Variant& QueryParameters, std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    // The default CallScope requires a signed-in session, and its operator is the one whose
    // password is changed.
    orvex::server::CallScope call(GlobalParamstr);
    TOvParameters parameters = orvex::server::loadBag(QueryParameters);
    Tdpo_sm_opr dpo(call.connection());
    // Always the session's operator: a bag cannot name someone else's password.
    const auto storedPassword = [&] {
        dpo.Clear();
        dpo.SetRid(Variant(call.session().opr));
        dpo.LocateByPK();
        const std::shared_ptr<Recordset> row = dpo.GetRecordset();
        return textOf(row->cell(0, row->fieldIndex("passwd")));
    };
    // Both hashes are worked out before the transaction: on SQLite it holds the whole file for
    // writing. The transaction then checks that the password is still the one checked.
    std::string checked, newHash;
    // A stored hash that doesn't match "oldpasswd", or any exception from the read or the hashing,
    // returns 0 with its text in rststr and writes nothing.
    try {
        checked = storedPassword();
        if (!orvex::passwordMatches(checked, textOf(parameters.GetParam("oldpasswd"))))
            throw BusinessError(kWrongOldPasswordText);
        newHash = orvex::hashPassword(textOf(parameters.GetParam("newpasswd")));
    } catch (const std::exception& e) {
        rststr = e.what();
        return 0;
    }
    return orvex::server::runInTransaction(call.connect(), rststr, [&] {
        // Example: two changes both check hash H, and the first commits H2. The second's re-read
        // then gives H2, not H, so it refuses with the old-password text instead of overwriting.
        if (storedPassword() != checked) throw BusinessError(kWrongOldPasswordText);
        dpo.Clear();
        dpo.SetRid(Variant(call.session().opr));
        dpo.Set("passwd", Variant(newHash));
        dpo.UpdateByPK();
        // The sessions end in the same transaction as the hash update, so a rollback leaves both
        // the password and the sessions as they were.
        orvex::server::endOtherSessions(call.connection(), call.session().opr);
    });
}

int blo_sm_opr_logout(const Variant& GlobalParamstr, std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    return orvex::server::runInTransaction(call.connect(), rststr,
                                           [&] { orvex::server::endSession(call.connection(), call.session()); });
}

int blo_sm_opr_getsubsystem(const Variant& GlobalParamstr, std::int32_t opr, const Variant& pgmtypeparamstr, std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    TOvParameters pgmtype = orvex::server::loadBag(pgmtypeparamstr);
    // Another operator's rights are the super user's to read.
    if (opr != call.session().opr) orvex::server::requireSuperUser();
    Tdpo_sm_opr_get_subsystem dpo(call.connection());
    dpo.Clear();
    dpo.SetOpr(Variant(opr));
    dpo.Execute();
    rstrs = Variant(dpo.GetRecordset());
    return 1;
}

int blo_sm_opr_queryopr(const Variant& GlobalParamstr, const Variant& QueryParameters, std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    TOvParameters parameters = orvex::server::loadBag(QueryParameters);
    Tdpo_sm_opr_queryopr dpo(call.connection());
    dpo.Clear();
    // Both values go to the query exactly as the bag holds them; how an absent or empty one
    // filters is decided by Tdpo_sm_opr_queryopr.
    dpo.SetCode(parameters.GetParam("code"));
    dpo.SetName(parameters.GetParam("name"));
    dpo.Execute();
    rstrs = Variant(dpo.GetRecordset());
    return 1;
}
