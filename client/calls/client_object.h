#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/calls/tessaly_factory.h"
#include "platform/ado/ado_error.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"
#include "platform/variant.h"
#include "shared/session_refused.h"

namespace orvex::client {

// The text of a failed status: the host's reason when it gave one, else the platform's text of
// the code.
std::string failureText(com::HRESULT status);

// A bag argument the server cannot reach back through: a variant holding a record set gets a
// record set of its own, since an object in this process would otherwise share the caller's
// rows and cursor. Other values are copied as they are. A bag whose "Session" names a session
// that RenewSession replaced carries the new one in the copy.
Variant ownCopy(const Variant& value);

// A refusal of the server that no later call of the same user action gets past: the session is
// over, or the server cannot reach its database. It is raised instead of shown, so the action
// stops at the first such call and whoever reports the action's failure tells the user once
// (what() is the server's text).
class CallRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The server refused the call's session (ended by a password change, the operator's removal, a
// restore, the idle limit): the operator has to log in again.
class SessionEnded : public CallRefused {
public:
    using CallRefused::CallRefused;
};
// The server could not open its database.
class DatabaseUnreachable : public CallRefused {
public:
    using CallRefused::CallRefused;
};

// A write whose outcome cannot be known: the connection to the host broke while the call was
// under way (the host may have stored it before), or the server lost its database while it was
// committed. Raised instead of shown, so that the window that saved tells it once and reads its
// rows again; what() is the text for the user.
class SaveOutcomeUnknown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the user reads first of a save whose connection to the host broke while it was under way;
// the window that saved says after it whether it read its rows again.
std::string saveOutcomeUnknownText(const std::string& host);

// The server's text of a refused session. A database it cannot reach is told by the text that
// the database layer begins such a failure with (orvex::ado::kDatabaseUnreachable).
inline constexpr const char* kSessionEndedText = orvex::kSessionRefusedText;

// After a new login: every bag that still names the ended session travels with the current one
// from now on, so the windows opened under the ended session go on working. Main thread only.
void RenewSession(const std::string& ended, const std::string& current);

// What a call that returned 0 does with the server's text: raises SessionEnded or
// DatabaseUnreachable for those refusals, shows any other text once (showFailure).
void reportFailure(const std::string& rststr);
// The first half of reportFailure: raises those refusals, returns for any other text.
void raiseRefusal(const std::string& rststr);

// The object's interface I, with one reference. Throws com::ComError with the failure code when
// the object does not have it.
template <class I, class From>
com::ComPtr<I> queryOrThrow(const com::ComPtr<From>& object) {
    com::ComPtr<I> target;
    const com::HRESULT status = object.query(target);
    if (com::FAILED(status)) throw com::ComError(status, failureText(status));
    return target;
}

// Shows a failed operation's text in the information dialog.
void showFailure(const std::string& rststr);

// "连接" + host + "失败,请检查网络连接情况": what the user reads when the host cannot be reached.
std::string connectionFailureText(const std::string& host);

// Raises the failure of creating or calling a server object on the host as com::ComError with
// its code. The user reads it: a lost or refused connection says connectionFailureText(host), as
// the login does; other failures keep their own text. The technical text (the
// transport's reason) goes to standard error in every case.
[[noreturn]] void raiseFailure(com::HRESULT status, const std::string& technicalText, const std::string& host);

// True for the answer of a host that does not know the object: it was restarted, replaced by
// another host at the same address, or let the object go after its lease. The call never ran.
bool objectUnknownToHost(com::HRESULT status);

// What every client object Tcio_<table> is: one server object of its own on a host, reached
// through the interface I of its table. Each operation takes the server method's arguments in
// the same order (the global bag's variant first, the operation's own inputs, its extra outputs,
// then rstno, rststr, rstrs), empties rststr and rstrs, calls the method and returns its result:
// 1 done, 0 failed, in which case the server's rststr has been shown once in the information
// dialog, unless the refusal ends the user's action (see CallRefused), which is raised instead.
// rstno, rststr, rstrs and the other outputs come back as the server set them; the bag
// arguments are left as they were. A failure of the call itself (the host went away, a COM
// failure) raises com::ComError with the code and a text for the user (see raiseFailure), and
// shows nothing.
// The servers keep nothing between calls and sessions live in the database, so a server object
// lost with its host is as good as a new one: when the host answers that it does not know the
// object, the client object activates a new one at the same address and makes the call again,
// once per lost object. A call that was under way when the connection broke is not repeated,
// since it may have run; it fails with the connection message.
// Belongs to the thread that created it (the client's main thread, since failures are shown);
// every call blocks until the server answers. Not copyable: it owns its server object, which
// goes when the client object goes.
// Factory: the server's object factory, whose CreateOnServer(host) makes a new object of its
// class on the host (CoCoTessaly by default; the dossier server's objects use CoCoQuillan).
template <class I, class Factory = CoCoTessaly>
class ClientObject {
public:
    ClientObject(const ClientObject&) = delete;
    ClientObject& operator=(const ClientObject&) = delete;

protected:
    // Creates the server object on the host and keeps only its interface I. Throws com::ComError
    // when the object cannot be created there or lacks the interface.
    explicit ClientObject(const std::string& host) : host_(host), server_(activate(host)) {}
    ~ClientObject() = default;

    // The members of the standard operation family that client objects publish; a class makes
    // public those its windows call.
    // The writes raise SaveOutcomeUnknown where their outcome cannot be known.
    int Insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno, std::string& rststr,
               Variant& rstrs) {
        return write(true, &I::Insert, GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
    }
    int Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs) {
        return write(true, &I::Update, GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
    }
    // As Update, except that the server's refusal is left in rststr for the caller to tell once it
    // shows the row as stored.
    int UpdateUntold(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                     std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return write(false, &I::Update, GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
    }
    int Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               Variant& rstrs) {
        return write(true, &I::Delete, GlobalParamstr, rid, rstno, rststr, rstrs);
    }
    int QueryBlurBy(const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                    std::string& rststr, Variant& rstrs) {
        return call(&I::QueryBlurBy, GlobalParamstr, QueryBlurByParamstr, rstno, rststr, rstrs);
    }
    int QueryMatchBy(const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr, std::int32_t& rstno,
                     std::string& rststr, Variant& rstrs) {
        return call(&I::QueryMatchBy, GlobalParamstr, QueryMatchByParamstr, rstno, rststr, rstrs);
    }
    // ord0 and ord1: the new display orders of the rows rid0 and rid1.
    int ExchgOrdno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return write(true, &I::ExchgOrdno, GlobalParamstr, rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
    }

    // As call (shown: the server's refusal is shown) or callUnshown, for a method that writes: a
    // transport failure of the call, or the server's word that its commit's outcome is unknown,
    // raises SaveOutcomeUnknown instead, since the write may have been stored.
    template <class Method, class... Args>
    int write(bool shown, Method method, Args&&... args) {
        const std::string& rststr = std::get<sizeof...(Args) - 2>(std::forward_as_tuple(args...));
        int result = 0;
        try {
            result = callUnshown(method, args...);
        } catch (const com::ComError& error) {
            // A call that never reached the host stored nothing: that is the plain connection failure.
            if (error.code() == com::RPC_S_CALL_FAILED)
                throw SaveOutcomeUnknown(saveOutcomeUnknownText(host_));
            throw;
        }
        if (result == 0 && rststr.rfind(ado::kCommitOutcomeUnknown, 0) == 0) throw SaveOutcomeUnknown(rststr);
        if (result == 0 && shown) showFailure(rststr);
        return result;
    }

    // Calls the method with the arguments, which end with rstno, rststr and rstrs, and handles
    // the outcome as the class comment says. The bag arguments are the ones passed as
    // const Variant&: the outputs are plain references.
    template <class Method, class... Args>
    int call(Method method, Args&&... args) {
        const int result = callUnshown(method, args...);
        if (result == 0) showFailure(std::get<sizeof...(Args) - 2>(std::forward_as_tuple(args...)));
        return result;
    }
    // As call, except that a failure the server reports is left in rststr for the caller to tell
    // (a refusal that ends the user's action is raised all the same).
    template <class Method, class... Args>
    int callUnshown(Method method, Args&&... args) {
        auto arguments = std::forward_as_tuple(args...);
        std::string& rststr = std::get<sizeof...(Args) - 2>(arguments);
        Variant& rstrs = std::get<sizeof...(Args) - 1>(arguments);
        rststr.clear();
        rstrs = Variant();
        // A text left by an earlier failure must not pass for this call's.
        com::takeErrorText();
        std::int32_t result = 0;
        com::HRESULT status = (server_.get()->*method)(passed<Args>(args)..., result);
        if (objectUnknownToHost(status)) {
            server_ = activate(host_);
            status = (server_.get()->*method)(passed<Args>(args)..., result);
        }
        if (com::FAILED(status)) raiseFailure(status, failureText(status), host_);
        if (result == 0) raiseRefusal(rststr);
        return result;
    }

private:
    // A new server object on the host, as its interface I.
    static com::ComPtr<I> activate(const std::string& host) {
        try {
            return queryOrThrow<I>(Factory::CreateOnServer(host));
        } catch (const com::ComError& error) {
            raiseFailure(error.code(), error.what(), host);
        }
    }

    // A bag goes as a copy of its own; every other argument as it is.
    template <class Arg>
    static decltype(auto) passed(Arg&& arg) {
        if constexpr (std::is_same_v<Arg, const Variant&>)
            return ownCopy(arg);
        else
            return std::forward<Arg>(arg);
    }

    const std::string host_;
    com::ComPtr<I> server_;
};

}  // namespace orvex::client
