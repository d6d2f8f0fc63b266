#pragma once

#include <atomic>

#include "platform/com/activation.h"
#include "platform/com/described_interface.h"
#include "platform/com/type_library.h"

namespace orvex::com {

// The proxy of one interface on a remote object: every call, whether through the interface's own
// methods or through Invoke, travels as (interface, dispatch identifier, arguments), so a call by
// slot and a call by dispid reach the same method on the host. Holds a reference to the object.
template <class I>
class RemoteInterface : public DescribedInterface<I> {
public:
    explicit RemoteInterface(RemoteObject& object) : object_(object) { object_.AddRef(); }
    RemoteInterface(const RemoteInterface&) = delete;
    RemoteInterface& operator=(const RemoteInterface&) = delete;

    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (riid == I::iid) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        return object_.QueryInterface(riid, object);
    }
    std::uint32_t AddRef() override { return references_.fetch_add(1) + 1; }
    std::uint32_t Release() override {
        const std::uint32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Invoke(DISPID dispid, std::vector<Variant>& args, Variant& result) override {
        return object_.invoke(I::typeInfo(), dispid, args, result);
    }

protected:
    virtual ~RemoteInterface() { object_.Release(); }

private:
    std::atomic<std::uint32_t> references_{1};
    RemoteObject& object_;
};

}  // namespace orvex::com
