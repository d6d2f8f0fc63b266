#pragma once

#include <string>

#include "shared/ovparameters.h"

// The helper the parameter, numbering and system-option windows hold while they are open: one
// parameter bag of its own. The server host it is given is not used. Main thread only.
class Tufo_SpecialCode {
public:
    explicit Tufo_SpecialCode(const std::string& host);
    Tufo_SpecialCode(const Tufo_SpecialCode&) = delete;
    Tufo_SpecialCode& operator=(const Tufo_SpecialCode&) = delete;

private:
    TOvParameters parameters_;
};
