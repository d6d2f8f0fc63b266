/*
 * Checks a remote answer against a method's table entry. The answered argument count must match
 * the method's, each output must fit its parameter type, and the result must be a 32-bit integer.
 * The dispid overload first looks the method up.
 */
#include "tlb/proxy_answer.h"

#include <cstdint>
#include <limits>

namespace orvex::tlb {
namespace {

// Accepts integer variants only. For example, 2147483648 fits in an int64 but is above the int32
// maximum, so it gives false.
bool isInt32(const Variant& value) {
    if (!value.isInteger()) return false;
    try {
        const std::int64_t number = value.integer();
        return number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
    } catch (const std::exception&) {
        return false;  // an unsigned value beyond the signed range
    }
}

bool fits(const Variant& value, com::ParamType type) {
    switch (type) {
        case com::ParamType::Integer: return isInt32(value);
        case com::ParamType::Text: return value.isText();
        case com::ParamType::Variant: return true;
    }
    // Reached only for a ParamType value outside the three enumerators; such a value fits nothing.
    return false;
}

}  // namespace

bool answerFits(const com::MethodInfo& method, const std::vector<Variant>& args, const Variant& result) {
    // Input arguments are never inspected, only outputs. A two-parameter method answered with
    // three values fails here, before any type is checked.
    if (args.size() != method.argumentCount()) return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (method.params[i].isOutput() && !fits(args[i], method.params[i].type)) return false;
    return isInt32(result);
}

bool answerFits(const com::InterfaceInfo& info, com::DISPID dispid, const std::vector<Variant>& args,
                const Variant& result) {
    const com::MethodInfo* method = info.findByDispid(dispid);
    return method != nullptr && answerFits(*method, args, result);
}

}  // namespace orvex::tlb
