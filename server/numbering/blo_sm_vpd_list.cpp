/*
 * Serves the register's two voucher-number lookups through one shared routine. The routine opens a
 * call scope from the global parameters, builds the given template query on that scope's
 * connection, copies each listed key from the query bag into it, runs it and returns the
 * recordset. The two entry points differ only in the query class and the key list, and neither
 * writes rstno.
 */
#include "server/numbering/blo_sm_vpd_list.h"

#include "server/frame/call_frame.h"
#include "server/frame/parameter_bags.h"
#include "server/numbering/dpo_sm_vpd_list_queryrefvocno.h"
#include "server/numbering/dpo_sm_vpd_list_queryvocno.h"

using orvex::Variant;

namespace {

// Each filter takes the bag's value for its key, Unassigned when the key is absent.
template <typename Query>
int runTemplateQuery(const Variant& GlobalParamstr, const Variant& QueryParamstr,
                     std::initializer_list<const char*> filters, std::string& rststr, Variant& rstrs) {
    // The outputs are reset before anything can throw, so a failure leaves rststr empty and rstrs
    // unassigned rather than keeping values from an earlier call.
    rststr.clear();
    rstrs = Variant();
    // query is declared after call, so it is destroyed first and the connection it borrows stays
    // open for its whole life.
    orvex::server::CallScope call(GlobalParamstr);
    Query query(call.connection());
    const TOvParameters bag = orvex::server::loadBag(QueryParamstr);
    query.Clear();
    // An absent key and a key given as '' are different values here, and per the header '' still
    // filters, so a caller that wants no filter must leave the key out.
    for (const char* filter : filters) query.Set(filter, bag.GetParam(filter));
    query.Query();
    rstrs = Variant(query.GetRecordset());
    return 1;
}

}  // namespace

int blo_sm_vpd_list_queryvocno(const Variant& GlobalParamstr, const Variant& QueryParamstr, std::int32_t&,
                               std::string& rststr, Variant& rstrs) {
    return runTemplateQuery<Tdpo_sm_vpd_list_queryvocno>(
        GlobalParamstr, QueryParamstr, {"vocno", "vocname", "begdate", "enddate", "org", "dept", "person"}, rststr,
        rstrs);
}

int blo_sm_vpd_list_queryrefvocno(const Variant& GlobalParamstr, const Variant& QueryParamstr, std::int32_t&,
                                  std::string& rststr, Variant& rstrs) {
    return runTemplateQuery<Tdpo_sm_vpd_list_queryrefvocno>(
        GlobalParamstr, QueryParamstr, {"vocno", "name", "refname", "begdate", "enddate", "org", "dept", "person"},
        rststr, rstrs);
}
