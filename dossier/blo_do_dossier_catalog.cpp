#include "dossier/blo_do_dossier_catalog.h"

#include <memory>

#include "dossier/dpo_do_interior_catalog.h"
#include "dossier/request_values.h"
#include "server/frame/call_frame.h"
#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/hwo_sm_datadic_desc.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "shared/row_as_read.h"

using orvex::Recordset;
using orvex::Variant;
using orvex::dossier::requestHolds;
using orvex::dossier::recordRequestValue;
using orvex::dossier::requestInteger;
using orvex::dossier::requestText;
using orvex::server::CallScope;
using orvex::server::loadBag;
using orvex::server::runInTransaction;

namespace {
const char* const kDossierKind = "案卷分类";

// The dossier of the rid as stored, its row locked until the transaction ends, judged against the
// row the merging window read: one gone is refused with the locate message; one changed since
// with what changed, and that the window, which reads it again on the refusal, shows it now.
std::shared_ptr<Recordset> mergedAsRead(orvex::ado::Connection& connection, std::int32_t rid,
                                        std::shared_ptr<Recordset> asRead) {
    Tdpo_do_dossier_catalog read(connection);
    read.Clear();
    read.SetRid(Variant(rid));
    read.LocateByPKAsRead("合并");
    const std::shared_ptr<Recordset> stored = read.GetRecordset();
    read.SetRowAsRead(asRead);
    const std::string changed = read.ChangedSinceRead(*stored);
    if (changed.empty()) return stored;
    const std::string name = (asRead->findField("name") >= 0 ? asRead->value("name") : stored->value("name")).toText();
    throw orvex::server::BusinessError("案卷:[" + name + "]在您读取之后已被别人修改了" + changed +
                                       "，没有合并任何案卷。窗口中现在显示的是它修改后的内容，请看过后再合并！");
}
}  // namespace

int blo_do_dossier_catalog_coali(const Variant& GlobalParamstr, const Variant& Paramstr, std::int32_t&,
                                 std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    CallScope call(GlobalParamstr);
    const TOvParameters bag = loadBag(Paramstr);
    const std::int32_t target = requestInteger(bag, "dossierid");
    const std::int32_t source = requestInteger(bag, "rid");
    // Files never move to a dossier that is not there.
    try {
        Tdpo_do_dossier_catalog dossiers(call.connection());
        dossiers.Clear();
        dossiers.SetRid(Variant(target));
        dossiers.LocateByPK();
    } catch (const std::exception& e) {
        rststr = e.what();
        return 0;
    }
    // The dossier whose files leave, as the caller read it: judged on the row as stored, whatever
    // number or row named it, so a dossier another desk changed since is neither emptied nor
    // (by the caller's delete that follows) destroyed.
    const std::shared_ptr<Recordset> asRead = row_as_read::RowAsRead(bag);
    Tdpo_do_interior_catalog files(call.connection());
    return runInTransaction(call.connect(), rststr, [&] {
        if (asRead) mergedAsRead(call.connection(), source, asRead);
        if (source == target) return;
        files.Clear();
        files.Set("dossier", Variant(source));
        files.QueryBlurBy();
        // The list read here is walked to its end while the same object updates each file.
        const std::shared_ptr<Recordset> moving = files.GetRecordset();
        for (std::size_t row = 0; row < moving->recordCount(); ++row) {
            files.Clear();
            files.SetRid(Variant(moving->cell(row, moving->fieldIndex("rid")).toInt32()));
            files.Set("dossier", Variant(target));
            files.UpdateByPK();
        }
    });
}

int blo_do_dossier_catalog_checkrow(const Variant& GlobalParamstr, const Variant& Paramstr, std::int32_t& rstno,
                                    std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    CallScope call(GlobalParamstr);
    TOvParameters bag = loadBag(Paramstr);
    std::unique_ptr<orvex::server::TEntityBusinessObject> dossiers =
        orvex::server::makeBusinessObject(orvex::server::do_dossier_catalog_settings(), call.connection());
    Variant found;
    try {
        // A typed number's end blanks are no part of it; blanks alone are no number, refused as
        // the entry refuses an empty one (an empty number stays no condition).
        if (requestHolds(bag, "fnumber") && !requestText(bag, "fnumber").empty())
            orvex::dossier::requiredEntry(bag, "fnumber", "案卷号");
        TOvParameters byNumber;
        if (requestHolds(bag, "fnumber")) byNumber.SetParam("fnumber", bag.GetParam("fnumber"));
        std::string text;
        dossiers->QueryMatchBy(GlobalParamstr, byNumber.GetData(), rstno, text, found);
    } catch (const std::exception& e) {
        rststr = e.what();
        return 0;
    }
    // The dossier the caller read and means, when the request carries it with the number asked
    // for: the target is that row as the database holds it, not whatever the number finds now.
    const std::shared_ptr<Recordset> asRead = row_as_read::RowAsRead(bag);
    const bool readTarget = asRead && asRead->findField("rid") >= 0 && asRead->findField("fnumber") >= 0 &&
                            asRead->value("fnumber").toText() == requestText(bag, "fnumber");
    Thwo_sm_datadic_desc recorder(call.connection());
    return runInTransaction(call.connect(), rststr, [&] {
        if (readTarget) {
            // Another desk may have renumbered, changed or destroyed it since: then nothing is
            // made from the stale values, and the caller reads the row again.
            rstrs = Variant(mergedAsRead(call.connection(), asRead->value("rid").toInt32(), asRead));
            return;
        }
        const std::size_t rows = found.isRecordset() ? found.recordset()->recordCount() : 0;
        if (rows == 1) {
            rstrs = found;
            return;
        }
        if (rows > 1) throw orvex::server::BusinessError("案卷中存在多义性记录！");
        // The new dossier is written with its values as the dictionary spells them.
        recordRequestValue(recorder, GlobalParamstr, bag, "dotype", kDossierKind, rstno,
                           orvex::server::do_dossier_catalog_settings());
        recordRequestValue(recorder, GlobalParamstr, bag, "limter", "案卷期限", rstno,
                           orvex::server::do_dossier_catalog_settings());
        std::string text;
        dossiers->Insert(GlobalParamstr, bag.GetData(), rstno, text, rstrs);
    });
}

int blo_do_dossier_catalog_upkind(const Variant& GlobalParamstr, const Variant& Paramstr, std::int32_t&,
                                  std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    CallScope call(GlobalParamstr);
    const TOvParameters bag = loadBag(Paramstr);
    const std::int32_t rid = requestInteger(bag, "rid");
    const std::string newname = requestText(bag, "newname");
    Tdpo_sm_datadic_desc values(call.connection());
    std::shared_ptr<Recordset> renamed;
    try {
        values.Clear();
        values.SetRid(Variant(rid));
        values.QueryByPK();
        renamed = values.GetRecordset();
    } catch (const std::exception& e) {
        rststr = e.what();
        return 0;
    }
    Tdpo_do_dossier_catalog dossiers(call.connection());
    return runInTransaction(call.connect(), rststr, [&] {
        if (renamed->recordCount() == 0) throw orvex::server::BusinessError("你所修改的数据字典已经被删除了！");
        // Only a classification is a dossier's type: renaming any other value would rename the
        // dossiers that happen to carry its text. The old name is the one stored, not the one
        // the caller believes.
        if (renamed->value("datadictype").toText() != kDossierKind)
            throw orvex::server::BusinessError("你所修改的数据字典不是案卷分类，不能修改！");
        const std::string oldname = renamed->value("name").toText();
        // A type holds each name once: renaming onto a name the type already has merges the two
        // values, the surviving one counting the uses of both.
        values.Clear();
        values.Set("datadictype", renamed->value("datadictype"));
        values.Set("name", Variant(newname));
        values.QueryByAK();
        const std::shared_ptr<Recordset> namesake = values.GetRecordset();
        if (namesake->recordCount() == 1 && namesake->value("rid").toInt32() != rid) {
            const std::int32_t uses = namesake->value("orderno").toInt32() + renamed->value("orderno").toInt32();
            values.Clear();
            values.SetRid(namesake->value("rid"));
            values.Set("orderno", Variant(uses));
            values.UpdateByPK();
            values.Clear();
            values.SetRid(Variant(rid));
            values.DeleteByPK();
        } else {
            values.Clear();
            values.SetRid(Variant(rid));
            values.Set("name", Variant(newname));
            values.UpdateByPK();
        }
        dossiers.Clear();
        dossiers.Set("dotype", Variant(oldname));
        // A given empty name is a condition here: dossiers without a classification take the
        // new one.
        dossiers.QueryBlurBy();
        const std::shared_ptr<Recordset> classified = dossiers.GetRecordset();
        for (std::size_t row = 0; row < classified->recordCount(); ++row) {
            dossiers.Clear();
            dossiers.SetRid(Variant(classified->cell(row, classified->fieldIndex("rid")).toInt32()));
            dossiers.Set("dotype", Variant(newname));
            dossiers.UpdateByPK();
        }
        dossiers.Clear();
        dossiers.Set("dotype", Variant(newname));
        dossiers.QueryBlurBy();
        rstrs = Variant(dossiers.GetRecordset());
    });
}
