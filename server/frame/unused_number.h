#pragma once

#include <string>

#include "platform/variant.h"
#include "server/frame/entity_data_object.h"

namespace orvex::server {

// Draws numbers of the rule SequenceName (BFO_Vno::NewVno) until one that no row of the data
// object's table holds in the column, and returns it; the data object is left cleared of its
// conditions. Every number drawn stays used, skipped ones included. A draw that fails, and a
// rule whose next 1,000 numbers are all taken (a broken rule, not a busy one), raise
// "获取[<SequenceName>]流水号出错!" as a BusinessError, its cause after "\n详细信息: " (the draw's
// own message: a missing rule, a busy or unreachable database).
std::string drawUnusedNumber(const Variant& GlobalParamstr, const std::string& SequenceName, TEntityDataObject& dpo,
                             const std::string& column);

}  // namespace orvex::server
