#include "client/calls/client_object.h"

#include <iostream>
#include <map>
#include <memory>

#include "platform/ado/ado_error.h"
#include "platform/com/activation.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"
#include "shared/utl_public.h"

namespace orvex::client {

namespace {

// Ended session tokens and the session that took each one's place.
std::map<std::string, std::string>& renewedSessions() {
    static std::map<std::string, std::string> renewed;
    return renewed;
}

// Only a bag's record set carries a session; other record sets go as they are.
void renewSessionIn(const std::shared_ptr<Recordset>& rows) {
    if (rows->findField("ParamName") < 0 || rows->findField("ParamString") < 0) return;
    TOvParameters bag(rows);
    const Variant session = bag.GetParam("Session");
    if (!session.isText()) return;
    const auto renewed = renewedSessions().find(session.text());
    if (renewed != renewedSessions().end()) bag.SetParam("Session", Variant(renewed->second));
}

}  // namespace

std::string failureText(com::HRESULT status) {
    std::string text = com::takeErrorText();
    return text.empty() ? com::hresultText(status) : text;
}

Variant ownCopy(const Variant& value) {
    if (!value.isRecordset()) return value;
    auto copy = std::make_shared<Recordset>(*value.recordset());
    if (!renewedSessions().empty()) renewSessionIn(copy);
    return Variant(std::move(copy));
}

void RenewSession(const std::string& ended, const std::string& current) {
    if (ended.empty() || ended == current) return;
    // Sessions ended before this one lead to the current one too.
    for (auto& [old, replacement] : renewedSessions())
        if (replacement == ended) replacement = current;
    renewedSessions()[ended] = current;
    renewedSessions().erase(current);
}

void raiseRefusal(const std::string& rststr) {
    if (rststr == kSessionEndedText) throw SessionEnded(rststr);
    if (rststr.rfind(ado::kDatabaseUnreachable, 0) == 0) throw DatabaseUnreachable(rststr);
}

void reportFailure(const std::string& rststr) {
    raiseRefusal(rststr);
    showFailure(rststr);
}

std::string connectionFailureText(const std::string& host) { return "连接" + host + "失败,请检查网络连接情况"; }

std::string saveOutcomeUnknownText(const std::string& host) {
    return "与服务器" + host + "的连接在保存过程中中断：这次保存可能已经存入数据库，也可能没有。";
}

bool objectUnknownToHost(com::HRESULT status) { return status == com::RPC_E_DISCONNECTED; }

void raiseFailure(com::HRESULT status, const std::string& technicalText, const std::string& host) {
    std::cerr << "orvex-desktop: server " << (host.empty() ? "in this process" : host) << ": " << com::hresultHex(status)
              << " " << technicalText << std::endl;
    switch (status) {
        case com::RPC_S_SERVER_UNAVAILABLE:
        case com::RPC_S_CALL_FAILED:
        case com::RPC_E_DISCONNECTED:
        case com::CO_E_OBJNOTCONNECTED:
            throw com::ComError(status, connectionFailureText(host));
        default:
            throw com::ComError(status, technicalText);
    }
}

void showFailure(const std::string& rststr) {
    // A refusal (a right missing, a row changed at another desk, a key taken) warns; it informs of
    // nothing that went as asked.
    utl_public::ShowMessageDlg(rststr, ui::mbOK, ui::DialogKind::mtWarning);
}

}  // namespace orvex::client
