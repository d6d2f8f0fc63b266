#pragma once

#include "remoting.pb.h"
#include "platform/export.h"
#include "platform/variant.h"

namespace orvex::com {

// A variant in its wire form, and back. fromWire throws VariantError or RecordsetError for a
// value no variant can have (an unknown kind, invalid UTF-8, a damaged record set).
ORVEX_EXPORT void toWire(const Variant& value, remoting::Value& wire);
ORVEX_EXPORT Variant fromWire(const remoting::Value& wire);

}  // namespace orvex::com
