/*
 * Loads registered server libraries on demand and keeps them in a table keyed by path and guarded
 * by one mutex. createInprocInstance reads a class's library path from its registration, loads
 * that library once, and asks its class factory for an object. loadedServers asks each loaded
 * library whether it could unload.
 */
#include "platform/com/inproc_servers.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/registration.h"

namespace orvex::com {

namespace {

struct LoadedServer {
    void* handle = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
};

std::mutex mutex;
std::map<std::string, LoadedServer> servers;  // by library path

const LoadedServer& load(const std::string& path) {
    std::lock_guard lock(mutex);
    // The reference returned here stays valid after the lock is released, because std::map never
    // moves its entries on insertion and nothing here removes one.
    if (auto found = servers.find(path); found != servers.end()) return found->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw ComError(ERROR_MOD_NOT_FOUND_HR, hresultText(ERROR_MOD_NOT_FOUND_HR) + ": " + (why ? why : path));
    }
    LoadedServer server;
    server.handle = handle;
    server.getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    server.canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    if (!server.getClassObject || !server.canUnloadNow) {
        // A library that lacks either entry point is closed and never enters the table, so a later
        // call tries to load it again.
        dlclose(handle);
        throw ComError(CO_E_ERRORINDLL, hresultText(CO_E_ERRORINDLL) + ": " + path);
    }
    return servers.emplace(path, server).first->second;
}

}  // namespace

void* createInprocInstance(const CLSID& clsid, const IID& riid) {
    const std::optional<std::string> path = inprocServerPath(clsid);
    if (!path) throw ComError(REGDB_E_CLASSNOTREG);
    const LoadedServer& server = load(*path);
    void* object = nullptr;
    HRESULT status = server.getClassObject(clsid, IClassFactory::iid, &object);
    if (FAILED(status)) throw ComError(status);
    auto* factory = static_cast<IClassFactory*>(object);
    object = nullptr;
    status = factory->CreateInstance(nullptr, riid, &object);
    // The factory reference is dropped whether or not creation worked. A created object keeps its
    // own reference for the caller.
    factory->Release();
    if (FAILED(status)) throw ComError(status);
    return object;
}

std::vector<LoadedServerStatus> loadedServers() {
    std::lock_guard lock(mutex);
    std::vector<LoadedServerStatus> list;
    for (const auto& [path, server] : servers) list.push_back({path, server.canUnloadNow() == S_OK});
    return list;
}

}  // namespace orvex::com
