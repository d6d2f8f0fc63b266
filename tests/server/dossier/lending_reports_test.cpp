// The four lending reports through their transaction functions, on SQLite and PostgreSQL: the
// header section "MacSec" and the data section "MastSec" under each condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dossier/blo_lending_reports.h"
#include "tests/server/dossier/dossier_fixture.h"

using orvex::Variant;

namespace {

using ReportCall = int (*)(const Variant&, const Variant&, std::int32_t&, std::string&, Variant&);

struct Report {
    const char* name;
    ReportCall call;
    // The expected LabelProp column, in order. Its length also cuts the list of expected
    // LabelValue entries in the header test, so it sets how many of the given conditions a report
    // is expected to echo.
    std::vector<std::string> labels;
};

// The tests pick reports by position: 0 is the journal, 1 counts every lending, 2 counts returned
// lendings and 3 counts late ones.
const Report kReports[] = {
    {"do_interior_inout_his", &blo_do_interior_inout_his_do_interior_inout_his, {"制表人", "开始日期", "结束日期", "文件编号", "借阅人员"}},
    {"do_interior_out_sum", &blo_do_interior_out_sum_do_interior_out_sum, {"制表人", "开始日期", "结束日期"}},
    {"do_interior_in_sum", &blo_do_interior_in_sum_do_interior_in_sum, {"制表人", "开始日期", "结束日期", "文件编号"}},
    {"do_interior_overin_sum", &blo_do_interior_overin_sum_do_interior_overin_sum, {"制表人", "开始日期", "结束日期", "文件编号"}},
};

// Three files in two dossiers with lendings: F-1 lent on 03-01 (back on time) and 03-10 (back late),
// F-2 lent on 03-10 (still out), F-3 never lent.
class LendingReports : public DossierDatabaseTest {
protected:
    // The operator's name is set here so that the first header value can be checked. Due dates:
    // F-1's first lending is due 03-11 and back 03-05, so it is on time. Its second is due 03-11
    // and back 03-20, so it is late. This leaves three journal rows.
    void SetUp() override {
        DossierDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("update sm_opr set name='管理员' where code='admin'");
        const std::int32_t a = addDossier("A-01", "合同卷", "文书");
        const std::int32_t b = addDossier("B-01", "会计卷", "财务");
        const std::int32_t f1 = addFile(a, "F-1", "采购合同");
        const std::int32_t f2 = addFile(b, "F-2", "账簿");
        addFile(b, "F-3", "凭证");
        lend(f1, "2005-03-01", 10, "张三");
        back(f1, "2005-03-05");
        lend(f1, "2005-03-10", 1, "李四");
        back(f1, "2005-03-20");
        lend(f2, "2005-03-10", 30, "张三");
    }
    // A failed ASSERT in this void helper ends only the helper. SetUp then goes on with the next
    // lending.
    void lend(std::int32_t file, const char* date, std::int32_t days, const char* person) {
        Outcome out = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_outreg(
                G(), bag({{"rid", Variant(file)}, {"fjdate", date}, {"fjends", Variant(days)}, {"fjperson", person}}), no, str, rs);
        });
        ASSERT_EQ(out.result, 1) << out.rststr;
    }
    void back(std::int32_t file, const char* date) {
        Outcome in = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_inreg(G(), bag({{"rid", Variant(file)}, {"fdate", date}, {"fbperson", "王五"}}), no, str, rs);
        });
        ASSERT_EQ(in.result, 1) << in.rststr;
    }
    Outcome section(const Report& report, Variant reportBag) {
        // The lambda captures the bag by reference. It is safe because callServer runs the lambda
        // before section returns.
        return callServer([&](auto& no, auto& str, auto& rs) { return report.call(G(), reportBag, no, str, rs); });
    }
    // "<fnumber>:<times>" per row of a counting report.
    static std::vector<std::string> counts(const Outcome& rows) {
        std::vector<std::string> found;
        // Each row becomes text such as "F-1:2", so a whole result compares as one vector.
        for (std::size_t r = 0; r < rows.rowCount(); ++r) found.push_back(rows.text("fnumber", r) + ":" + rows.text("times", r));
        return found;
    }
};

// Both spellings of the section name must give the same header.
TEST_P(LendingReports, HeaderRowsNameTheSessionOperatorAndTheGivenConditionsInAnyLetterCase) {
    for (const Report& report : kReports) {
        SCOPED_TRACE(report.name);
        for (const char* name : {"MacSec", "macsec"}) {
            Outcome header = section(report, bag({{"sectionname", name}, {"begdate", "2005-03-01"}, {"fnumber", "F-1"}, {"fjperson", "张三"}}));
            ASSERT_EQ(header.result, 1) << header.rststr;
            EXPECT_EQ(header.column("LabelProp"), report.labels);
            // Enddate is not given, so its value is empty. After the resize, the three-label
            // report expects only the operator's name, "2005-03-01" and "".
            std::vector<std::string> values = {"管理员", "2005-03-01", "", "F-1", "张三"};
            values.resize(report.labels.size());
            EXPECT_EQ(header.column("LabelValue"), values);
        }
    }
}

TEST_P(LendingReports, TheJournalListsLendingsOldestFirstUnderItsConditions) {
    struct Case {
        const char* behaviour;
        Variant bag;
        std::vector<std::string> persons;
    };
    // With begdate and enddate both 03-10, the two lendings of that day are expected. An empty
    // fnumber still filters and matches no file.
    const Case cases[] = {
        {"no condition: the whole journal", bag({{"sectionname", "MastSec"}}), {"张三", "李四", "张三"}},
        {"one file's lendings", bag({{"sectionname", "MastSec"}, {"fnumber", "F-1"}}), {"张三", "李四"}},
        {"one day, both ends included", bag({{"sectionname", "MASTSEC"}, {"begdate", "2005-03-10"}, {"enddate", "2005-03-10"}}), {"李四", "张三"}},
        {"a borrower", bag({{"sectionname", "MastSec"}, {"fjperson", "李四"}}), {"李四"}},
        {"an empty number is a condition", bag({{"sectionname", "MastSec"}, {"fnumber", ""}}), {}},
        {"an ordering text is not taken", bag({{"sectionname", "MastSec"}, {"fnumber", "F-1"}, {"OrderByStr", "rid desc; delete from do_interior_his"}}), {"张三", "李四"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome rows = section(kReports[0], c.bag);
        ASSERT_EQ(rows.result, 1) << rows.rststr;
        EXPECT_EQ(rows.column("fjperson"), c.persons);
    }
    // F-2 was lent on 03-10 for 30 days. March 10 plus 21 days is 03-31, and 9 more days give the
    // due date 2005-04-09.
    Outcome one = section(kReports[0], bag({{"sectionname", "MastSec"}, {"fnumber", "F-2"}}));
    EXPECT_EQ(one.text("name"), "账簿");
    EXPECT_EQ(one.text("fjbdate"), "2005-04-09");
    // All three lendings are still there, so the delete inside OrderByStr never ran.
    EXPECT_EQ(count("do_interior_his"), 3);
}

TEST_P(LendingReports, TheCountsTakeAllReturnedOrLateLendingsPerFile) {
    struct Case {
        const char* behaviour;
        int report;
        Variant bag;
        std::vector<std::string> counts;
    };
    // Report 1 ignores fnumber. From 03-10 on, F-1 and F-2 have one lending each. Only F-1's two
    // lendings came back, and only the one due 03-11 and returned 03-20 is late.
    const Case cases[] = {
        {"every lending", 1, bag({{"sectionname", "MastSec"}}), {"F-2:1", "F-1:2"}},
        {"the file number changes nothing in the lending count", 1, bag({{"sectionname", "MastSec"}, {"fnumber", "F-2"}}), {"F-2:1", "F-1:2"}},
        {"from a day on", 1, bag({{"sectionname", "MastSec"}, {"begdate", "2005-03-10"}}), {"F-1:1", "F-2:1"}},
        {"returned ones", 2, bag({{"sectionname", "MastSec"}}), {"F-1:2"}},
        {"returned ones of another file", 2, bag({{"sectionname", "MastSec"}, {"fnumber", "F-2"}}), {}},
        {"returned late", 3, bag({{"sectionname", "MastSec"}}), {"F-1:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome rows = section(kReports[c.report], c.bag);
        ASSERT_EQ(rows.result, 1) << rows.rststr;
        // Files with equal counts come in no set order.
        std::vector<std::string> found = counts(rows), expected = c.counts;
        // Only a two-row result with equal counts is sorted before comparing. Any other result is
        // compared in the order given, fewest lendings first, as the first case expects.
        if (found.size() == 2 && rows.text("times", 0) == rows.text("times", 1)) {
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(found, expected);
    }
    // Report 1 does not filter by fnumber. So row 0 is F-2 with one lending, and row 1 is F-1,
    // whose file and dossier names are checked.
    Outcome named = section(kReports[1], bag({{"sectionname", "MastSec"}, {"fnumber", "F-1"}}));
    EXPECT_EQ(named.text("intername", 1), "采购合同");
    EXPECT_EQ(named.text("dossname", 1), "合同卷");
    EXPECT_EQ(named.text("dotype", 1), "文书");
}

TEST_P(LendingReports, AnUnknownSectionOrAnEmptyBagAnswersZeroWithoutAMessage) {
    for (const Report& report : kReports) {
        SCOPED_TRACE(report.name);
        // The empty bag has no sectionname at all. Like an unknown name, it must give result 0, no
        // message and no rows.
        for (const Variant& reportBag : {bag({{"sectionname", "DetailSec"}}), bag({})}) {
            Outcome none = section(report, reportBag);
            EXPECT_EQ(none.result, 0);
            EXPECT_EQ(none.rststr, "");
            EXPECT_TRUE(none.rstrs.isEmpty());
        }
    }
}

// Each TEST_P above runs once on SQLite and once on PostgreSQL. The fixture's IsSkipped covers a
// database that is not available.
INSTANTIATE_ON_BOTH_DATABASES(LendingReports);

}  // namespace
