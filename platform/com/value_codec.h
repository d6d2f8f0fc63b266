#pragma once

#include "remoting.pb.h"
#include "platform/decode_budget.h"
#include "platform/export.h"
#include "platform/variant.h"

namespace orvex::com {

// A variant in its wire form, and back. fromWire throws VariantError or RecordsetError for a
// value no variant can have (an unknown kind, invalid UTF-8, a damaged record set), and
// DecodeLimitError when the value would take more than is left of the budget. toWire throws
// RecordsetError for a record set the wire form cannot carry.
ORVEX_EXPORT void toWire(const Variant& value, remoting::Value& wire);
ORVEX_EXPORT Variant fromWire(const remoting::Value& wire);
ORVEX_EXPORT Variant fromWire(const remoting::Value& wire, DecodeBudget& budget);
// As above for a received value that is no longer needed: a record set keeps the value's bytes
// rather than a copy of them, which leaves the value's data empty.
ORVEX_EXPORT Variant fromWire(remoting::Value&& wire);
ORVEX_EXPORT Variant fromWire(remoting::Value&& wire, DecodeBudget& budget);

}  // namespace orvex::com
