/*
 * Backs a server library's exported entry points for the one class it can create. The constructor
 * throws std::logic_error when the type library lacks that class, then builds a single Factory
 * that shares the server's ModuleLifetime. getClassObject hands out that factory, and its
 * CreateInstance calls the Creator and asks the new object for the requested interface. LockServer
 * and canUnloadNow both go through that lifetime, and registration turns any exception into
 * E_FAIL.
 */
#include "platform/com/com_server.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "platform/com/registration.h"

namespace orvex::com {

// The class factory lives as long as its library; references to it count nothing, locks keep the
// library loaded.
class ComServer::Factory final : public IClassFactory {
public:
    Factory(ModuleLifetime& lifetime, Creator create) : lifetime_(lifetime), create_(create) {}

    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IUnknown::iid || riid == IClassFactory::iid) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // An outer object is refused before the creator runs, so an aggregation request never
        // builds an object.
        if (outer) return CLASS_E_NOAGGREGATION;
        IUnknown* created = nullptr;
        try {
            created = create_(lifetime_);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
        // The new object starts with no references, so this raises its count from 0 to 1. A
        // successful query adds one more (2), and the Release below drops it back to 1, which the
        // caller owns.
        created->AddRef();
        const HRESULT status = created->QueryInterface(riid, object);
        created->Release();  // frees the object when it has no such interface
        return status;
    }
    HRESULT LockServer(bool lock) override {
        lifetime_.lock(lock);
        return S_OK;
    }

private:
    ModuleLifetime& lifetime_;
    Creator create_;
};

namespace {
const CoClassInfo& findClassOrThrow(const TypeLibrary& library, const CLSID& clsid) {
    const CoClassInfo* coClass = library.findClass(clsid);
    if (!coClass) throw std::logic_error("the type library has no class " + toString(clsid));
    return *coClass;
}
}  // namespace

// lifetime_ is declared before factory_, so it is already constructed when the Factory keeps a
// reference to it.
ComServer::ComServer(const TypeLibrary& library, const CLSID& clsid, Creator create)
    : library_(library), coClass_(findClassOrThrow(library, clsid)), factory_(std::make_unique<Factory>(lifetime_, create)) {}

ComServer::~ComServer() = default;

HRESULT ComServer::getClassObject(const CLSID& clsid, const IID& riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != coClass_.clsid) return CLASS_E_CLASSNOTAVAILABLE;
    return factory_->QueryInterface(riid, object);
}

HRESULT ComServer::canUnloadNow() const { return lifetime_.canUnload() ? S_OK : S_FALSE; }

HRESULT ComServer::registerServer(const void* addressInLibrary) {
    try {
        const std::string path = libraryPathOf(addressInLibrary);
        // No loaded library holds the address, so nothing is written.
        if (path.empty()) return E_FAIL;
        registerInprocServer(library_, coClass_, path, "Apartment");
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ComServer::unregisterServer() {
    try {
        unregisterInprocServer(library_, coClass_);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

std::string libraryPathOf(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object. When canonical cannot resolve
    // the name, the name as the loader reported it is returned unchanged.
    if (dladdr(address, &info) == 0 || !info.dli_fname) return "";
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : path.string();
}

}  // namespace orvex::com
