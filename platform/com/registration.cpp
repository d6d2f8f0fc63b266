/*
 * Writes and removes the registry records under the classes root through which a server's class is
 * found by CLSID and ProgID, its type library by LIBID and version, and its interfaces by IID. It
 * also reads back the two lookups that activation needs: a class's library path and a ProgID's
 * CLSID. Each function opens its own Registry, and each write opens, fills and closes one key
 * before the next.
 */
#include "platform/com/registration.h"

#include <filesystem>

#include "platform/registry.h"

namespace orvex::com {

namespace {

// The platform's marshaller of dual interfaces, named by every interface a type library registers.
const char* const kAutomationMarshaller = "{00020424-0000-0000-C000-000000000046}";

std::string versionText(const TypeLibrary& library) {
    // Major 1 and minor 0 give "1.0", which names the version key under the type library's LIBID.
    return std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

void writeDefault(Registry& registry, const std::string& key, const std::string& value) {
    registry.openKey(key, true);
    registry.writeString("", value);
    registry.closeKey();
}

// Used after a version key is deleted, so the LIBID key goes only when no other version or value
// remains beneath it.
void deleteIfEmpty(Registry& registry, const std::string& key) {
    if (!registry.openKey(key, false)) return;
    const bool empty = registry.subKeyNames().empty() && registry.valueNames().empty();
    registry.closeKey();
    if (empty) registry.deleteKey(key);
}

}  // namespace

void registerInprocServer(const TypeLibrary& library, const CoClassInfo& coClass, const std::string& libraryPath,
                          const std::string& threadingModel) {
    Registry registry(RegistryRoot::ClassesRoot);
    const std::string clsidKey = "CLSID\\" + toString(coClass.clsid);
    const std::string progId = library.progId(coClass);
    const std::string libKey = "TypeLib\\" + toString(library.libid) + "\\" + versionText(library);

    writeDefault(registry, clsidKey, coClass.helpString);
    registry.openKey(clsidKey + "\\InprocServer32", true);
    registry.writeString("", libraryPath);
    registry.writeString("ThreadingModel", threadingModel);
    registry.closeKey();
    writeDefault(registry, clsidKey + "\\ProgID", progId);
    writeDefault(registry, clsidKey + "\\TypeLib", toString(library.libid));
    writeDefault(registry, clsidKey + "\\Version", versionText(library));
    writeDefault(registry, progId, coClass.helpString);
    writeDefault(registry, progId + "\\Clsid", toString(coClass.clsid));
    writeDefault(registry, libKey, library.helpString);
    writeDefault(registry, libKey + "\\0\\linux64", libraryPath);
    writeDefault(registry, libKey + "\\FLAGS", "0");
    // HELPDIR is the directory that holds the library: "/opt/app/lib/libserver.so" gives
    // "/opt/app/lib".
    writeDefault(registry, libKey + "\\HELPDIR", std::filesystem::path(libraryPath).parent_path().string());
    // Each interface the type library lists gets its own record, which names the automation
    // marshaller and points back to this type library and version.
    for (const InterfaceInfo* info : library.interfaces) {
        const std::string key = "Interface\\" + toString(info->iid);
        writeDefault(registry, key, info->name);
        writeDefault(registry, key + "\\ProxyStubClsid32", kAutomationMarshaller);
        registry.openKey(key + "\\TypeLib", true);
        registry.writeString("", toString(library.libid));
        registry.writeString("Version", versionText(library));
        registry.closeKey();
    }
}

void unregisterInprocServer(const TypeLibrary& library, const CoClassInfo& coClass) {
    Registry registry(RegistryRoot::ClassesRoot);
    registry.deleteKey("CLSID\\" + toString(coClass.clsid));
    registry.deleteKey(library.progId(coClass));
    const std::string libraryKey = "TypeLib\\" + toString(library.libid);
    registry.deleteKey(libraryKey + "\\" + versionText(library));
    // Other versions of the same type library keep the shared LIBID key.
    deleteIfEmpty(registry, libraryKey);
    for (const InterfaceInfo* info : library.interfaces) registry.deleteKey("Interface\\" + toString(info->iid));
}

bool isAutomationInterface(const IID& iid) {
    Registry registry(RegistryRoot::ClassesRoot);
    if (!registry.openKey("Interface\\" + toString(iid) + "\\ProxyStubClsid32", false)) return false;
    // True only when the interface's record names the automation marshaller by exactly the text
    // this file writes.
    return registry.readString("") == kAutomationMarshaller;
}

std::optional<std::string> inprocServerPath(const CLSID& clsid) {
    Registry registry(RegistryRoot::ClassesRoot);
    if (!registry.openKey("CLSID\\" + toString(clsid) + "\\InprocServer32", false)) return std::nullopt;
    // A missing or empty default value counts as no registration, so createInprocInstance reports
    // REGDB_E_CLASSNOTREG instead of loading an empty path.
    if (!registry.valueExists("")) return std::nullopt;
    std::string path = registry.readString("");
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<CLSID> clsidFromProgId(const std::string& progId) {
    Registry registry(RegistryRoot::ClassesRoot);
    // An empty ProgID is refused before any lookup. A stored text that does not parse as a GUID
    // also yields nullopt through parseGuid.
    if (progId.empty() || !registry.openKey(progId + "\\Clsid", false)) return std::nullopt;
    return parseGuid(registry.readString(""));
}

}  // namespace orvex::com
