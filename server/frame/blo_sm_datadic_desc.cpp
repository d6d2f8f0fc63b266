/*
 * Provides two transaction functions on sm_datadic_desc that run on the call's connection.
 * GetMaxOrdno returns the most used value of a type. new counts one use of a value: it checks the
 * unique key, lets Thwo_sm_datadic_desc::CountUse record the use inside a transaction, and reads
 * back the value's row by that key.
 */
#include "server/frame/blo_sm_datadic_desc.h"

#include "server/frame/call_frame.h"
#include "server/frame/hwo_sm_datadic_desc.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

// The inner max picks the highest count; "order by rid limit 1" keeps the lowest rid among equal
// counts.
const char* const kMostUsedSql =
    "select * from sm_datadic_desc\r\n"
    "where datadictype=:H_datadictype\r\n"
    "and orderno =\r\n"
    "(select max(orderno) from sm_datadic_desc\r\n"
    "where datadictype=:H_datadictype)\r\n"
    "order by rid limit 1";

std::string textOf(const Variant& value) { return value.isEmpty() || value.isNull() ? "" : value.toText(); }

}  // namespace

int blo_sm_datadic_desc_GetMaxOrdno(const Variant& GlobalParamstr, const Variant& GetmaxordnoParamstr, std::int32_t&,
                                    std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    // A missing type is bound as empty text after trimming.
    const std::string type =
        utl_public::VarToTrimmedText(textOf(orvex::server::loadBag(GetmaxordnoParamstr).GetParam("datadictype")));
    rstrs = Variant(call.connection().query(kMostUsedSql, {{"H_datadictype", Variant(type)}}));
    return 1;
}

int blo_sm_datadic_desc_new(const Variant& GlobalParamstr, const Variant& newParamstr, std::int32_t&,
                            std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    TOvParameters bag = orvex::server::loadBag(newParamstr);
    const Variant name = bag.GetParam("name");
    // A name that is absent or empty returns 1 with no rows.
    if (name.isEmpty() || name.toText().empty()) return 1;
    Tdpo_sm_datadic_desc value(call.connection());
    value.Clear();
    value.Set("datadictype", bag.GetParam("datadictype"));
    value.Set("name", name);
    // The unique-key check runs before the transaction opens, so a bag with no type fails there.
    value.CheckAK("按唯一关键字进行记录的查找");
    std::string failure;
    const int done = orvex::server::runInTransaction(call.connect(), failure, [&] {
        // The row of the value as the dictionary spells it.
        value.Set("name", Thwo_sm_datadic_desc::CountUse(call.connection(), value.Get("datadictype"), name));
        value.QueryByAK();
        rstrs = Variant(value.GetRecordset());
    });
    // On failure the row that may already be set is dropped, and the transaction's message is
    // thrown.
    if (done != 1) {
        rstrs = Variant();
        throw orvex::server::BusinessError(failure);
    }
    return 1;
}
