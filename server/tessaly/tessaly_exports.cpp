// The four entry points of libTessaly.so: the only symbols the library exports.
#include "platform/com/com_server.h"
#include "server/tessaly/tessaly_imp.h"

using namespace orvex::com;

namespace {

// Made when the library is loaded, as the platform's server support makes its factories.
ComServer& tessalyServer() {
    static ComServer server(TessalyTypeLibrary(), CLASS_CoTessaly, &TCoTessaly::Create);
    return server;
}
[[maybe_unused]] ComServer& loaded = tessalyServer();

}  // namespace

#define ORVEX_ENTRY_POINT extern "C" __attribute__((visibility("default")))

ORVEX_ENTRY_POINT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** object) {
    return tessalyServer().getClassObject(clsid, riid, object);
}

ORVEX_ENTRY_POINT HRESULT DllCanUnloadNow() { return tessalyServer().canUnloadNow(); }

ORVEX_ENTRY_POINT HRESULT DllRegisterServer() {
    return tessalyServer().registerServer(reinterpret_cast<const void*>(&DllRegisterServer));
}

ORVEX_ENTRY_POINT HRESULT DllUnregisterServer() { return tessalyServer().unregisterServer(); }
