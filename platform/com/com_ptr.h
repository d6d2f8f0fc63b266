#pragma once

#include <utility>

#include "platform/com/unknown.h"

namespace orvex::com {

// Holds one reference to an interface and releases it when it goes, as the platform's interface
// references do. Copying adds a reference. One thread uses a ComPtr at a time.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds (as QueryInterface hands out).
    static ComPtr adopt(T* pointer) {
        ComPtr p;
        p.pointer_ = pointer;
        return p;
    }
    // Adds a reference of its own.
    explicit ComPtr(T* pointer) : pointer_(pointer) {
        if (pointer_) pointer_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* p = std::exchange(pointer_, nullptr)) p->Release();
    }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // The object's interface I: S_OK, or the object's failure status with target empty.
    template <class I>
    HRESULT query(ComPtr<I>& target) const {
        target.reset();
        if (!pointer_) return E_POINTER;
        void* object = nullptr;
        const HRESULT status = pointer_->QueryInterface(I::iid, &object);
        if (SUCCEEDED(status)) target = ComPtr<I>::adopt(static_cast<I*>(object));
        return status;
    }

private:
    T* pointer_ = nullptr;
};

}  // namespace orvex::com
