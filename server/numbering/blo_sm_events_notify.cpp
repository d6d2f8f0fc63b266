#include "server/numbering/blo_sm_events_notify.h"

#include <vector>

#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/recordset.h"
#include "server/frame/call_frame.h"
#include "server/frame/engine_messages.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "server/frame/table_registry.h"
#include "server/numbering/bfo_sm_events_notify.h"

using orvex::Variant;
using orvex::server::CallScope;
using orvex::server::TEntityDataObject;

namespace {

// The operator row of the rid, or the operator table's locate failure.
Variant locateOperator(orvex::ado::Connection& connection, const Variant& rid) {
    TEntityDataObject oprs(orvex::server::registeredTable("sm_opr"), connection);
    oprs.Clear();
    oprs.SetRid(rid);
    oprs.LocateByPK();
    return Variant(oprs.GetRecordset());
}

}  // namespace

int blo_sm_events_notify_sendmsg(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno,
                                 std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    CallScope call(GlobalParamstr);
    const TOvParameters bag = orvex::server::loadBag(InsertParamstr);
    std::vector<Variant> recipients;
    try {
        const Variant count = bag.GetParam("oprcount");
        const std::int32_t n = count.isEmpty() ? 0 : count.toInt32();
        // Each recipient is a key of its own: a count beyond the keys the bag carries names a
        // recipient that is missing, which fails as the notice's own not-null check would,
        // before anything is held for the recipients.
        if (n > bag.ParamCount())
            throw orvex::server::BusinessError(orvex::server::engineMessage(
                orvex::server::EngineMessage::ColumnNull, orvex::server::sm_events_notify_settings().messageName(), "新增", "人员"));
        if (n > 0) recipients.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            Variant recipient = bag.GetParam("oprid" + std::to_string(i));
            // A missing key is left to the notice's own not-null check, which names the column.
            if (!recipient.isEmpty()) locateOperator(call.connection(), Variant(recipient.toInt32()));
            recipients.push_back(recipient);
        }
    } catch (const std::exception& e) {
        rststr = e.what();
        return 0;
    }
    Tbfo_sm_events_notify notices(call.connection());
    return orvex::server::runInTransaction(call.connect(), rststr, [&] {
        for (const Variant& recipient : recipients) {
            TOvParameters notice;
            if (!recipient.isEmpty()) notice.SetParam("opr", recipient);
            for (const char* copied : {"subject", "content", "sorttype"})
                if (Variant value = bag.GetParam(copied); !value.isEmpty()) notice.SetParam(copied, value);
            const orvex::DateTime now = orvex::clock::now();
            notice.SetParam("hdate", Variant(orvex::formats::isoDate(now)));
            notice.SetParam("htime", Variant(orvex::formats::isoTime(now)));
            notice.SetParam("execpro", Variant(""));
            notice.SetParam("excutetype", Variant("手工执行"));
            notice.SetParam("status", Variant("未处理"));
            rststr.clear();
            rstrs = Variant();
            notices.Insert(GlobalParamstr, notice.GetData(), rstno, rststr, rstrs);
        }
    });
}

int blo_sm_events_notify_GetNewMsg(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t&,
                                   std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    CallScope call(GlobalParamstr);
    const TOvParameters bag = orvex::server::loadBag(InsertParamstr);
    return orvex::server::runInTransaction(
        call.connect(), rststr,
        [&] {
            const Variant maxrid = bag.GetParam("maxrid");
            // Without a maxrid the condition holds for no row.
            const Variant bound = maxrid.isEmpty() || maxrid.isNull() ? Variant::null()
                                  : maxrid.isText() && maxrid.text().empty() ? Variant(std::int64_t{0})
                                                                             : Variant(maxrid.toInt64());
            // The reader is the session's operator, never the "opr" a bag carries.
            rstrs = Variant(call.connection().query("select * \n    from sm_events_notify  \nwhere rid>:H_rid\n and opr=:H_opr",
                                                    {{"H_rid", bound}, {"H_opr", Variant(call.session().opr)}}));
        },
        true);
}
