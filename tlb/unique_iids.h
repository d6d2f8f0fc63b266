#pragma once

// The check a server's type library makes of its interface table (.def) at build time.

#include <cstddef>

#include "platform/com/guid.h"

namespace orvex::com {
// How many of the table's IIDs are the one given.
template <std::size_t N>
constexpr int iidCount(const IID (&iids)[N], const IID& iid) {
    int count = 0;
    for (const IID& listed : iids) count += listed == iid ? 1 : 0;
    return count;
}
}  // namespace orvex::com

// Each interface's IID is its own: two interfaces under one IID would be one interface to every
// caller, whose calls would land in the other's methods. Expanded once per interface over the
// array of the table's IIDs, so the build names every interface that shares one.
#define ORVEX_TLB_UNIQUE_IID(I, iids)                          \
    static_assert(::orvex::com::iidCount(iids, I::iid) == 1, \
                  #I " shares its IID with another interface of the table; make it one of its own");
