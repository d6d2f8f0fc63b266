#include "server/reference/blo_sm_glossary.h"

#include "server/frame/call_frame.h"
#include "server/reference/dpo_sm_glossary_desc.h"
#include "shared/utl_public.h"

using orvex::Variant;

int blo_sm_glossary_getallitems(const Variant& GlobalParamstr, const std::string& GlossaryName, std::int32_t&,
                                std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    Tdpo_sm_glossary_desc entries(call.connection());
    entries.Clear();
    // Always a condition, also for a blank name: that finds the entries of the empty category.
    entries.Set("glossarytype", Variant(utl_public::VarToTrimmedText(GlossaryName)));
    entries.QueryMatchBy();
    rstrs = Variant(entries.GetRecordset());
    return 1;
}
