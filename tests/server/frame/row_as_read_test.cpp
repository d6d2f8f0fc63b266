// An update or delete that names the row as its caller read it, through the transaction functions
// on both databases: written while the stored row still holds what was read, refused with the
// changed-since-read message (nothing written) once another call changed a read column; the
// values compared as the dialog shows them (Null and the empty text alike for a text, a number
// as a number whatever form carried it); a caller that sends its bags as before is served as
// before.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "server/frame/blo_sm_seqno.h"
#include "shared/row_as_read.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::AdoType;
using orvex::Variant;

namespace {

// One value of the row as read: the column, the field type it travelled in, the value.
struct ReadValue {
    const char* column;
    AdoType type;
    Variant value;
};

// Each value becomes one field of a single-row record set, named by its column and typed by the
// type it travelled in, so one case can carry a number as an integer, a float or text. The fields
// come in the order the values are listed.
orvex::Recordset rowOf(const std::vector<ReadValue>& values) {
    std::vector<orvex::FieldDef> fields;
    std::vector<Variant> cells;
    for (const ReadValue& read : values) {
        fields.push_back({read.column, read.type, 0, true});
        cells.push_back(read.value);
    }
    orvex::Recordset row(std::move(fields));
    row.appendRow(std::move(cells));
    return row;
}

// Every test works on one sm_seqno row that addRule writes directly, then changes it with plain
// SQL between the "read" and the call, standing in for another desk.
class RowAsRead : public ServerDatabaseTest {
protected:
    // A numbering rule as another desk would have read it: BX, prefix BX, seqno 41, remark 旧.
    std::int32_t addRule() {
        run("insert into sm_seqno(orderno,name,prefixstr,seqno,remark) values(1,'BX','BX',41,'旧')");
        // The rid is found again by name, so this assumes no other row named BX exists; the update
        // cases clear the table before each call.
        return select("select rid from sm_seqno where name='BX'")->value(std::size_t{0}).toInt32();
    }
    Outcome update(std::int32_t rid, std::initializer_list<std::pair<const char*, Variant>> values,
                   const std::vector<ReadValue>* read) {
        // The new values go into a parameter bag. The row as read is added to the same bag only
        // when given. The bag is taken after both steps, so what is sent holds both.
        TOvParameters parameters;
        parameters.SetData(bag(values));
        if (read) row_as_read::SetRowAsRead(parameters, rowOf(*read));
        const Variant sent = parameters.GetData();
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_update(G(), rid, sent, no, str, rs); });
    }
    Outcome remove(std::int32_t rid, const std::vector<ReadValue>* read) {
        // A delete takes no parameter bag, only the global bag and the rid. So the row as read
        // rides in a copy of the global bag instead.
        TOvParameters global;
        global.SetData(G());
        if (read) row_as_read::SetRowAsRead(global, rowOf(*read));
        const Variant sent = global.GetData();
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_delete(sent, rid, no, str, rs); });
    }
    // The stored row is flattened to "prefixstr/seqno/remark" so each case can compare it with its
    // after text. A missing row reads "(none)".
    std::string stored(std::int32_t rid) {
        auto row = select("select prefixstr, seqno, remark from sm_seqno where rid=" + std::to_string(rid));
        if (row->recordCount() == 0) return "(none)";
        return row->value("prefixstr").toText() + "/" + row->value("seqno").toText() + "/" + row->value("remark").toText();
    }
};

// The bracketed part names the changed columns by their captions, joined by 、 when several differ.
// With both prefixstr and remark changed it reads [编号前缀、备注].
const char* const kChangedRemark =
    "[流水号控制表(sm_seqno)]的这条记录在您读取之后已被别人修改([备注])，本次修改未执行，请重新读取后再修改!";

TEST_P(RowAsRead, AnUpdateIsWrittenOnlyWhileTheColumnsItReadAreUnchangedAndOneWithoutThemAsBefore) {
    // One case fixes what was read, what another call changes meanwhile, and the outcome expected:
    // the result code, the exact message and the stored row afterwards.
    struct Case {
        const char* what;
        std::vector<ReadValue> read;
        std::string changeMeanwhile;  // SQL run between the read and the update, or ""
        int result;
        std::string message;
        std::string after;  // prefixstr/seqno/remark
        bool sendRead = true;  // false: the bag as callers sent it before, without the row as read
    };
    const std::vector<Case> cases = {
        {"nothing changed since the read",
         {{"prefixstr", AdoType::adVarChar, Variant("BX")}, {"remark", AdoType::adVarChar, Variant("旧")}},
         "", 1, "", "BY/41/旧"},
        {"a read column changed meanwhile: refused, nothing written",
         {{"prefixstr", AdoType::adVarChar, Variant("BX")}, {"remark", AdoType::adVarChar, Variant("旧")}},
         "update sm_seqno set remark='别人的' where name='BX'", 0, kChangedRemark, "BX/41/别人的"},
        {"the updated column itself changed meanwhile",
         {{"prefixstr", AdoType::adVarChar, Variant("BX")}, {"remark", AdoType::adVarChar, Variant("旧")}},
         "update sm_seqno set prefixstr='BZ', remark='别人的' where name='BX'", 0,
         "[流水号控制表(sm_seqno)]的这条记录在您读取之后已被别人修改([编号前缀、备注])，本次修改未执行，请重新读取后再修改!",
         "BZ/41/别人的"},
        {"a column not read may change meanwhile",
         {{"prefixstr", AdoType::adVarChar, Variant("BX")}}, "update sm_seqno set remark='别人的' where name='BX'", 1,
         "", "BY/41/别人的"},
        {"a number read as an integer, a float or its text is the stored number",
         {{"seqno", AdoType::adInteger, Variant(std::int32_t{41})}, {"seqnolen", AdoType::adDouble, Variant(0.0)},
          {"prefixlen", AdoType::adVarChar, Variant("0")}},
         "", 1, "", "BY/41/旧"},
        {"a number changed meanwhile",
         {{"seqno", AdoType::adVarChar, Variant("41")}}, "update sm_seqno set seqno=42 where name='BX'", 0,
         "[流水号控制表(sm_seqno)]的这条记录在您读取之后已被别人修改([当前号码])，本次修改未执行，请重新读取后再修改!",
         "BX/42/旧"},
        {"an empty text read as Null is the stored empty text",
         {{"codetype", AdoType::adVarChar, Variant::null()}, {"subsystem", AdoType::adVarChar, Variant("")}}, "", 1, "",
         "BY/41/旧"},
        {"an empty text read, filled in meanwhile",
         {{"codetype", AdoType::adVarChar, Variant::null()}}, "update sm_seqno set codetype='年' where name='BX'", 0,
         "[流水号控制表(sm_seqno)]的这条记录在您读取之后已被别人修改([编码方式])，本次修改未执行，请重新读取后再修改!",
         "BX/41/旧"},
        {"a number read empty is not the stored 0",
         {{"seqnolen", AdoType::adInteger, Variant::null()}}, "", 0,
         "[流水号控制表(sm_seqno)]的这条记录在您读取之后已被别人修改([流水长度])，本次修改未执行，请重新读取后再修改!",
         "BX/41/旧"},
        {"the key and names the table lacks are not compared",
         {{"rid", AdoType::adInteger, Variant(std::int32_t{999})}, {"nosuchcolumn", AdoType::adVarChar, Variant("x")}},
         "", 1, "", "BY/41/旧"},
        {"the row deleted meanwhile: the update's own message",
         {{"remark", AdoType::adVarChar, Variant("旧")}}, "delete from sm_seqno", 0,
         "按照主键进行[流水号控制表(sm_seqno)]表的记录更新时，未更新到记录，可能记录已被别人删除!", "(none)"},
        {"a caller that sends no row as read is served as before, writing over the change",
         {}, "update sm_seqno set prefixstr='BZ', remark='别人的' where name='BX'", 1, "", "BY/41/别人的", false},
    };
    // Each case starts from the same stored row, BX/41/旧. The update always sets only prefixstr to
    // BY, so a written update shows BY first and a refused one leaves the row as the meanwhile
    // change left it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("delete from sm_seqno");
        const std::int32_t rid = addRule();
        if (!c.changeMeanwhile.empty()) run(c.changeMeanwhile);
        // With sendRead false the bag goes out without the row-as-read entry at all, not with an
        // empty row. That is the path old callers take.
        const Outcome updated = update(rid, {{"prefixstr", Variant("BY")}}, c.sendRead ? &c.read : nullptr);
        EXPECT_EQ(updated.result, c.result) << updated.rststr;
        // The message is compared exactly, so a success must come back with an empty rststr.
        EXPECT_EQ(updated.rststr, c.message);
        EXPECT_EQ(stored(rid), c.after);
        // Only a written update returns the row as it now stands; a refusal is checked by its
        // message and the stored row alone.
        if (c.result == 1) {
            EXPECT_EQ(updated.text("prefixstr"), "BY") << "the written row comes back";
        }
    }
}

// There are three runs on a fresh row each time: refused after a read column changed, removed
// while unchanged, and removed without any row as read even though the row changed.
TEST_P(RowAsRead, ADeleteThatNamesTheRowAsReadRemovesItOnlyWhileItIsUnchangedAndOneThatDoesNotAsBefore) {
    const std::vector<ReadValue> read = {{"prefixstr", AdoType::adVarChar, Variant("BX")},
                                         {"remark", AdoType::adVarChar, Variant("旧")}};
    std::int32_t rid = addRule();
    // This changes only the remark, so the read prefixstr still matches and the message names only
    // [备注]. It uses the delete's wording, not the update's.
    run("update sm_seqno set remark='别人的' where name='BX'");
    const Outcome refused = remove(rid, &read);
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.rststr,
              "[流水号控制表(sm_seqno)]的这条记录在您读取之后已被别人修改([备注])，本次删除未执行，请重新读取后再删除!");
    EXPECT_EQ(stored(rid), "BX/41/别人的") << "the row stays";

    run("delete from sm_seqno");
    rid = addRule();
    const Outcome deleted = remove(rid, &read);
    ASSERT_EQ(deleted.result, 1) << deleted.rststr;
    // A delete that goes through sends back no rows.
    EXPECT_TRUE(deleted.rstrs.isEmpty());
    EXPECT_EQ(count("sm_seqno"), 0);

    // A caller whose global bag carries no row as read deletes as before, whatever changed.
    rid = addRule();
    run("update sm_seqno set remark='别人的' where name='BX'");
    const Outcome asBefore = remove(rid, nullptr);
    ASSERT_EQ(asBefore.result, 1) << asBefore.rststr;
    EXPECT_TRUE(asBefore.rstrs.isEmpty());
    EXPECT_EQ(count("sm_seqno"), 0);
}

// The row-as-read entry must hold a record set. Any other value is refused before the update
// touches the table, so the stored row keeps its first values.
TEST_P(RowAsRead, AReadRowThatIsNoRecordSetIsRefusedBeforeAnythingIsWritten) {
    const std::int32_t rid = addRule();
    TOvParameters parameters;
    parameters.SetParam("prefixstr", Variant("BY"));
    // The key is set by hand to a plain text, which SetRowAsRead would never store there.
    parameters.SetParam(row_as_read::kRowAsReadKey, Variant("旧"));
    const Variant sent = parameters.GetData();
    const Outcome updated =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_update(G(), rid, sent, no, str, rs); });
    EXPECT_EQ(updated.result, 0);
    EXPECT_EQ(updated.rststr, "读取的记录不是一行记录集，无法核对记录是否已被别人修改");
    EXPECT_EQ(stored(rid), "BX/41/旧");
}

INSTANTIATE_ON_BOTH_DATABASES(RowAsRead);

}  // namespace
