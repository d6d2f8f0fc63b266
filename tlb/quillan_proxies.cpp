// The proxies of Quillan's interfaces (see ORVEX_TLB_PROXY): each method packs its arguments,
// calls the remote object by dispatch identifier, checks the answer against the method's table
// entry and unpacks the outputs it answered.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/remote_interface.h"
#include "tlb/proxy_answer.h"
#include "tlb/quillan_tlb.h"

namespace {

#define ORVEX_INTERFACE(I, IIDTEXT, T) ORVEX_TLB_PROXY(I)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) ORVEX_TLB_PROXY_METHOD(I, M, dispid, params)
#define ORVEX_END_INTERFACE(I) ORVEX_TLB_PROXY_END
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE

}  // namespace

void registerQuillanProxies() {
    static std::once_flag once;
    std::call_once(once, [] {
#define ORVEX_INTERFACE(I, IIDTEXT, T) orvex::com::registerProxy(I::typeInfo(), &I##Proxy::create);
#define ORVEX_METHOD(I, M, dispid, slot, params, binding)
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    });
}
