/*
 * Constructs the helper and ignores the host; the parameter bag starts default-constructed.
 */
#include "client/calls/ufo_window_parameters.h"

Tufo_SpecialCode::Tufo_SpecialCode(const std::string&) {}
