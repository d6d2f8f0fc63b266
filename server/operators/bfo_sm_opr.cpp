/*
 * Adds operator rules on top of the generic entity business object. withPasswordHashed rewrites
 * the bag's passwd into a hash before storage. Update, once the base update has returned, ends the
 * operator's other sessions when a password was given. Delete looks up oprtype and refuses the
 * super-user type before handing over to the base delete.
 */
#include "server/operators/bfo_sm_opr.h"

#include "platform/recordset.h"
#include "server/frame/server_error.h"
#include "server/frame/sessions.h"
#include "shared/password_hash.h"

using orvex::Recordset;
using orvex::Variant;

namespace {

const char* const kSuperUserUndeletable = "系统超级用户不能被删除";

}  // namespace

Variant withPasswordHashed(const Variant& operationBag, orvex::server::BagWrite write) {
    TOvParameters source = orvex::server::loadBag(operationBag);
    TOvParameters copy;
    if (source.GetData().isRecordset()) copy.SetData(Variant(std::make_shared<Recordset>(*source.GetData().recordset())));
    const Variant given = copy.GetParam("passwd");
    // On update an empty passwd is left as given, while on insert it is hashed as '', so every
    // inserted operator gets a hash.
    if (!given.isEmpty() || write == orvex::server::BagWrite::Insert) {
        copy.SetParam("passwd", Variant(orvex::hashPassword(given.isEmpty() ? "" : given.toText())));
    }
    return copy.GetData();
}

int Tbfo_sm_opr::Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                        std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    // Sessions are ended only after the base update returns, so if it throws nobody is signed out.
    const int result = TEntityBusinessObject::Update(GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
    // Whoever knew the old password is signed out with it.
    if (!orvex::server::loadBag(UpdateParamstr).GetParam("passwd").isEmpty()) orvex::server::endOtherSessions(connection_, rid);
    return result;
}

int Tbfo_sm_opr::Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                        Variant& rstrs) {
    // Without its super user nobody could administer the system any more.
    auto row = connection_.query("select oprtype from sm_opr where rid=:H_rid", {{"H_rid", Variant(rid)}});
    // When no row is found the check is skipped and the base Delete handles the rid, and a null or
    // empty oprtype never counts as the super user.
    if (row->recordCount() > 0) {
        const Variant type = row->value("oprtype");
        if (!type.isEmpty() && !type.isNull() && type.toText() == orvex::server::kSuperUserType)
            throw orvex::server::BusinessError(kSuperUserUndeletable);
    }
    return TEntityBusinessObject::Delete(GlobalParamstr, rid, rstno, rststr, rstrs);
}
