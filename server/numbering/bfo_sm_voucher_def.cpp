/*
 * Names and codes each new voucher type with an unused number from rule "S", then runs the
 * standard insert.
 */
#include "server/numbering/bfo_sm_voucher_def.h"

#include "server/frame/parameter_bags.h"
#include "server/frame/unused_number.h"

using orvex::Variant;

int Tbfo_sm_voucher_def::Insert(const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
                                std::string& rststr, Variant& rstrs) {
    // Only the name column is checked for the number; code gets the same value without a check of
    // its own.
    const std::string number = orvex::server::drawUnusedNumber(G, "S", DataObject(), "name");
    TOvParameters bag(orvex::server::loadBag(InsertParamstr));
    bag.SetParam("name", Variant(number));
    bag.SetParam("code", Variant(number));
    return TEntityBusinessObject::Insert(G, bag.GetData(), rstno, rststr, rstrs);
}
