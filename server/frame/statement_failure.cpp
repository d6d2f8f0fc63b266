#include "server/frame/statement_failure.h"

#include "platform/ado/ado_error.h"
#include "server/frame/server_error.h"

namespace orvex::server {

namespace {

// Whether the failure's text is the system's own message, by where it was raised.
bool toldBySystem(const std::exception& failure) {
    if (const auto* ado = dynamic_cast<const ado::AdoError*>(&failure))
        return ado->origin() == ado::AdoError::Origin::System;
    return dynamic_cast<const BusinessError*>(&failure) != nullptr;
}

}  // namespace

std::string statementFailureText(const std::exception& failure, bool command) {
    const std::string text = failure.what();
    if (toldBySystem(failure)) return text;
    return std::string(command ? kCommandFailed : kQueryFailed) + "\n详细信息: " + text;
}

}  // namespace orvex::server
