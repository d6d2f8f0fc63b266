#pragma once

#include "platform/com/com_server.h"

// The four entry points of a server library (DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer, DllUnregisterServer), the only symbols it exports, over one ComServer made
// when the library is loaded. A library's exports file is one line:
//     ORVEX_SERVER_ENTRY_POINTS(TessalyTypeLibrary(), CLASS_CoTessaly, &TCoTessaly::Create)
#define ORVEX_SERVER_ENTRY_POINTS(typeLibrary, clsid, create)                                                    \
    namespace {                                                                                                  \
    ::orvex::com::ComServer& libraryServer() {                                                                   \
        static ::orvex::com::ComServer server(typeLibrary, clsid, create);                                       \
        return server;                                                                                           \
    }                                                                                                            \
    [[maybe_unused]] ::orvex::com::ComServer& loaded = libraryServer();                                         \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) ::orvex::com::HRESULT DllGetClassObject(                   \
        const ::orvex::com::CLSID& requested, const ::orvex::com::IID& riid, void** object) {                  \
        return libraryServer().getClassObject(requested, riid, object);                                         \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) ::orvex::com::HRESULT DllCanUnloadNow() {                  \
        return libraryServer().canUnloadNow();                                                                   \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) ::orvex::com::HRESULT DllRegisterServer() {                \
        return libraryServer().registerServer(reinterpret_cast<const void*>(&DllRegisterServer));               \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) ::orvex::com::HRESULT DllUnregisterServer() {              \
        return libraryServer().unregisterServer();                                                               \
    }
