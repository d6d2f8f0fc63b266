#pragma once

#include <vector>

#include "platform/com/type_library.h"
#include "platform/variant.h"

// What a proxy checks of a remote object's answer before it hands anything to its caller: the
// answered argument list has one value per argument of the method, every output holds the kind its
// parameter promises (a 32-bit integer, a text, any variant), and the result is a 32-bit integer.
// A proxy fails the call with RPC_E_INVALID_DATA when the answer does not fit, so a malformed
// answer never throws through an interface method. Safe from any thread.
namespace orvex::tlb {

// True when the answer to a call of the method fits its parameters.
bool answerFits(const com::MethodInfo& method, const std::vector<Variant>& args, const Variant& result);

// The same, by the interface's table and the dispatch identifier; false for an unknown dispid.
bool answerFits(const com::InterfaceInfo& info, com::DISPID dispid, const std::vector<Variant>& args,
                const Variant& result);

}  // namespace orvex::tlb
