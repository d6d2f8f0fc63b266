// The event and voucher tables as the operator delete meets them, on both databases: each
// refuses while one of its rows names the operator, and a recipient's notices go with him.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "server/frame/server_error.h"
#include "server/numbering/dpo_sm_events_notify.h"
#include "server/numbering/dpo_sm_events_publish.h"
#include "server/numbering/dpo_sm_vpd_list.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
using orvex::server::BusinessError;
using orvex::server::TableSettings;
using orvex::server::TEntityDataObject;

namespace {

using Row = std::map<std::string, Variant>;

// Inserts through the engine, so the settings and the table must agree on every column.
void insert(orvex::ado::Connection& connection, const TableSettings& settings, const Row& row) {
    // Each column of the row is set through the engine. SetDefaults then fills the rest before
    // Insert, so a column unknown to the settings, or a required one with no default, fails here
    // rather than in the test.
    TEntityDataObject dpo(settings, connection);
    for (const auto& [column, value] : row) dpo.Set(column, value);
    dpo.SetDefaults();
    dpo.Insert();
}

// A table's settings, a row whose reference column names operator 7, that column, and the exact
// refusal CheckRef must raise for 7.
struct ReferenceCase {
    const char* behaviour;
    std::function<const TableSettings&()> settings;
    Row namingOperator7;
    const char* column;
    const char* refusal;
};

// One case per table that can hold an operator: the subscriber, the sender of a notice, and the
// confirmer of a voucher.
const ReferenceCase kCases[] = {
    {"a subscriber cannot be deleted", orvex::server::sm_events_publish_settings,
     {{"name", "日结提醒"}, {"opr", 7}}, "opr",
     "[事件订阅(sm_events_publish)]的[opr]字段已经使用了您要删除的记录的值,删除[事件订阅(sm_events_publish)]的相关记录后再删除!"},
    {"the sender of a notice cannot be deleted", orvex::server::sm_events_notify_settings,
     {{"seqno", "N0001"}, {"opr", 3}, {"sendoprid", 7}}, "sendoprid",
     "[事件提醒(sm_events_notify)]的[sendoprid]字段已经使用了您要删除的记录的值,删除[事件提醒(sm_events_notify)]的相关记录后再删除!"},
    {"the confirmer of a voucher cannot be deleted", orvex::server::sm_vpd_list_settings,
     {{"vocno", "CG0001"}, {"org", "华东公司"}, {"makopr", 7}}, "makopr",
     "[确认单据明细表(sm_vpd_list)]的[makopr]字段已经使用了您要删除的记录的值,删除[确认单据明细表(sm_vpd_list)]的相关记录后再删除!"},
};

class EventTablesForOperators : public ServerDatabaseTest {};

// On each table, after a row naming operator 7 is stored, CheckRef on that column passes for 8 and
// refuses 7 with the table's message. Rows stay between cases, which is harmless because each case
// uses its own table.
TEST_P(EventTablesForOperators, CheckRefRefusesOnlyTheOperatorARowNames) {
    orvex::ado::Connection connection(connectionString());
    for (const ReferenceCase& c : kCases) {
        SCOPED_TRACE(c.behaviour);
        insert(connection, c.settings(), c.namingOperator7);
        TEntityDataObject dpo(c.settings(), connection);
        dpo.Set(c.column, std::int32_t{8});
        EXPECT_NO_THROW(dpo.CheckRef(c.column));
        dpo.Set(c.column, std::int32_t{7});
        // Any other exception type escapes the catch and fails the test as well.
        try {
            dpo.CheckRef(c.column);
            ADD_FAILURE() << "operator 7 was not refused";
        } catch (const BusinessError& e) {
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

// DeleteByRef matches on the recipient (opr) alone. N1 and N2 are addressed to operator 3 and go.
// N3 stays, though operator 3 is its sender.
TEST_P(EventTablesForOperators, DeleteByRefRemovesTheNoticesAddressedToTheOperatorOnly) {
    orvex::ado::Connection connection(connectionString());
    const auto& notices = orvex::server::sm_events_notify_settings();
    insert(connection, notices, {{"seqno", "N1"}, {"opr", 3}, {"sendoprid", 7}});
    insert(connection, notices, {{"seqno", "N2"}, {"opr", 3}, {"sendoprid", 8}});
    insert(connection, notices, {{"seqno", "N3"}, {"opr", 4}, {"sendoprid", 3}});
    {
        // Scoped so the object is gone before the remaining rows are read.
        Tdpo_sm_events_notify dpo(connection);
        dpo.Set("opr", std::int32_t{3});
        dpo.DeleteByRef();
    }
    auto left = select("select seqno from sm_events_notify");
    ASSERT_EQ(left->recordCount(), 1u);
    EXPECT_EQ(left->value("seqno").toText(), "N3");

    // An operator who received nothing deletes nothing and is no error.
    Tdpo_sm_events_notify dpo(connection);
    // Operator 9 has no notices; the call must succeed and leave the one row in place.
    dpo.Set("opr", std::int32_t{9});
    EXPECT_NO_THROW(dpo.DeleteByRef());
    EXPECT_EQ(count("sm_events_notify"), 1);
}

// Runs on both databases.
INSTANTIATE_ON_BOTH_DATABASES(EventTablesForOperators);

}  // namespace
