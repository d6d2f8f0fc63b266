#pragma once

#include <string>

#include "platform/com/com_ptr.h"
#include "tlb/tessaly_tlb.h"

// Creates objects of the system-management server's class CoTessaly. Stateless; the objects it
// hands out belong to the thread that asked for them.
class CoCoTessaly {
public:
    // A new CoTessaly object on the host ("", this computer's name in any letter case, or
    // "host[:port]" of orvex-host), as its default interface with one reference owned by the
    // caller. Throws orvex::com::ComError with the failure code when the host cannot be reached,
    // the class is not registered there, its library cannot be loaded or the object lacks the
    // interface.
    static orvex::com::ComPtr<Ism_datadic> CreateOnServer(const std::string& host);
};
