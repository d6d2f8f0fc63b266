#pragma once

#include <memory>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/type_library.h"
#include "platform/export.h"

namespace orvex::com {

// What a server library's four entry points do for its one creatable class: the class factory
// (a new object for every activation), the unload test, and registration. A library keeps one
// ComServer for its whole life and forwards its exports to it. Safe to use from several threads.
class ORVEX_EXPORT ComServer {
public:
    // Makes a new object without references; may throw.
    using Creator = IUnknown* (*)(ModuleLifetime& lifetime);

    ComServer(const TypeLibrary& library, const CLSID& clsid, Creator create);
    ~ComServer();
    ComServer(const ComServer&) = delete;
    ComServer& operator=(const ComServer&) = delete;

    // DllGetClassObject: the class factory for the class; CLASS_E_CLASSNOTAVAILABLE and a null
    // pointer for any other class.
    HRESULT getClassObject(const CLSID& clsid, const IID& riid, void** object);
    // DllCanUnloadNow: S_OK when no object is alive and no factory is locked, else S_FALSE.
    HRESULT canUnloadNow() const;
    // DllRegisterServer: writes the class's and type library's records with the path of the
    // library that holds addressInLibrary and ThreadingModel "Apartment"; S_OK or E_FAIL.
    HRESULT registerServer(const void* addressInLibrary);
    // DllUnregisterServer: removes them; S_OK or E_FAIL.
    HRESULT unregisterServer();

    ModuleLifetime& lifetime() { return lifetime_; }
    const TypeLibrary& library() const { return library_; }

private:
    class Factory;
    const TypeLibrary& library_;
    const CoClassInfo& coClass_;
    ModuleLifetime lifetime_;
    std::unique_ptr<Factory> factory_;
};

// The path of the loaded library that holds the address; empty when there is none.
ORVEX_EXPORT std::string libraryPathOf(const void* address);

}  // namespace orvex::com
