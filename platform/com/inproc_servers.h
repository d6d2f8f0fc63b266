#pragma once

#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/export.h"

// The server libraries loaded into this process, found through their classes' registration
// records. A library stays loaded for the life of the process once an object of it was made.
// Safe to use from several threads.
namespace orvex::com {

struct LoadedServerStatus {
    std::string path;
    bool canUnload;  // the library's DllCanUnloadNow answered S_OK
};

// Creates an object of a registered class through its library's class factory and returns the
// interface riid (with a reference). Throws ComError: REGDB_E_CLASSNOTREG when the class has no
// registration, ERROR_MOD_NOT_FOUND when its library cannot be loaded, CO_E_ERRORINDLL when the
// library lacks the entry points, and the factory's own status otherwise.
ORVEX_EXPORT void* createInprocInstance(const CLSID& clsid, const IID& riid);

// Every loaded library and its current answer to DllCanUnloadNow.
ORVEX_EXPORT std::vector<LoadedServerStatus> loadedServers();

}  // namespace orvex::com
