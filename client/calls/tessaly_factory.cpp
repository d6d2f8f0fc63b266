#include "client/calls/tessaly_factory.h"

#include "client/calls/client_object.h"
#include "platform/com/activation.h"

using orvex::com::ComPtr;

ComPtr<Ism_datadic> CoCoTessaly::CreateOnServer(const std::string& host) {
    // A remote object can only be asked for interfaces whose proxies are known.
    registerTessalyProxies();
    const ComPtr<orvex::com::IUnknown> object = orvex::com::CreateRemote(CLASS_CoTessaly, host);
    return orvex::client::queryOrThrow<Ism_datadic>(object);
}
