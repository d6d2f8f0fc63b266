/*
 * Lookups over the fixed type-library tables, late binding driven by them, and a text dump. Each
 * find is a linear scan that returns a pointer into the table or nullptr, so callers must test for
 * null; if two entries share a key, the first wins. dispatchIdsOfNames turns a name into a dispid
 * without regard to case. dispatchInvoke finds the method by dispid, checks the argument count and
 * calls the method's invoker on the raw interface pointer.
 */
#include "platform/com/type_library.h"

#include <ostream>
#include <strings.h>

namespace orvex::com {

const MethodInfo* InterfaceInfo::findByDispid(DISPID dispid) const {
    for (const MethodInfo& m : methods) {
        if (m.dispid == dispid) return &m;
    }
    return nullptr;
}

const MethodInfo* InterfaceInfo::findBySlot(int slot) const {
    for (const MethodInfo& m : methods) {
        if (m.slot == slot) return &m;
    }
    return nullptr;
}

const MethodInfo* InterfaceInfo::findByName(std::string_view name) const {
    for (const MethodInfo& m : methods) {
        const std::string_view own(m.name);
        // Comparing the sizes first makes this a whole-name match: "count" finds "Count" but not
        // "CountAll".
        if (own.size() == name.size() && strncasecmp(own.data(), name.data(), name.size()) == 0) return &m;
    }
    return nullptr;
}

const InterfaceInfo* TypeLibrary::findInterface(const IID& iid) const {
    for (const InterfaceInfo* i : interfaces) {
        if (i->iid == iid) return i;
    }
    return nullptr;
}

const CoClassInfo* TypeLibrary::findClass(const CLSID& clsid) const {
    for (const CoClassInfo& c : classes) {
        if (c.clsid == clsid) return &c;
    }
    return nullptr;
}

std::string TypeLibrary::progId(const CoClassInfo& coClass) const {
    return std::string(name) + "." + coClass.name;
}

namespace {

const char* typeName(ParamType type, bool retval) {
    switch (type) {
        case ParamType::Variant: return "VARIANT";
        case ParamType::Integer: return retval ? "INT" : "I4";
        case ParamType::Text: return "BSTR";
    }
    // Reached only for a byte outside the enum's three values.
    return "?";
}

std::string flagText(std::uint8_t flags) {
    std::string text;
    if (flags & PARAMFLAG_FIN) text += "in";
    // An in-and-out parameter prints "[in,out] ". A parameter with no flags prints no bracket at
    // all, though it is still an input.
    if (flags & PARAMFLAG_FOUT) text += text.empty() ? "out" : ",out";
    if (flags & PARAMFLAG_FRETVAL) text += ",retval";
    return text.empty() ? "" : "[" + text + "] ";
}

}  // namespace

void TypeLibrary::dump(std::ostream& out) const {
    // std::dec right after lcid puts the stream back, so counts, slots and dispids below print in
    // decimal.
    out << "library " << name << " " << toString(libid) << " version " << majorVersion << "." << minorVersion
        << " lcid 0x" << std::hex << lcid << std::dec << " \"" << helpString << "\"\n";
    for (const CoClassInfo& c : classes) {
        out << "coclass " << c.name << " " << toString(c.clsid) << " \"" << c.helpString << "\" progid "
            << progId(c) << "\n";
    }
    for (const InterfaceInfo* i : interfaces) {
        out << "interface " << i->name << " " << toString(i->iid) << " \"" << i->helpString << "\" methods "
            << i->methods.size() << "\n";
        for (const MethodInfo& m : i->methods) {
            out << "  slot " << m.slot << " dispid " << m.dispid << " " << m.name << "(";
            for (std::size_t p = 0; p < m.params.size(); ++p) {
                const ParamInfo& param = m.params[p];
                if (p > 0) out << ", ";
                // The masked flag is nonzero only for the return value, which picks INT over I4.
                out << flagText(param.flags) << typeName(param.type, param.flags & PARAMFLAG_FRETVAL) << " "
                    << param.name;
            }
            out << ")\n";
        }
    }
}

HRESULT dispatchIdsOfNames(const InterfaceInfo& info, const std::vector<std::string>& names,
                           std::vector<DISPID>& dispids) {
    // Clearing first means any failure leaves dispids empty.
    dispids.clear();
    if (names.empty()) return E_INVALIDARG;
    // Only the first name is resolved; any further names get no identifier, so success yields
    // exactly one dispid.
    const MethodInfo* method = info.findByName(names.front());
    if (!method) return DISP_E_UNKNOWNNAME;
    dispids.push_back(method->dispid);
    return S_OK;
}

HRESULT dispatchInvoke(const InterfaceInfo& info, void* self, DISPID dispid, std::vector<Variant>& args,
                       Variant& result) {
    const MethodInfo* method = info.findByDispid(dispid);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    // For example, a method with params (a, b, retval) has argumentCount 2, so three arguments
    // give DISP_E_BADPARAMCOUNT before the invoker runs. Type checks, if any, are the invoker's.
    if (args.size() != method->argumentCount()) return DISP_E_BADPARAMCOUNT;
    return method->invoke(self, args, result);
}

}  // namespace orvex::com
