#pragma once

// A registry folder of the benchmark's own, with libTessaly.so registered in it as orvex-host
// finds it, and Tessaly's proxies at hand for this process.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/com/unknown.h"
#include "tlb/tessaly_tlb.h"

// The folder (under /tmp, named after `prefix`), which holds the registry; exits with a message
// when the library cannot be registered.
inline std::filesystem::path registryWithTessaly(const char* prefix, const char* library) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern.data());
    setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
    void* loaded = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    auto registerServer =
        loaded ? reinterpret_cast<orvex::com::DllRegisterServerFunction>(dlsym(loaded, "DllRegisterServer")) : nullptr;
    if (!registerServer || registerServer() != orvex::com::S_OK) {
        std::fprintf(stderr, "cannot register %s\n", library);
        std::exit(1);
    }
    registerTessalyProxies();
    return folder;
}
