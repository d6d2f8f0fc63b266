#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/described_interface.h"
#include "platform/com/type_library.h"
#include "platform/com/unknown.h"
#include "platform/export.h"

namespace orvex::com {

// A server library's count of live objects and of locks on its class factories: the library may
// be unloaded when both are zero. Safe to use from several threads.
class ORVEX_EXPORT ModuleLifetime {
public:
    void objectCreated() { objects_.fetch_add(1); }
    void objectDestroyed() { objects_.fetch_sub(1); }
    void lock(bool on) { on ? locks_.fetch_add(1) : locks_.fetch_sub(1); }
    long liveObjects() const { return objects_.load(); }
    bool canUnload() const { return objects_.load() == 0 && locks_.load() <= 0; }

private:
    std::atomic<long> objects_{0};
    std::atomic<long> locks_{0};
};

// The identity and reference count of a server object. A derived class answers which
// interfaces it has in findInterface; the object deletes itself when its last reference goes.
// References may be added and released from any thread.
class ORVEX_EXPORT ComObject : public IUnknown {
public:
    HRESULT QueryInterface(const IID& riid, void** object) final;
    std::uint32_t AddRef() final;
    std::uint32_t Release() final;

protected:
    explicit ComObject(ModuleLifetime& module);
    virtual ~ComObject();
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The object's pointer for the interface (already converted to that interface), or nullptr.
    // IUnknown is answered before this is asked.
    virtual void* findInterface(const IID& riid) = 0;

private:
    std::atomic<std::uint32_t> references_{0};
    ModuleLifetime& module_;
};

// One interface of an object that implements several: its IUnknown methods go to the object's
// identity, and its dispatch half is answered from the interface's type-library entry, so late
// binding by dispid reaches the same C++ method as a call through the interface.
template <class I>
class InterfacePart : public DescribedInterface<I> {
public:
    explicit InterfacePart(IUnknown& owner) : owner_(owner) {}
    InterfacePart(const InterfacePart&) = delete;
    InterfacePart& operator=(const InterfacePart&) = delete;

    HRESULT QueryInterface(const IID& riid, void** object) override { return owner_.QueryInterface(riid, object); }
    std::uint32_t AddRef() override { return owner_.AddRef(); }
    std::uint32_t Release() override { return owner_.Release(); }

    HRESULT Invoke(DISPID dispid, std::vector<Variant>& args, Variant& result) override {
        return dispatchInvoke(I::typeInfo(), static_cast<I*>(this), dispid, args, result);
    }

protected:
    ~InterfacePart() = default;

private:
    IUnknown& owner_;
};

}  // namespace orvex::com
