#pragma once

#include <string>

#include "platform/com/com_ptr.h"
#include "tlb/quillan_tlb.h"

// Creates objects of the dossier server's class CoQuillan. Stateless; the objects it hands out
// belong to the thread that asked for them.
class CoCoQuillan {
public:
    // A new CoQuillan object on the host ("", this computer's name in any letter case, or
    // "host[:port]" of orvex-host), as its default interface Ido_dossier_catalog with one
    // reference owned by the caller. Throws orvex::com::ComError with the failure code when the
    // host cannot be reached, the class is not registered there, its library cannot be loaded or
    // the object lacks the interface.
    static orvex::com::ComPtr<Ido_dossier_catalog> CreateOnServer(const std::string& host);
};
