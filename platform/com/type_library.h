#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/export.h"

// A server's type library as a table: its classes, its interfaces and each interface's methods
// with slot, dispatch identifier and parameters. Late binding, marshalling and registration are
// driven from it. The tables are built once and never change, so any thread may read them.
namespace orvex::com {

// The automation types the interfaces use: VARIANT, I4 (INT for the return value) and BSTR.
enum class ParamType : std::uint8_t { Variant, Integer, Text };

// The platform's parameter flags. An input without a flag is still an input.
enum ParamFlags : std::uint8_t { PARAMFLAG_NONE = 0, PARAMFLAG_FIN = 1, PARAMFLAG_FOUT = 2, PARAMFLAG_FRETVAL = 8 };

struct ParamInfo {
    const char* name;
    ParamType type;
    std::uint8_t flags;
    bool isOutput() const { return (flags & PARAMFLAG_FOUT) != 0; }
    bool isInput() const { return (flags & PARAMFLAG_FOUT) == 0 || (flags & PARAMFLAG_FIN) != 0; }
};

// Calls one method of the interface `self` points to (the interface's own pointer, as void*):
// args in declaration order without the return value; outputs are written back into args.
using Invoker = HRESULT (*)(void* self, std::vector<Variant>& args, Variant& result);

struct MethodInfo {
    const char* name;
    DISPID dispid;
    int slot;
    std::vector<ParamInfo> params;  // every parameter, the return value last
    Invoker invoke;

    // Arguments a caller passes: every parameter but the return value.
    std::size_t argumentCount() const { return params.size() - 1; }
};

struct ORVEX_EXPORT InterfaceInfo {
    const char* name;
    IID iid;
    const char* helpString;
    std::vector<MethodInfo> methods;  // in slot order

    const MethodInfo* findByDispid(DISPID dispid) const;
    const MethodInfo* findBySlot(int slot) const;
    const MethodInfo* findByName(std::string_view name) const;  // without regard to case
};

struct CoClassInfo {
    const char* name;
    CLSID clsid;
    const char* helpString;
    IID defaultInterface;
};

struct ORVEX_EXPORT TypeLibrary {
    const char* name;
    const char* helpString;
    GUID libid;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint32_t lcid;
    std::vector<CoClassInfo> classes;
    std::vector<const InterfaceInfo*> interfaces;  // in the library's order

    const InterfaceInfo* findInterface(const IID& iid) const;
    const CoClassInfo* findClass(const CLSID& clsid) const;
    // "Tessaly.CoTessaly": the library's name, a point, the class's name.
    std::string progId(const CoClassInfo& coClass) const;
    // Every interface, its IID and help string, and every method with slot, dispid and
    // parameters, one line each.
    void dump(std::ostream& out) const;
};

// Late binding over a table entry: GetIDsOfNames and Invoke for the interface `self` points to.
ORVEX_EXPORT HRESULT dispatchIdsOfNames(const InterfaceInfo& info, const std::vector<std::string>& names, std::vector<DISPID>& dispids);
ORVEX_EXPORT HRESULT dispatchInvoke(const InterfaceInfo& info, void* self, DISPID dispid, std::vector<Variant>& args,
                       Variant& result);

}  // namespace orvex::com
