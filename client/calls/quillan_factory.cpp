#include "client/calls/quillan_factory.h"

#include "client/calls/client_object.h"
#include "platform/com/activation.h"

using orvex::com::ComPtr;

ComPtr<Ido_dossier_catalog> CoCoQuillan::CreateOnServer(const std::string& host) {
    // A remote object can only be asked for interfaces whose proxies are known.
    registerQuillanProxies();
    const ComPtr<orvex::com::IUnknown> object = orvex::com::CreateRemote(CLASS_CoQuillan, host);
    return orvex::client::queryOrThrow<Ido_dossier_catalog>(object);
}
