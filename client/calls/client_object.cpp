#include "client/calls/client_object.h"

#include <iostream>
#include <memory>

#include "platform/com/activation.h"
#include "platform/recordset.h"
#include "shared/utl_public.h"

namespace orvex::client {

std::string failureText(com::HRESULT status) {
    std::string text = com::takeErrorText();
    return text.empty() ? com::hresultText(status) : text;
}

Variant ownCopy(const Variant& value) {
    if (!value.isRecordset()) return value;
    return Variant(std::make_shared<Recordset>(*value.recordset()));
}

std::string connectionFailureText(const std::string& host) { return "连接" + host + "失败,请检查网络连接情况"; }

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
    utl_public::ShowMessageDlg(rststr, ui::mbOK, ui::DialogKind::mtInformation);
}

}  // namespace orvex::client
