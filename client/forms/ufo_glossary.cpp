#include "client/forms/ufo_glossary.h"

#include <cstdint>

#include "client/calls/cio_sm_glossary.h"
#include "client/calls/server_routines.h"
#include "client/forms/callpgmfrm.h"
#include "shared/ovparameters.h"

using orvex::Variant;

namespace {

const char* const kGlossaryWindow = "Tfrm_sm_glossary_desc_mtn";

}  // namespace

bool GetGlossaryItems(const Variant& GlobalParamstr, const std::string& GlossaryName, Variant& Items) {
    Tcio_sm_glossary glossary(orvex::client::serverHostOf(GlobalParamstr));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    if (glossary.GetAllItems(GlobalParamstr, GlossaryName, rstno, rststr, rstrs) != 1) return false;
    Items = rstrs;
    return true;
}

bool PickGlossaryItem(QWidget* Owner, const Variant& GlobalParamstr, const std::string&, const std::string& GlossaryType,
                      std::string& GlossaryName) {
    GlossaryName.clear();
    // The launcher creates the window by its class name and frees it when it goes; the call
    // parameters are this routine's own, so the preparation is done here.
    TCallPgmFrm launcher(Owner, kGlossaryWindow);
    TOvForm* window = launcher.Window();
    TOvParameters call;
    call.SetParam("glossarytype", Variant(GlossaryType));
    window->SetGlobalParamstr(GlobalParamstr);
    window->SetCallParamstr(call.GetData());
    window->InitForm();
    window->ShowModal();
    if (!launcher.Window()) return true;  // the window freed itself: it has no result to give
    Variant result;
    launcher.Window()->GetResultParamstr(result);
    TOvParameters answer;
    answer.SetData(result);
    const Variant name = answer.GetParam("GlossaryName");
    if (!name.isEmpty() && !name.isNull()) GlossaryName = name.toText();
    return true;
}
