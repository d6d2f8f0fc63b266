/*
 * Gives server objects their shared identity: construction and destruction keep the module's
 * live-object count, and QueryInterface answers IUnknown itself and asks findInterface for the
 * rest.
 */
#include "platform/com/com_object.h"

namespace orvex::com {

ComObject::ComObject(ModuleLifetime& module) : module_(module) { module_.objectCreated(); }

ComObject::~ComObject() { module_.objectDestroyed(); }

HRESULT ComObject::QueryInterface(const IID& riid, void** object) {
    if (!object) return E_POINTER;
    void* found = riid == IUnknown::iid ? static_cast<IUnknown*>(this) : findInterface(riid);
    *object = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

std::uint32_t ComObject::AddRef() { return references_.fetch_add(1) + 1; }

std::uint32_t ComObject::Release() {
    const std::uint32_t left = references_.fetch_sub(1) - 1;
    // fetch_sub yields the old value, so only the release that takes the count from 1 to 0
    // deletes.
    if (left == 0) delete this;
    return left;
}

}  // namespace orvex::com
