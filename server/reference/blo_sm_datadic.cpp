/*
 * Reads the values of one data dictionary list through Tdpo_sm_datadic_desc on the call's
 * connection.
 */
#include "server/reference/blo_sm_datadic.h"

#include "server/frame/call_frame.h"
#include "server/frame/dpo_sm_datadic_desc.h"
#include "shared/utl_public.h"

using orvex::Variant;

int blo_sm_datadic_getallitems(const Variant& GlobalParamstr, const std::string& DataDicName, std::int32_t&,
                               std::string& rststr, Variant& rstrs) {
    // The outputs are reset first, and rstno is never written.
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    Tdpo_sm_datadic_desc values(call.connection());
    values.Clear();
    values.Set("datadictype", Variant(utl_public::VarToTrimmedText(DataDicName)));
    values.SetOrderBy(Variant("orderno desc"));  // orderno counts the uses: the most used first
    values.QueryMatchBy();
    rstrs = Variant(values.GetRecordset());
    return 1;
}
