// The reference data's own operations and departures through their transaction functions, on
// both databases: dictionary lists and values, glossary, system options and their defaults, the
// address book's keepers, parameters and stored documents.
#include <gtest/gtest.h>

#include "server/frame/blo_sm_datadic_desc.h"
#include "server/reference/blo_sm_datadic.h"
#include "server/reference/blo_sm_document.h"
#include "server/reference/blo_sm_glossary.h"
#include "server/reference/blo_sm_glossary_desc.h"
#include "server/reference/blo_sm_parameter.h"
#include "server/reference/blo_sm_partaker.h"
#include "server/reference/blo_sm_sysctrl.h"
#include "server/reference/blo_sm_sysctrl_desc.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

// Exact refusal text expected when a caller without super-user rights writes options, their
// choices or parameters, or picks an option's default. It is compared character for character, so
// the server's wording and this constant must change together.
const char* const kSuperUserOnly = "只有系统超级用户才能执行此操作";

// Base fixture for the reference tests. SystemOptions and AddressBook derive from it to reuse call
// and column, so each of the three needs its own instantiation at the end.
class ReferenceOperations : public ServerDatabaseTest {
protected:
    // Gives the fixtures and the test lambdas one name for callServer. Each lambda takes the
    // number, message and rowset out-parameters, passes them to one transaction function and
    // returns that function's result, which the Outcome then carries.
    template <typename Call>
    Outcome call(Call&& c) {
        return callServer(std::forward<Call>(c));
    }
    // Runs a raw SELECT and collects the first column of each row as text, in the order the
    // database returns them. An empty result gives an empty vector. The tests use it to check side
    // effects that transaction functions leave in tables other than the one they answer for.
    std::vector<std::string> column(const std::string& sql) {
        auto rows = select(sql);
        std::vector<std::string> values;
        for (std::size_t row = 0; row < rows->recordCount(); ++row) values.push_back(rows->cell(row, 0).toText());
        return values;
    }
};

// Storing a list with canNew '是' also counts one use of '是' under the '逻辑标志' list. That row's
// orderno holds the count: 0 after the insert, then 1 after an update stores the same flag again.
TEST_P(ReferenceOperations, DictionaryListsRecordTheirFlagAndAnswerTheirValuesMostUsedFirst) {
    Outcome list = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_datadic_insert(G(), bag({{"name", "称谓"}, {"canNew", "是"}}), no, str, rs);
    });
    // ASSERT rather than EXPECT, because the update below reads the rid from this call's rows.
    ASSERT_EQ(list.result, 1) << list.rststr;
    EXPECT_EQ(column("select orderno from sm_datadic_desc where datadictype='逻辑标志' and name='是'"),
              std::vector<std::string>{"0"});
    Outcome again = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_datadic_update(G(), list.rows()->value("rid").toInt32(), bag({{"canNew", "是"}}), no, str, rs);
    });
    ASSERT_EQ(again.result, 1) << again.rststr;
    EXPECT_EQ(column("select orderno from sm_datadic_desc where datadictype='逻辑标志' and name='是'"),
              std::vector<std::string>{"1"});

    // Values are seeded straight into the table, with orderno standing for use counts: 女士 5, 老师 3,
    // 先生 2. The 职务 row must not appear in the 称谓 answer.
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(2,'称谓','先生'),(5,'称谓','女士'),(3,'称谓','老师'),"
        "(9,'职务','经理')");
    // The list name has a leading space and a trailing tab, which must be trimmed before matching.
    // The three 称谓 values then come back highest count first: 5, 3, 2.
    Outcome items = call([&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_getallitems(G(), " 称谓\t", no, str, rs); });
    ASSERT_EQ(items.result, 1) << items.rststr;
    EXPECT_EQ(items.column("name"), (std::vector<std::string>{"女士", "老师", "先生"}));
    // Whole rows come back: rid, orderno, datadictype and name.
    EXPECT_EQ(items.rows()->fieldCount(), 4u);
    // A list with no values is still a success, just with no rows.
    Outcome none = call([&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_getallitems(G(), "民族", no, str, rs); });
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.rowCount(), 0u);
}

TEST_P(ReferenceOperations, GetMaxOrdnoAnswersTheMostUsedValueStablyAndBindsTheType) {
    // 女士 and 同志 both have the top count 5, and 女士 is inserted first. In SQL the last row's type is
    // written with a doubled quote, so it is stored as O'Neil.
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(2,'称谓','先生'),(5,'称谓','女士'),(3,'称谓','老师'),"
        "(5,'称谓','同志'),(7,'O''Neil','x')");
    // Each call sends only datadictype in the bag.
    const auto most = [&](const char* type) {
        return call([&](auto& no, auto& str, auto& rs) {
            return blo_sm_datadic_desc_GetMaxOrdno(G(), bag({{"datadictype", type}}), no, str, rs);
        });
    };
    // For every type, the expected names of the most-used value. An empty vector means success
    // with no rows.
    struct Case {
        const char* type;
        std::vector<std::string> names;
    } cases[] = {
        {"称谓", {"女士"}},   // two values share 5: the first entered
        {" 称谓 ", {"女士"}},  // blanks around the type removed
        {"O'Neil", {"x"}},     // a quote is data, not SQL
        {"民族", {}},          // a list without values
    };
    // The ASSERT inside the loop ends the whole test at the first case whose call fails.
    for (const Case& c : cases) {
        Outcome answer = most(c.type);
        ASSERT_EQ(answer.result, 1) << c.type << ": " << answer.rststr;
        EXPECT_EQ(answer.column("name"), c.names) << c.type;
    }
}

// blo_sm_datadic_desc_new records one use of a value, either by inserting it or by raising its
// orderno.
TEST_P(ReferenceOperations, NewCountsOneUseOfAValue) {
    const auto use = [&](const Variant& values) {
        return call([&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_desc_new(G(), values, no, str, rs); });
    };
    // Neither a bag without a name nor one with an empty name writes anything. Both still answer
    // success with no rows, which the count of zero below confirms.
    for (const Variant& nothing : {bag({{"datadictype", "称谓"}}), bag({{"datadictype", "称谓"}, {"name", ""}})}) {
        Outcome ignored = use(nothing);
        EXPECT_EQ(ignored.result, 1);
        EXPECT_TRUE(ignored.rstrs.isEmpty());
    }
    EXPECT_EQ(count("sm_datadic_desc"), 0);
    Outcome first = use(bag({{"datadictype", "称谓"}, {"name", "先生"}}));
    ASSERT_EQ(first.result, 1) << first.rststr;
    // The first use inserts the value with count 0. The second use finds the same row, checked by
    // the equal rid, and raises the count to 1 instead of adding a duplicate.
    EXPECT_EQ(first.text("orderno"), "0");
    Outcome second = use(bag({{"datadictype", "称谓"}, {"name", "先生"}}));
    ASSERT_EQ(second.result, 1) << second.rststr;
    EXPECT_EQ(second.text("orderno"), "1");
    EXPECT_EQ(second.text("rid"), first.text("rid"));
    // Without datadictype the unique key is incomplete. The lookup by unique key refuses, giving
    // result 0 and the unique-key message.
    Outcome typeless = use(bag({{"name", "先生"}}));
    EXPECT_EQ(typeless.result, 0);
    EXPECT_EQ(typeless.rststr,
              "在记录[按唯一关键字进行记录的查找]时必须对[数据字典说明(sm_datadic_desc)]的唯一关键字字段进行赋值!");
}

// Glossary entries by category, in the order they were added, and the selected ones.
TEST_P(ReferenceOperations, GlossaryEntriesComeByCategoryInOrderAndSelectedOnes) {
    // Five entries. The last has an empty type and an empty selected flag, so the query for a
    // blank type has something to find.
    for (const auto& [type, name, selected] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"爱好", "围棋", "选中"}, {"爱好", "钓鱼", "未选中"}, {"爱好", "读书", "选中"}, {"性格", "开朗", "选中"}, {"", "空", ""}}) {
        Outcome added = call([&](auto& no, auto& str, auto& rs) {
            return blo_sm_glossary_desc_insert(G(), bag({{"glossarytype", type}, {"name", name}, {"selected", selected}}),
                                               no, str, rs);
        });
        ASSERT_EQ(added.result, 1) << added.rststr;
    }
    // The category is padded with spaces and trimmed before matching. Only the three 爱好 entries
    // answer, in the order they were added.
    Outcome all = call([&](auto& no, auto& str, auto& rs) { return blo_sm_glossary_getallitems(G(), "  爱好 ", no, str, rs); });
    ASSERT_EQ(all.result, 1) << all.rststr;
    EXPECT_EQ(all.column("name"), (std::vector<std::string>{"围棋", "钓鱼", "读书"}));
    // Five columns per row: rid, orderno, glossarytype, name and selected.
    EXPECT_EQ(all.rows()->fieldCount(), 5u);
    // A category of one blank trims to empty and matches only the entry stored with an empty type.
    Outcome blank = call([&](auto& no, auto& str, auto& rs) { return blo_sm_glossary_getallitems(G(), " ", no, str, rs); });
    EXPECT_EQ(blank.column("name"), std::vector<std::string>{"空"});

    // With a category, only that category's entries flagged 选中 answer, so 钓鱼 is left out.
    Outcome selected = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_glossary_desc_getselected(G(), bag({{"glossarytype", "爱好"}}), no, str, rs);
    });
    EXPECT_EQ(selected.column("name"), (std::vector<std::string>{"围棋", "读书"}));
    // With an empty bag, the selected entries of every category answer, still in the order they
    // were added.
    Outcome everySelected =
        call([&](auto& no, auto& str, auto& rs) { return blo_sm_glossary_desc_getselected(G(), bag({}), no, str, rs); });
    EXPECT_EQ(everySelected.column("name"), (std::vector<std::string>{"围棋", "读书", "开朗"}));
    // getdefault ignores the selected flag and returns every entry of the category.
    Outcome byDefault = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_glossary_desc_getdefault(G(), bag({{"glossarytype", "爱好"}}), no, str, rs);
    });
    EXPECT_EQ(byDefault.column("name"), (std::vector<std::string>{"围棋", "钓鱼", "读书"}));

    // The category-level getselected (not the _desc one) succeeds and answers no rows.
    Outcome stub = call([&](auto& no, auto& str, auto& rs) { return blo_sm_glossary_getselected(G(), bag({}), no, str, rs); });
    EXPECT_EQ(stub.result, 1);
    EXPECT_TRUE(stub.rstrs.isEmpty());
}

// Helpers for options and their choices. The caller is passed in where a test needs a
// non-super-user.
class SystemOptions : public ReferenceOperations {
protected:
    // Inserts one choice of an option and returns its rid. It uses EXPECT, not ASSERT, because
    // gtest's fatal assertions can only be used in functions returning void.
    std::int32_t choice(const char* option, const char* name, const char* deftag = "") {
        Outcome added = call([&](auto& no, auto& str, auto& rs) {
            return blo_sm_sysctrl_desc_insert(G(), bag({{"sysctrltype", option}, {"name", name}, {"deftag", deftag}}), no,
                                              str, rs);
        });
        EXPECT_EQ(added.result, 1) << added.rststr;
        return added.rows()->value("rid").toInt32();
    }
    Outcome defaultOf(const char* option) {
        return call([&](auto& no, auto& str, auto& rs) {
            return blo_sm_sysctrl_getdefaultitem(G(), bag({{"sysctrltype", option}}), no, str, rs);
        });
    }
    // Takes the caller explicitly so the clerk's refusal can go through the same path as the super
    // user's call.
    Outcome setDefault(const Variant& G, const char* option, std::int32_t rid) {
        return call([&](auto& no, auto& str, auto& rs) {
            return blo_sm_sysctrl_setdefaultitem(G, bag({{"sysctrltype", option}, {"rid", Variant(rid)}}), no, str, rs);
        });
    }
};

TEST_P(SystemOptions, ChoicesAndTheirDefault) {
    // 现金 and 预览 start as the tagged defaults of their own options. 支票 and 银行卡 start untagged.
    std::int32_t cash = choice("结算方式", "现金", "缺省");
    std::int32_t cheque = choice("结算方式", "支票");
    std::int32_t card = choice("结算方式", "银行卡");
    std::int32_t other = choice("打印方式", "预览", "缺省");

    // The option name is trimmed here, unlike in getdefaultitem just below. Choices come back in
    // the order they were added.
    Outcome items = call([&](auto& no, auto& str, auto& rs) { return blo_sm_sysctrl_getallitems(G(), " 结算方式 ", no, str, rs); });
    EXPECT_EQ(items.column("name"), (std::vector<std::string>{"现金", "支票", "银行卡"}));
    EXPECT_EQ(defaultOf("结算方式").column("name"), std::vector<std::string>{"现金"});
    EXPECT_EQ(defaultOf("结算方式 ").rowCount(), 0u);  // not trimmed: no option has that name

    // Making another choice the default clears the tag of the others.
    Outcome made = setDefault(G(), "结算方式", card);
    ASSERT_EQ(made.result, 1) << made.rststr;
    // The answer carries the row of the newly chosen default.
    EXPECT_EQ(made.text("name"), "银行卡");
    EXPECT_EQ(defaultOf("结算方式").column("name"), std::vector<std::string>{"银行卡"});

    // A choice of another option is refused and nothing changes.
    Outcome foreign = setDefault(G(), "结算方式", other);
    // The rid belongs to 打印方式, not 结算方式. The update finds no row and reports it with the message
    // for a record that is missing.
    EXPECT_EQ(foreign.result, 0);
    EXPECT_EQ(foreign.rststr, "按照主键进行[系统控制说明(sm_sysctrl_desc)]表的记录更新时，未更新到记录，可能记录已被别人删除!");
    // Neither option's default changed: the refused call left both tags where they were.
    EXPECT_EQ(defaultOf("结算方式").column("name"), std::vector<std::string>{"银行卡"});
    EXPECT_EQ(defaultOf("打印方式").column("name"), std::vector<std::string>{"预览"});

    // Only the super user chooses.
    Outcome clerk = setDefault(globalFor("clerk", "普通"), "结算方式", cheque);
    // A clerk is refused before any tag moves.
    EXPECT_EQ(clerk.result, 0);
    EXPECT_EQ(clerk.rststr, kSuperUserOnly);

    // Two defaults (written past SetDefaultItem) make the option's default ambiguous.
    Outcome second = call([&](auto& no, auto& str, auto& rs) {
        // Writes the tag through the plain update, past SetDefaultItem's clearing. Now 现金 and 银行卡
        // are both tagged.
        return blo_sm_sysctrl_desc_update(G(), cash, bag({{"deftag", "缺省"}}), no, str, rs);
    });
    ASSERT_EQ(second.result, 1) << second.rststr;
    Outcome ambiguous = defaultOf("结算方式");
    // With two tagged choices the default lookup fails rather than picking one. The message names
    // the option and no rows come back.
    EXPECT_EQ(ambiguous.result, 0);
    EXPECT_EQ(ambiguous.rststr, "结算方式有多个缺省选项!");
    EXPECT_TRUE(ambiguous.rstrs.isEmpty());
}

// Writes to options, choices and parameters, including imports, are refused to an ordinary
// operator. Reads are open to everyone.
TEST_P(SystemOptions, OptionsParametersAndChoicesAreTheSuperUsersToWrite) {
    const Variant clerk = globalFor("clerk", "普通");
    // Each write carries a minimal bag. The same refusal text from all four shows the rights check
    // answers before anything is written.
    struct Case {
        const char* what;
        std::function<int(std::int32_t&, std::string&, Variant&)> write;
    } cases[] = {
        {"option", [&](auto& no, auto& str, auto& rs) { return blo_sm_sysctrl_insert(clerk, bag({{"name", "a"}}), no, str, rs); }},
        {"choice", [&](auto& no, auto& str, auto& rs) { return blo_sm_sysctrl_desc_insert(clerk, bag({{"name", "a"}}), no, str, rs); }},
        {"parameter", [&](auto& no, auto& str, auto& rs) { return blo_sm_parameter_insert(clerk, bag({{"name", "a"}}), no, str, rs); }},
        {"parameter import", [&](auto& no, auto& str, auto& rs) { return blo_sm_parameter_loadexcel(clerk, bag({{"name", "a"}}), no, str, rs); }},
    };
    for (auto& c : cases) {
        Outcome refused = call(c.write);
        EXPECT_EQ(refused.result, 0) << c.what;
        EXPECT_EQ(refused.rststr, kSuperUserOnly) << c.what;
    }
    // The refused calls left all three tables empty.
    EXPECT_EQ(count("sm_sysctrl") + count("sm_sysctrl_desc") + count("sm_parameter"), 0);
    // Reading them is everyone's.
    Outcome read = call([&](auto& no, auto& str, auto& rs) { return blo_sm_sysctrl_querymatchby(clerk, bag({}), no, str, rs); });
    // The same clerk's match query succeeds.
    EXPECT_EQ(read.result, 1) << read.rststr;

    // An option records its control type; an import writes only the columns its row carries.
    Outcome option = call([&](auto& no, auto& str, auto& rs) {
        // Inserting an option also records its ctype, 单选, as a value of the '控制类型' dictionary
        // list.
        return blo_sm_sysctrl_insert(G(), bag({{"name", "结算方式"}, {"ctype", "单选"}, {"descr", "收款"}}), no, str, rs);
    });
    ASSERT_EQ(option.result, 1) << option.rststr;
    EXPECT_EQ(column("select name from sm_datadic_desc where datadictype='控制类型'"), std::vector<std::string>{"单选"});
    Outcome imported = call([&](auto& no, auto& str, auto& rs) {
        // An import with an existing name updates that option. descr, absent from the bag, keeps
        // 收款; ctype becomes 多选.
        return blo_sm_sysctrl_loadexcel(G(), bag({{"name", "结算方式"}, {"ctype", "多选"}}), no, str, rs);
    });
    ASSERT_EQ(imported.result, 1) << imported.rststr;
    EXPECT_EQ(imported.text("descr"), "收款");
    EXPECT_EQ(imported.text("ctype"), "多选");
    // The unchanged orderno shows the existing row was updated rather than a new one inserted.
    EXPECT_EQ(imported.text("orderno"), option.text("orderno"));
    Outcome property = call([&](auto& no, auto& str, auto& rs) {
        std::string propstr;
        // The property string comes back through its own out-parameter. It is copied into str so
        // that Outcome.rststr carries it for the check below.
        int result = blo_sm_sysctrl_getpropertystr(G(), 4242, propstr, no, str, rs);
        str = propstr;
        return result;
    });
    EXPECT_EQ(property.rststr, "请选择");
}

// Parameter import behaves like the option import: only the columns a row carries are written.
TEST_P(ReferenceOperations, ParametersImportWritesOnlyTheColumnsARowCarries) {
    Outcome added = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_parameter_insert(G(), bag({{"name", "公司名称"}, {"hvalue", "澄岳"}}), no, str, rs);
    });
    ASSERT_EQ(added.result, 1) << added.rststr;
    // A row with only the name keeps the stored hvalue and orderno.
    Outcome keep = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_parameter_loadexcel(G(), bag({{"name", "公司名称"}}), no, str, rs);
    });
    ASSERT_EQ(keep.result, 1) << keep.rststr;
    EXPECT_EQ(keep.text("hvalue"), "澄岳");
    EXPECT_EQ(keep.text("orderno"), added.text("orderno"));
    // An unknown name is inserted. Its orderno comes out equal to its rid, not the 99 the bag
    // carries.
    Outcome fresh = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_parameter_loadexcel(G(), bag({{"name", "税号"}, {"hvalue", "123"}, {"orderno", "99"}}), no, str, rs);
    });
    ASSERT_EQ(fresh.result, 1) << fresh.rststr;
    EXPECT_EQ(fresh.text("orderno"), fresh.text("rid"));
}

// Address-book fixture whose add helper takes the caller, so each operator writes into his own
// book.
class AddressBook : public ReferenceOperations {
protected:
    Outcome add(const Variant& G, const Variant& contact) {
        return call([&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_insert(G, contact, no, str, rs); });
    }
};

TEST_P(AddressBook, EachOperatorKeepsAndSeesOnlyHisOwnContacts) {
    // Two ordinary operators. zhangRid is zhang's rid in sm_opr, which the server stores as
    // creator.
    const Variant zhang = globalFor("zhang", "普通");
    const Variant li = globalFor("li", "普通");
    const std::string zhangRid = select("select rid from sm_opr where code='zhang'")->value(std::size_t{0}).toText();
    // The keeper is the caller, whatever the bag says.
    Outcome mine = add(zhang, bag({{"name", "王五"}, {"symbol", "先生"}, {"creator", "1"}}));
    // The bag's creator "1" is replaced by zhang's rid. The symbol 先生 is counted as a first use
    // under the 称谓 list.
    ASSERT_EQ(mine.result, 1) << mine.rststr;
    EXPECT_EQ(mine.text("creator"), zhangRid);
    EXPECT_EQ(column("select orderno from sm_datadic_desc where datadictype='称谓' and name='先生'"),
              std::vector<std::string>{"0"});
    // rid of zhang's 王五. The cases below try to reach it as li.
    const std::int32_t rid = mine.rows()->value("rid").toInt32();
    // The same person in another operator's book is another entry.
    ASSERT_EQ(add(li, bag({{"name", "王五"}})).result, 1);

    // Each call li makes on zhang's entry. Writes and locate fail as if the row did not exist;
    // reads succeed with no rows.
    struct Case {
        const char* what;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
        const char* message;  // "" for a read that answers no row
    } cases[] = {
        {"locate", [&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_locate(li, rid, no, str, rs); },
         "按照主键进行[通讯录(sm_partaker)]的记录定位时，未定位到记录，可能记录已被别人删除!"},
        {"update", [&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_update(li, rid, bag({{"tel", "1"}}), no, str, rs); },
         "按照主键进行[通讯录(sm_partaker)]表的记录更新时，未更新到记录，可能记录已被别人删除!"},
        {"delete", [&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_delete(li, rid, no, str, rs); },
         "在按主键进行[通讯录(sm_partaker)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!"},
        {"query", [&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_query(li, rid, no, str, rs); }, ""},
        {"search", [&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_search(li, "", bag({{"rid", Variant(rid)}}), no, str, rs); }, ""},
        {"match", [&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_querymatchby(li, bag({{"creator", zhangRid}}), no, str, rs); }, ""},
    };
    // A non-empty message marks a call that must fail with that text. The empty one marks a read
    // that must succeed with no rows.
    for (auto& c : cases) {
        Outcome outcome = call(c.call);
        if (*c.message) {
            EXPECT_EQ(outcome.result, 0) << c.what;
            EXPECT_EQ(outcome.rststr, c.message) << c.what;
        } else {
            EXPECT_EQ(outcome.result, 1) << c.what << ": " << outcome.rststr;
            EXPECT_EQ(outcome.rowCount(), 0u) << c.what;
        }
    }
    // zhang's entry still has an empty tel, so li's refused update changed nothing.
    EXPECT_EQ(column("select tel from sm_partaker where rid=" + std::to_string(rid)), std::vector<std::string>{""});
    // The keeper and the super user see it.
    EXPECT_EQ(call([&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_querymatchby(zhang, bag({}), no, str, rs); }).rowCount(), 1u);
    EXPECT_EQ(call([&](auto& no, auto& str, auto& rs) { return blo_sm_partaker_querymatchby(G(), bag({}), no, str, rs); }).rowCount(), 2u);

    // An import is kept in the caller's book too: it updates his own entry, not another's.
    Outcome imported = call([&](auto& no, auto& str, auto& rs) {
        // li imports 王五 with zhang's rid as creator. The import goes to li's own 王五 instead:
        // zhang's company stays empty and no third row appears.
        return blo_sm_partaker_loadexcel(li, bag({{"name", "王五"}, {"company", "澄岳"}, {"creator", zhangRid}}), no, str, rs);
    });
    ASSERT_EQ(imported.result, 1) << imported.rststr;
    EXPECT_EQ(column("select company from sm_partaker where rid=" + std::to_string(rid)), std::vector<std::string>{""});
    EXPECT_EQ(count("sm_partaker"), 2);
}

// Document numbers are drawn from the sm_seqno rule named 文档编号. Numbers already present are
// skipped, and a document in use is kept on delete.
TEST_P(ReferenceOperations, DocumentsTakeDrawnNumbersAndKeepThoseInUse) {
    const auto insert = [&](const Variant& document) {
        return call([&](auto& no, auto& str, auto& rs) { return blo_sm_document_insert(G(), document, no, str, rs); });
    };
    // Without the rule the draw fails. The message wraps the rule lookup's own message, and no
    // document is written.
    Outcome missingRule = insert(bag({{"name", "a.doc"}}));
    EXPECT_EQ(missingRule.result, 0);
    EXPECT_EQ(missingRule.rststr, "获取[文档编号]流水号出错!\n详细信息: 按唯一关键字进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!");
    EXPECT_EQ(count("sm_document"), 0);

    // Rule with prefix D and counter 0, so the next draw yields 1.
    run("insert into sm_seqno(orderno,name,prefixstr,seqno,seqtype) values(1,'文档编号','D',0,'系统流水号')");
    Outcome first = insert(bag({{"name", "a.doc"}, {"fno", "mine"}}));
    ASSERT_EQ(first.result, 1) << first.rststr;
    // The bag's fno "mine" is ignored. The drawn number is the prefix followed by the counter
    // padded to eleven digits: counter 1 gives D00000000001.
    EXPECT_EQ(first.text("fno"), "D00000000001");
    // Numbers already carried by documents are drawn past.
    run("insert into sm_document(orderno,fno,name,content,flag,usedcnt) values(0,'D00000000002','b','','',3),"
        "(0,'D00000000003','c','','',0)");
    // 2 and 3 are already carried by documents, so the draw moves on to 4.
    Outcome next = insert(bag({{"name", "d.doc"}}));
    ASSERT_EQ(next.result, 1) << next.rststr;
    EXPECT_EQ(next.text("fno"), "D00000000004");

    // D00000000002 has usedcnt 3.
    const std::int32_t used = select("select rid from sm_document where fno='D00000000002'")->value(std::size_t{0}).toInt32();
    // Deleting a document in use still reports success but answers its row, and the row stays. The
    // unused first document is deleted and answers nothing. That leaves D2, D3 and D4, which is
    // three rows.
    Outcome kept = call([&](auto& no, auto& str, auto& rs) { return blo_sm_document_delete(G(), used, no, str, rs); });
    EXPECT_EQ(kept.result, 1) << kept.rststr;
    EXPECT_EQ(kept.text("fno"), "D00000000002");
    Outcome gone = call([&](auto& no, auto& str, auto& rs) {
        return blo_sm_document_delete(G(), first.rows()->value("rid").toInt32(), no, str, rs);
    });
    EXPECT_EQ(gone.result, 1) << gone.rststr;
    EXPECT_TRUE(gone.rstrs.isEmpty());
    EXPECT_EQ(count("sm_document"), 3);

    // A rule whose next thousand numbers are all taken ends the draws.
    run("update sm_seqno set seqno=100 where name='文档编号'");
    std::string values;
    // Builds 1000 rows D00000000101 to D00000001100. The padding is eleven minus the digit count:
    // 101 gets eight zeros.
    for (int n = 101; n <= 1100; ++n) values += std::string(values.empty() ? "" : ",") + "(0,'D" + std::string(11 - std::to_string(n).size(), '0') + std::to_string(n) + "','','','',0)";
    run("insert into sm_document(orderno,fno,name,content,flag,usedcnt) values" + values);
    // Every one of the next 1000 numbers is taken, so the draw gives up and the insert fails with
    // the rule's message.
    Outcome exhausted = insert(bag({{"name", "e.doc"}}));
    EXPECT_EQ(exhausted.result, 0);
    EXPECT_EQ(exhausted.rststr, "获取[文档编号]流水号出错!\n详细信息: 规则[文档编号]接下来的 1000 个号码都已被使用");

    // The out-variant starts non-empty to show that open clears it even when the call answers
    // result 0.
    Variant stream = Variant("stale");
    Outcome open = call([&](auto& no, auto& str, auto& rs) { return blo_sm_document_open(G(), 1, stream, no, str, rs); });
    EXPECT_EQ(open.result, 0);
    EXPECT_EQ(open.rststr, "请程序员编写代码");
    EXPECT_TRUE(stream.isEmpty());
    // The same holds for getlist: its out-variant comes back empty.
    Variant list = Variant("stale");
    Outcome listed = call([&](auto& no, auto& str, auto& rs) { return blo_sm_document_getlist(G(), list, no, str, rs); });
    EXPECT_EQ(listed.rststr, "请程序员编写代码");
    EXPECT_TRUE(list.isEmpty());
}

// getdefault returns the table's rows ordered by orderno, with or without a filter from the bag.
TEST_P(ReferenceOperations, GetDefaultAnswersEachTablesRowsInItsOrder) {
    // Orderno values are seeded out of insertion order, so an answer in insertion order would
    // fail.
    run("insert into sm_sysctrl_desc(orderno,sysctrltype,deftag,name,descr) values(3,'A','','z',''),(1,'A','','y',''),"
        "(2,'B','','x','')");
    run("insert into sm_datadic(orderno,name,canNew,descr) values(2,'b','',''),(1,'a','','')");
    run("insert into sm_document(orderno,fno,name,content,flag,usedcnt) values(2,'D2','','','',0),(1,'D1','','','',0)");
    // Calls against expected values in the named column. Only the choices call filters by its bag;
    // the dictionary and document calls ignore theirs.
    struct Case {
        const char* what;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
        const char* column;
        std::vector<std::string> expected;
    } cases[] = {
        {"choices of one option",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_sysctrl_desc_getdefault(G(), bag({{"sysctrltype", "A"}}), no, str, rs); },
         "name", {"y", "z"}},
        {"every choice",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_sysctrl_desc_getdefault(G(), bag({}), no, str, rs); },
         "name", {"y", "x", "z"}},
        {"dictionary lists, the bag unread",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_getdefault(G(), bag({{"name", "b"}}), no, str, rs); },
         "name", {"a", "b"}},
        {"documents",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_document_getdefault(G(), bag({{"fno", "D2"}}), no, str, rs); },
         "fno", {"D1", "D2"}},
    };
    // ASSERT on the result stops the test at the first failing call, before comparing columns of a
    // failed answer.
    for (auto& c : cases) {
        Outcome answer = call(c.call);
        ASSERT_EQ(answer.result, 1) << c.what << ": " << answer.rststr;
        EXPECT_EQ(answer.column(c.column), c.expected) << c.what;
    }
}

// Each parameterized fixture is instantiated separately; TEST_P cases of the derived fixtures are
// not covered by the base's instantiation.
INSTANTIATE_ON_BOTH_DATABASES(ReferenceOperations);
INSTANTIATE_ON_BOTH_DATABASES(SystemOptions);
INSTANTIATE_ON_BOTH_DATABASES(AddressBook);

}  // namespace
