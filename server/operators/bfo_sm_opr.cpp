#include "server/operators/bfo_sm_opr.h"

#include "platform/recordset.h"
#include "server/frame/password_hash.h"
#include "server/frame/server_error.h"
#include "server/frame/sessions.h"

using orvex::Recordset;
using orvex::Variant;

namespace {

const char* const kSuperUserUndeletable = "系统超级用户不能被删除";

// A copy of an operation bag whose password is its hash. hashMissing: a bag without a password
// gets the hash of the empty one (what an insert stores when it gives none).
Variant withPasswordHashed(const Variant& operationBag, bool hashMissing) {
    TOvParameters source = orvex::server::loadBag(operationBag);
    TOvParameters copy;
    if (source.GetData().isRecordset()) copy.SetData(Variant(std::make_shared<Recordset>(*source.GetData().recordset())));
    const Variant given = copy.GetParam("passwd");
    if (!given.isEmpty() || hashMissing) {
        copy.SetParam("passwd", Variant(orvex::server::hashPassword(given.isEmpty() ? "" : given.toText())));
    }
    return copy.GetData();
}

}  // namespace

int Tbfo_sm_opr::Insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno,
                        std::string& rststr, Variant& rstrs) {
    return TEntityBusinessObject::Insert(GlobalParamstr, withPasswordHashed(InsertParamstr, true), rstno, rststr, rstrs);
}

int Tbfo_sm_opr::Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                        std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return TEntityBusinessObject::Update(GlobalParamstr, rid, withPasswordHashed(UpdateParamstr, false), rstno, rststr,
                                         rstrs);
}

int Tbfo_sm_opr::LoadExcel(const Variant& GlobalParamstr, const Variant& LoadParamstr, std::int32_t& rstno,
                           std::string& rststr, Variant& rstrs) {
    return TEntityBusinessObject::LoadExcel(GlobalParamstr, withPasswordHashed(LoadParamstr, false), rstno, rststr,
                                            rstrs);
}

int Tbfo_sm_opr::Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                        Variant& rstrs) {
    // Without its super user nobody could administer the system any more.
    auto row = connection_.query("select oprtype from sm_opr where rid=:H_rid", {{"H_rid", Variant(rid)}});
    if (row->recordCount() > 0) {
        const Variant type = row->value("oprtype");
        if (!type.isEmpty() && !type.isNull() && type.toText() == orvex::server::kSuperUserType)
            throw orvex::server::BusinessError(kSuperUserUndeletable);
    }
    return TEntityBusinessObject::Delete(GlobalParamstr, rid, rstno, rststr, rstrs);
}
