#pragma once

#include <stdexcept>
#include <string>

#include "platform/export.h"

namespace orvex::ado {

// A failure of the database layer: the database's own message when the database reported it,
// otherwise the layer's message (no provider, no result set, a broken connection).
class ORVEX_EXPORT AdoError : public std::runtime_error {
public:
    // What kind of failure, where a caller must tell them apart.
    enum class Kind { Other, UniqueViolation };

    explicit AdoError(const std::string& message, Kind kind = Kind::Other)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace orvex::ado
