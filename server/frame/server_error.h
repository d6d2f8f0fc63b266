#pragma once

#include <stdexcept>

namespace orvex::server {

// A refusal by the server's own rules (a missing key, a duplicate, a row that is not there);
// its text is the message the caller sees.
class BusinessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace orvex::server
