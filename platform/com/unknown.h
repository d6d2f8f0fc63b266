#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/variant.h"

// The base interfaces of the object model. An interface is an abstract class whose virtual
// methods are declared in the order of the platform's table of functions: IUnknown's three, then
// IDispatch's four, so an interface's first own method sits at slot 7. Interfaces have no virtual
// destructor (it would take table slots); an object frees itself when its last reference goes.
// Every interface class names its identity in a static member `iid`.
namespace orvex::com {

using DISPID = std::int32_t;
struct InterfaceInfo;

class IUnknown {
public:
    static constexpr IID iid = guid("{00000000-0000-0000-C000-000000000046}");

    // S_OK with an added reference in *object, or E_NOINTERFACE with *object null.
    virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Late binding: a method is reached by its dispatch identifier with its arguments as variants.
class IDispatch : public IUnknown {
public:
    static constexpr IID iid = guid("{00020400-0000-0000-C000-000000000046}");

    virtual HRESULT GetTypeInfoCount(std::uint32_t& count) = 0;
    // The interface's entry in its type library (index 0 only).
    virtual HRESULT GetTypeInfo(std::uint32_t index, const InterfaceInfo*& info) = 0;
    // names[0] is a method's name; the answer is its dispatch identifier (DISP_E_UNKNOWNNAME when
    // the interface has no such method).
    virtual HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& dispids) = 0;
    // Calls the method with the arguments in declaration order, without the return value, which
    // comes back in result. Output arguments are written back into args. DISP_E_MEMBERNOTFOUND,
    // DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH when the call cannot be made; else the method's
    // own status.
    virtual HRESULT Invoke(DISPID dispid, std::vector<Variant>& args, Variant& result) = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr IID iid = guid("{00000001-0000-0000-C000-000000000046}");

    // A new object, queried for riid. CLASS_E_NOAGGREGATION when outer is given.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The signatures of a server library's four entry points.
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& riid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

}  // namespace orvex::com
