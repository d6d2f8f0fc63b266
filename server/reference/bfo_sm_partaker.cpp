#include "server/reference/bfo_sm_partaker.h"

#include "platform/recordset.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "server/frame/sessions.h"

using orvex::Recordset;
using orvex::Variant;
using orvex::server::EngineMessage;

namespace {

const orvex::server::CallSession& caller() { return orvex::server::currentSession(); }

bool seesEverything() { return caller().superUser(); }

// Leaves out of the answered rows every entry another operator keeps.
void keepOwnRows(Variant& rows) {
    if (seesEverything() || !rows.isRecordset()) return;
    Recordset& set = *rows.recordset();
    const std::size_t creator = set.fieldIndex("creator");
    for (std::size_t row = set.recordCount(); row-- > 0;) {
        if (set.cell(row, creator).toInt64() == caller().opr) continue;
        set.moveTo(row);
        set.deleteRow();
    }
    if (set.recordCount() > 0) set.first();
}

std::string tableName() {
    const auto& settings = orvex::server::sm_partaker_settings();
    return settings.caption + "(" + settings.name + ")";
}

}  // namespace

Variant withCreatorOfSession(const Variant& operationBag, orvex::server::BagWrite write) {
    TOvParameters copy(orvex::server::loadBag(operationBag));
    const bool named = !copy.GetParam("creator").isEmpty();
    if (write != orvex::server::BagWrite::Update || (named && !seesEverything()))
        copy.SetParam("creator", Variant(caller().opr));
    return copy.GetData();
}

void Tbfo_sm_partaker::requireOwnRow(std::int32_t rid, EngineMessage notFound) {
    if (seesEverything()) return;
    auto row = connection_.query("select creator from sm_partaker where rid=:H_rid", {{"H_rid", Variant(rid)}});
    for (std::size_t i = 0; i < row->recordCount(); ++i)
        if (row->cell(i, 0).toInt64() != caller().opr)
            throw orvex::server::BusinessError(orvex::server::engineMessage(notFound, tableName()));
}

int Tbfo_sm_partaker::Delete(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                             Variant& rstrs) {
    requireOwnRow(rid, EngineMessage::DeleteSelectNone);
    return TEntityBusinessObject::Delete(G, rid, rstno, rststr, rstrs);
}

int Tbfo_sm_partaker::Update(const Variant& G, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t& rstno,
                             std::string& rststr, Variant& rstrs) {
    requireOwnRow(rid, EngineMessage::UpdateNone);
    return TEntityBusinessObject::Update(G, rid, UpdateParamstr, rstno, rststr, rstrs);
}

int Tbfo_sm_partaker::ExchgOrdno(const Variant& G, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                                 std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    requireOwnRow(rid0, EngineMessage::LocateNone);
    requireOwnRow(rid1, EngineMessage::LocateNone);
    return TEntityBusinessObject::ExchgOrdno(G, rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
}

int Tbfo_sm_partaker::Locate(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                             Variant& rstrs) {
    requireOwnRow(rid, EngineMessage::LocateNone);
    return TEntityBusinessObject::Locate(G, rid, rstno, rststr, rstrs);
}

int Tbfo_sm_partaker::LocateByAK(const Variant& G, const Variant& LocateByAKParamstr, std::int32_t& rstno,
                                 std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::LocateByAK(G, LocateByAKParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    if (rstrs.recordset()->recordCount() == 0)
        throw orvex::server::BusinessError(orvex::server::engineMessage(EngineMessage::LocateByKeyNone, tableName()));
    return 1;
}

int Tbfo_sm_partaker::IsEqual(const Variant& G, const Variant& isequalParamstr, std::int32_t& rstno,
                              std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::IsEqual(G, isequalParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int Tbfo_sm_partaker::Query(const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                            Variant& rstrs) {
    TEntityBusinessObject::Query(G, rid, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int Tbfo_sm_partaker::QueryBlurBy(const Variant& G, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                                  std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::QueryBlurBy(G, QueryBlurByParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int Tbfo_sm_partaker::QueryMatchBy(const Variant& G, const Variant& QueryMatchByParamstr, std::int32_t& rstno,
                                   std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::QueryMatchBy(G, QueryMatchByParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}

int Tbfo_sm_partaker::Search(const Variant& G, const std::string& SearchValue, const Variant& searchParamstr,
                             std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    TEntityBusinessObject::Search(G, SearchValue, searchParamstr, rstno, rststr, rstrs);
    keepOwnRows(rstrs);
    return 1;
}
