#pragma once

#include "platform/com/com_object.h"
#include "server/facade/server_object_methods.h"
#include "tlb/quillan_tlb.h"

// The server object of class CoQuillan: a facade without state that answers every interface of
// tlb/quillan.def. Each interface is a part of its own, so that methods of the same name in the
// table interfaces stay different methods, each bound to its own table's transaction function.
// Every method empties its pure outputs, calls its transaction function, turns any exception into
// result 0 with the message in rststr, and answers S_OK.
// Calls to one object come from one thread at a time; different objects share nothing.
class TCoQuillan final : public orvex::com::ComObject {
public:
    // The class factory's creator: a new object without references.
    static orvex::com::IUnknown* Create(orvex::com::ModuleLifetime& lifetime);

private:
    explicit TCoQuillan(orvex::com::ModuleLifetime& lifetime) : ComObject(lifetime) {}
    void* findInterface(const orvex::com::IID& riid) override;

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_FACADE_PART(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_FACADE_METHOD_DECLARATION(params, M)
#define ORVEX_END_INTERFACE(I) ORVEX_FACADE_PART_END(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
};
