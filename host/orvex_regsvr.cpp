// orvex-regsvr: registers or unregisters a server library, as setup's scripts expect of such a
// tool: it loads the library and calls its DllRegisterServer, or with /u its DllUnregisterServer.
//
//   orvex-regsvr [/u] [/s] LIBRARY       (also -u, -s)
//
// Exit status 0 on success; 1 when the library cannot be loaded, lacks the entry point, or the
// entry point fails; 2 for a wrong command line. /s prints nothing on success.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

int main(int argc, char** argv) {
    bool unregister = false;
    bool silent = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/u" || arg == "-u") {
            unregister = true;
        } else if (arg == "/s" || arg == "-s") {
            silent = true;
        } else if (library.empty() && !arg.empty() && arg[0] != '-') {
            library = arg;
        } else {
            library.clear();
            break;
        }
    }
    if (library.empty()) {
        std::cerr << "usage: orvex-regsvr [/u] [/s] LIBRARY\n";
        return 2;
    }
    std::error_code error;
    const std::string path = std::filesystem::absolute(library, error).string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "orvex-regsvr: cannot load " << path << ": " << dlerror() << "\n";
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<orvex::com::DllRegisterServerFunction>(dlsym(handle, entry));
    if (!function) {
        std::cerr << "orvex-regsvr: " << path << " has no entry point " << entry << "\n";
        return 1;
    }
    const orvex::com::HRESULT status = function();
    if (orvex::com::FAILED(status)) {
        std::cerr << "orvex-regsvr: " << entry << " in " << path << " failed: " << orvex::com::hresultHex(status)
                  << " " << orvex::com::hresultText(status) << "\n";
        return 1;
    }
    if (!silent) std::cout << entry << " in " << path << " succeeded.\n";
    return 0;
}
