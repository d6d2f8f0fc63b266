#pragma once

#include <optional>
#include <string>

#include "platform/com/type_library.h"
#include "platform/export.h"

// The registration records of in-process servers in HKEY_CLASSES_ROOT, as the platform keeps them:
//   CLSID\{clsid}                         (default) the class's description
//   CLSID\{clsid}\InprocServer32          (default) the library's path, ThreadingModel
//   CLSID\{clsid}\ProgID                  (default) the ProgID
//   CLSID\{clsid}\TypeLib, \Version       the type library's LIBID and version
//   <ProgID>                              (default) the description; \Clsid (default) {clsid}
//   TypeLib\{libid}\<major.minor>         (default) the library's help string; \0\linux64 the path,
//                                         \FLAGS, \HELPDIR
//   Interface\{iid}                       (default) the interface's name; \ProxyStubClsid32 the
//                                         automation marshaller; \TypeLib the LIBID and Version
namespace orvex::com {

// Writes the records of the class and its type library. Throws RegistryError on failure.
ORVEX_EXPORT void registerInprocServer(const TypeLibrary& library, const CoClassInfo& coClass,
                                       const std::string& libraryPath, const std::string& threadingModel);
// Removes those records (absent ones are skipped). Throws RegistryError on failure.
ORVEX_EXPORT void unregisterInprocServer(const TypeLibrary& library, const CoClassInfo& coClass);

// The library path registered for a class; nullopt when the class is not registered.
ORVEX_EXPORT std::optional<std::string> inprocServerPath(const CLSID& clsid);
// True when the interface is registered as a dual interface of a type library, so that it can be
// called through IDispatch.
ORVEX_EXPORT bool isAutomationInterface(const IID& iid);

// The class a ProgID names; nullopt when none is registered.
ORVEX_EXPORT std::optional<CLSID> clsidFromProgId(const std::string& progId);

}  // namespace orvex::com
