/*
 * Serves four read-only lending reports over one shared path. Each exported function hands its
 * fixed LendingReport to answerSection, which opens a call scope from GlobalParamstr, loads the
 * report bag and answers the section the bag names. The header section builds a two-column
 * recordset: the preparer row first, then one row per header pair, its text read from the bag. The
 * master section gives the report's template and conditions to TTemplateQuery, sets each condition
 * from the bag and returns the query's recordset. The three counting reports share countStatement,
 * differing only in the file-number macro and the literal conditions appended.
 */
#include "dossier/blo_lending_reports.h"

#include <memory>
#include <vector>

#include "dossier/request_values.h"
#include "platform/codepage.h"
#include "platform/recordset.h"
#include "server/frame/call_frame.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/template_query.h"

using orvex::Recordset;
using orvex::Variant;
using orvex::server::TemplateFilter;

namespace {

// One report: its statement template, its conditions in the order they fill the template, and
// the header rows after the preparer: label and report key.
struct LendingReport {
    std::string statement;
    std::vector<TemplateFilter> conditions;
    std::vector<std::pair<std::string, std::string>> header;
};

// Each filter pairs a bag key with the @ macro in the statement and the clause that stands in for
// it; the value reaches the clause as the :h_ parameter, not as statement text.
const TemplateFilter kBegdate{"begdate", "@begdate", "do_interior_his.fjdate>=:h_begdate"};
const TemplateFilter kEnddate{"enddate", "@enddate", "do_interior_his.fjdate<=:h_enddate"};
const TemplateFilter kFnumber{"fnumber", "@fnumber", "do_interior_his.fnumber=:h_fnumber"};
const TemplateFilter kFjperson{"fjperson", "@fjperson", "do_interior_his.fjperson=:h_fjperson"};

// A header row: the label shown in LabelProp and the bag key whose text fills LabelValue.
const std::pair<std::string, std::string> kBegins{"开始日期", "begdate"};
const std::pair<std::string, std::string> kEnds{"结束日期", "enddate"};
const std::pair<std::string, std::string> kFileNumber{"文件编号", "fnumber"};
const std::pair<std::string, std::string> kBorrower{"借阅人员", "fjperson"};

// The counting reports: lendings per file with its dossier, under the extra conditions given.
std::string countStatement(const std::string& fnumberMacro, const std::string& extraConditions) {
    // Both arguments must end in a blank so the joined text stays well formed. extraConditions
    // follows the join clauses, so it carries its own leading "and". kOutSum passes ("", ""),
    // which leaves only the date macros. Rows come out in ascending order of count.
    return "select "
           "do_interior_catalog.name as intername,"
           "do_interior_his.fnumber,"
           "count(do_interior_his.fntimes) as times,"
           "do_dossier_catalog.name as dossname,"
           "do_dossier_catalog.dotype "
           "from do_interior_his,"
           "do_interior_catalog,"
           "do_dossier_catalog "
           "where "
           "@and @begdate "
           "@and @enddate " +
           fnumberMacro +
           "@and do_interior_his.fnumber = do_interior_catalog.fnumber "
           "and do_interior_catalog.dossier = do_dossier_catalog.rid " +
           extraConditions +
           "group by "
           "do_interior_his.fnumber,do_interior_catalog.name,"
           "do_dossier_catalog.name,do_dossier_catalog.dotype "
           "order by "
           "count(do_interior_his.fntimes) ";
}

const LendingReport kInoutHis{
    "select "
    "do_interior_catalog.name,"
    "do_interior_his.fnumber,"
    "do_interior_his.fjdate,"
    "do_interior_his.fjperson,"
    "do_interior_his.fjdescr,"
    "do_interior_his.fjends,"
    "do_interior_his.fjbdate,"
    "do_interior_his.bkstatus,"
    "do_interior_his.fdate,"
    "do_interior_his.fbperson,"
    "do_interior_his.ovstatus,"
    "do_interior_his.ovdates "
    "from do_interior_his,"
    "do_interior_catalog "
    "where "
    "@and @begdate "
    "@and @enddate "
    "@and @fnumber "
    "@and @fjperson "
    "@and do_interior_his.fnumber = do_interior_catalog.fnumber "
    "order by "
    "do_interior_his.orderno ",
    {kBegdate, kEnddate, kFnumber, kFjperson},
    {kBegins, kEnds, kFileNumber, kBorrower}};

// Counts lendings whether returned or not; an fnumber in the bag is ignored, because kFnumber is
// not among this report's conditions.
const LendingReport kOutSum{countStatement("", ""), {kBegdate, kEnddate}, {kBegins, kEnds}};

// Only lendings marked returned (bkstatus '是') are counted.
const LendingReport kInSum{countStatement("@and @fnumber ", "and do_interior_his.bkstatus = '是' "),
                           {kBegdate, kEnddate, kFnumber},
                           {kBegins, kEnds, kFileNumber}};

// Counts lendings both returned and late: bkstatus and ovstatus must each hold '是'.
const LendingReport kOverinSum{countStatement("@and @fnumber ",
                                              "and do_interior_his.bkstatus = '是' "
                                              "and do_interior_his.ovstatus = '是' "),
                               {kBegdate, kEnddate, kFnumber},
                               {kBegins, kEnds, kFileNumber}};

// The name of the call's operator, Null unless exactly one operator has the rid.
Variant preparerName(orvex::ado::Connection& connection, std::int32_t opr) {
    // The operator id is bound as H_rid, so it never becomes statement text. Zero rows and
    // duplicate rows both give Null.
    auto found = connection.query("select name from sm_opr where rid=:H_rid", {{"H_rid", Variant(opr)}});
    return found->recordCount() == 1 ? found->value("name") : Variant::null();
}

int answerSection(const LendingReport& report, const Variant& GlobalParamstr, const Variant& ReportParamstr,
                  std::string& rststr, Variant& rstrs) {
    // Outputs are reset before anything else, so a 0 answer carries no rows from an earlier call.
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    const TOvParameters bag = orvex::server::loadBag(ReportParamstr);
    // An empty bag answers 0 with rststr empty, before any section name is read.
    if (bag.ParamCount() == 0) return 0;
    const std::string section = orvex::dossier::requestText(bag, "sectionname");
    if (orvex::codepage::equalsIgnoreCase(section, "MacSec")) {
        auto header = std::make_shared<Recordset>(std::vector<orvex::FieldDef>{
            {"LabelProp", orvex::AdoType::adVarChar, 100, true}, {"LabelValue", orvex::AdoType::adVarChar, 100, true}});
        // The preparer is whoever the session belongs to; the bag's "oprid" is not trusted.
        header->appendRow({Variant("制表人"), preparerName(call.connection(), call.session().opr)});
        // Header rows follow the report's own order. A key absent from the bag gives an empty
        // LabelValue, because requestText returns empty text for an empty or null value.
        for (const auto& [label, key] : report.header)
            header->appendRow({Variant(label), Variant(orvex::dossier::requestText(bag, key))});
        header->first();
        rstrs = Variant(header);
        return 1;
    }
    if (orvex::codepage::equalsIgnoreCase(section, "MastSec")) {
        // Any "OrderByStr" is left out: the statement's own order stands and no client text is
        // ever added to it.
        orvex::server::TTemplateQuery query(call.connection(), report.statement, report.conditions);
        query.Clear();
        // Every condition of the report is set from the bag, including keys the bag lacks; whether
        // a missing key's empty value turns its macro off is decided inside TTemplateQuery.
        for (const TemplateFilter& condition : report.conditions) query.Set(condition.name, bag.GetParam(condition.name));
        query.Query();
        rstrs = Variant(query.GetRecordset());
        return 1;
    }
    // Any other section name, the empty one included, answers 0 without a message.
    return 0;
}

}  // namespace

// The four exported functions differ only in the report they pass; none of them writes rstno.
int blo_do_interior_inout_his_do_interior_inout_his(const Variant& GlobalParamstr, const Variant& ReportParamstr,
                                                    std::int32_t&, std::string& rststr, Variant& rstrs) {
    return answerSection(kInoutHis, GlobalParamstr, ReportParamstr, rststr, rstrs);
}

int blo_do_interior_out_sum_do_interior_out_sum(const Variant& GlobalParamstr, const Variant& ReportParamstr,
                                                std::int32_t&, std::string& rststr, Variant& rstrs) {
    return answerSection(kOutSum, GlobalParamstr, ReportParamstr, rststr, rstrs);
}

int blo_do_interior_in_sum_do_interior_in_sum(const Variant& GlobalParamstr, const Variant& ReportParamstr,
                                              std::int32_t&, std::string& rststr, Variant& rstrs) {
    return answerSection(kInSum, GlobalParamstr, ReportParamstr, rststr, rstrs);
}

int blo_do_interior_overin_sum_do_interior_overin_sum(const Variant& GlobalParamstr, const Variant& ReportParamstr,
                                                      std::int32_t&, std::string& rststr, Variant& rstrs) {
    return answerSection(kOverinSum, GlobalParamstr, ReportParamstr, rststr, rstrs);
}
