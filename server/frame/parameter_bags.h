#pragma once

#include "platform/variant.h"
#include "shared/ovparameters.h"

namespace orvex::server {

// The bag of a variant form that came with a call. Unassigned gives an empty bag; anything that
// is not a bag's record set is refused with BusinessError, so a malformed call fails with a
// clear message instead of running with an empty bag.
TOvParameters loadBag(const Variant& data);

// How a business object copies a bag into its data object's columns.
enum class BagColumns {
    Every,     // each column read; a missing key leaves it unassigned
    Present,   // only keys the bag holds, the empty text included
    NonEmpty,  // only keys the bag holds with a text that is not empty
};

}  // namespace orvex::server
