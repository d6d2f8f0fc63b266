#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/type_library.h"

namespace orvex::com {

// The type-information half of a dual interface I, answered from I's type-library entry; shared
// by a server object's interface parts and by the proxies of remote objects.
template <class I>
class DescribedInterface : public I {
public:
    HRESULT GetTypeInfoCount(std::uint32_t& count) override {
        count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t index, const InterfaceInfo*& info) override {
        info = index == 0 ? &I::typeInfo() : nullptr;
        return info ? S_OK : DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& dispids) override {
        return dispatchIdsOfNames(I::typeInfo(), names, dispids);
    }

protected:
    ~DescribedInterface() = default;
};

}  // namespace orvex::com
