#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>

// A named step of an installation run where a test stops the run as a kill -9 would, to show
// that whatever was done by then leaves an installation someone can log in to
// (ORVEX_SETUP_STOP_AT=<step> in the environment of setup and of the commands it starts), or
// holds it still until it is continued, to do something else meanwhile (ORVEX_SETUP_PAUSE_AT).
namespace orvex::setup {

inline void stopPoint(const char* step) {
    const auto named = [step](const char* variable) {
        const char* at = std::getenv(variable);
        return at != nullptr && std::strcmp(at, step) == 0;
    };
    if (named("ORVEX_SETUP_STOP_AT")) std::raise(SIGKILL);
    if (named("ORVEX_SETUP_PAUSE_AT")) std::raise(SIGSTOP);
}

}  // namespace orvex::setup
