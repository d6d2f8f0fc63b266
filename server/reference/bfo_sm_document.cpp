/*
 * Overrides insert and delete for documents. Insert sets fno from a drawn number, and delete
 * checks the located row's use count before removing anything.
 */
#include "server/reference/bfo_sm_document.h"

#include <exception>

#include "platform/ado/ado_error.h"
#include "platform/recordset.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/unused_number.h"

using orvex::Variant;

int Tbfo_sm_document::Insert(const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
                             std::string& rststr, Variant& rstrs) {
    const std::string number = orvex::server::drawUnusedNumber(G, "文档编号", DataObject(), "fno");
    TOvParameters bag(orvex::server::loadBag(InsertParamstr));
    // Any fno the caller sent is overwritten by the drawn number.
    bag.SetParam("fno", Variant(number));
    return TEntityBusinessObject::Insert(G, bag.GetData(), rstno, rststr, rstrs);
}

int Tbfo_sm_document::Delete(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                             Variant& rstrs) {
    // Locate leaves the row in rstrs, and usedcnt is read from it. With a nonzero count that row
    // stays in rstrs as the answer; with a count of 0, rstrs is cleared before the base delete.
    Locate(G, rid, rstno, rststr, rstrs);
    const Variant used = rstrs.recordset()->value("usedcnt");
    if (used.isNull() || used.isEmpty())
        throw orvex::ado::AdoError("Could not convert variant of type (Null) into type (Integer)");
    if (used.toInt64() != 0) return 1;  // in use: kept, and answered
    rstrs = Variant();
    return TEntityBusinessObject::Delete(G, rid, rstno, rststr, rstrs);
}
