/*
 * ServerLibraryTest loads a server library with dlopen and resolves its four exported entry points
 * into function pointers that tests call directly. A subclass's SetUp calls load, which saves
 * ORVEX_REGISTRY, sets up the temporary registry and only then opens the library. TearDown tears
 * down the temporary registry and puts back the saved ORVEX_REGISTRY value.
 */
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/com/registration.h"
#include "platform/com/unknown.h"
#include "tests/shared/registry_fixture.h"

// A server library loaded as a host loads it, with its four entry points at hand. The registry
// folder is the test's own, and the program's is restored afterwards.
class ServerLibraryTest : public TempRegistry {
protected:
    void load(const char* library) {
        // The value is kept only when the variable is set; when it was unset, TearDown restores
        // nothing.
        if (const char* previous = std::getenv("ORVEX_REGISTRY")) previous_ = previous;
        TempRegistry::SetUp();
        // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here;
        // RTLD_LOCAL keeps the library's symbols out of the global namespace.
        handle_ = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        getClassObject_ =
            reinterpret_cast<orvex::com::DllGetClassObjectFunction>(dlsym(handle_, "DllGetClassObject"));
        canUnloadNow_ = reinterpret_cast<orvex::com::DllCanUnloadNowFunction>(dlsym(handle_, "DllCanUnloadNow"));
        register_ = reinterpret_cast<orvex::com::DllRegisterServerFunction>(dlsym(handle_, "DllRegisterServer"));
        unregister_ =
            reinterpret_cast<orvex::com::DllUnregisterServerFunction>(dlsym(handle_, "DllUnregisterServer"));
        // All four entry points must resolve, or the test stops before any of them is called.
        ASSERT_TRUE(getClassObject_ && canUnloadNow_ && register_ && unregister_);
    }
    void TearDown() override {
        TempRegistry::TearDown();
        if (!previous_.empty()) setenv("ORVEX_REGISTRY", previous_.c_str(), 1);
    }
    std::string previous_;
    void* handle_ = nullptr;
    orvex::com::DllGetClassObjectFunction getClassObject_ = nullptr;
    orvex::com::DllCanUnloadNowFunction canUnloadNow_ = nullptr;
    orvex::com::DllRegisterServerFunction register_ = nullptr;
    orvex::com::DllUnregisterServerFunction unregister_ = nullptr;
};
