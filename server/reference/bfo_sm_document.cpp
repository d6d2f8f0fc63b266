#include "server/reference/bfo_sm_document.h"

#include <exception>

#include "platform/ado/ado_error.h"
#include "platform/recordset.h"
#include "server/frame/bfo_vno.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"

using orvex::Variant;

namespace {

const char* const kNumberRule = "文档编号";
const char* const kNumberFailed = "获取[文档编号]流水号出错!";
// A rule whose next thousand numbers are all taken is broken, not busy: stop instead of
// drawing it empty.
constexpr int kMostDraws = 1000;

}  // namespace

int Tbfo_sm_document::Insert(const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
                             std::string& rststr, Variant& rstrs) {
    orvex::server::TEntityDataObject& dpo = DataObject();
    std::string number;
    for (int draw = 0; number.empty(); ++draw) {
        if (draw == kMostDraws) throw orvex::server::BusinessError(kNumberFailed);
        std::string drawn, message;
        std::int32_t drawNo = 0;
        Variant rule;
        int drawnOk = 0;
        try {
            drawnOk = BFO_Vno::NewVno(G, kNumberRule, drawn, drawNo, message, rule);
        } catch (const std::exception&) {
            drawnOk = 0;
        }
        if (drawnOk != 1) throw orvex::server::BusinessError(kNumberFailed);
        dpo.Clear();
        dpo.Set("fno", Variant(drawn));
        dpo.QueryMatchBy();
        if (dpo.GetRecordset()->recordCount() == 0) number = drawn;
    }
    TOvParameters bag(orvex::server::loadBag(InsertParamstr));
    bag.SetParam("fno", Variant(number));
    return TEntityBusinessObject::Insert(G, bag.GetData(), rstno, rststr, rstrs);
}

int Tbfo_sm_document::Delete(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                             Variant& rstrs) {
    Locate(G, rid, rstno, rststr, rstrs);
    const Variant used = rstrs.recordset()->value("usedcnt");
    if (used.isNull() || used.isEmpty())
        throw orvex::ado::AdoError("Could not convert variant of type (Null) into type (Integer)");
    if (used.toInt64() != 0) return 1;  // in use: kept, and answered
    rstrs = Variant();
    return TEntityBusinessObject::Delete(G, rid, rstno, rststr, rstrs);
}
