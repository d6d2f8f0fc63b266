/*
 * Helpers around a server call's outcome: a failure's text, a value that holds its own record set,
 * and the informational dialog.
 */
#include "client/frame/client_object.h"

#include <memory>

#include "platform/com/activation.h"
#include "platform/recordset.h"
#include "shared/utl_public.h"

namespace orvex::client {

std::string failureText(com::HRESULT status) {
    std::string text = com::takeErrorText();
    // Text from com::takeErrorText wins; the HRESULT's own text fills in only when that is empty.
    return text.empty() ? com::hresultText(status) : text;
}

Variant ownCopy(const Variant& value) {
    if (!value.isRecordset()) return value;
    return Variant(std::make_shared<Recordset>(*value.recordset()));
}

void showFailure(const std::string& rststr) {
    utl_public::ShowMessageDlg(rststr, ui::mbOK, ui::DialogKind::mtInformation);
}

}  // namespace orvex::client
