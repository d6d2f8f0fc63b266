// The dossier catalogue through its transaction functions, as the server object calls them, on
// SQLite and PostgreSQL: the family with its departures, then the merge, the row check and the
// classification rename.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/row_as_read.h"
#include "tests/server/dossier/dossier_fixture.h"

using orvex::Variant;

namespace {

// The server's exact wording when an insert clashes with the dossier table's unique key. Both the
// insert test and the empty-bag test compare rststr to it character for character, so a change in
// the server's text must be repeated here.
const char* const kDuplicateInsert = "在记录[新增]时，[案卷(do_dossier_catalog)]的唯一关键字重复，不可以进行记录的[新增]!";
// The same clash raised by an update, which differs from the insert's message only in naming the
// operation 修改.
const char* const kDuplicateUpdate = "在记录[修改]时，[案卷(do_dossier_catalog)]的唯一关键字重复，不可以进行记录的[修改]!";
// The refusal of a delete while rows of do_interior_catalog still hold the dossier's value in
// their dossier column.
const char* const kDossierInUse =
    "[文件(do_interior_catalog)]的[dossier]字段已经使用了您要删除的记录的值,删除[文件(do_interior_catalog)]的相关记录后再删除!";
// The refusal for a dossier that a primary-key lookup did not find. A merge onto a missing
// receiver and the destroyed-since-read cases of checkrow and coali all expect it.
const char* const kDossierMissing =
    "按照主键进行[案卷(do_dossier_catalog)]的记录定位时，未定位到记录，可能记录已被别人删除!";

// Every TEST_P below runs once per database through INSTANTIATE_ON_BOTH_DATABASES at the end. The
// bodies rely on the fixture's helpers G, bag, addDossier, addFile, uses, count, value and run.
class DossierCatalog : public DossierDatabaseTest {};

// The first insert must succeed and count both dictionary values. The second reuses the number
// A-01 with a new period 十年 and must fail, leaving one dossier, an unchanged classification count
// and no 十年 value at all.
TEST_P(DossierCatalog, InsertRecordsTheClassificationAndPeriodAndRefusesADuplicateNumberRecordingNothing) {
    Outcome added = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_insert(
            G(), bag({{"fnumber", "A-01"}, {"name", "合同"}, {"dotype", "文书"}, {"limter", "永久"}, {"hfyear", "2004"}}),
            no, str, rs);
    });
    // A failed call reports result 0 from guardCall with the reason in rststr; streaming rststr
    // makes a failure here readable.
    ASSERT_EQ(added.result, 1) << added.rststr;
    // A new dossier takes its own rid as its order number.
    EXPECT_EQ(added.text("orderno"), added.text("rid"));
    EXPECT_EQ(added.text("dotype"), "文书");
    // htyear was not in the bag and reads back as an empty text.
    EXPECT_EQ(added.text("htyear"), "");
    // uses gives "0" after a value's first use and "" for a value the dictionary does not hold, as
    // the expectations in this test show.
    EXPECT_EQ(uses("案卷分类", "文书"), "0");
    EXPECT_EQ(uses("案卷期限", "永久"), "0");

    Outcome twice = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_insert(G(), bag({{"fnumber", "A-01"}, {"dotype", "文书"}, {"limter", "十年"}}), no,
                                             str, rs);
    });
    EXPECT_EQ(twice.result, 0);
    EXPECT_EQ(twice.rststr, kDuplicateInsert);
    EXPECT_EQ(uses("案卷分类", "文书"), "0");  // the second use was rolled back with the insert
    // The period 十年 was only ever named by the failed insert, so after the rollback it has no
    // dictionary row and uses returns "".
    EXPECT_EQ(uses("案卷期限", "十年"), "");
    EXPECT_EQ(count("do_dossier_catalog"), 1);
}

// Nothing in an empty bag fails the insert; its texts are stored empty. A second empty insert then
// collides on the empty number, so the key treats an empty fnumber as a value like any other.
TEST_P(DossierCatalog, AnEmptyBagStoresOneDossierWithEmptyTextsAndASecondIsADuplicate) {
    Outcome first = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_insert(G(), bag({}), no, str, rs); });
    ASSERT_EQ(first.result, 1) << first.rststr;
    EXPECT_EQ(first.text("fnumber"), "");
    EXPECT_EQ(first.text("orderno"), first.text("rid"));
    Outcome second = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_insert(G(), bag({}), no, str, rs); });
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(second.rststr, kDuplicateInsert);
}

// An update bag holding only name must leave dotype as stored. Moving A-01 onto B-01's number must
// be refused with the update wording.
TEST_P(DossierCatalog, UpdateWritesOnlyTheGivenColumnsAndRefusesAnotherDossiersNumber) {
    const std::int32_t a = addDossier("A-01", "旧题名", "文书");
    addDossier("B-01");
    Outcome renamed = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_update(G(), a, bag({{"name", "新题名"}}), no, str, rs);
    });
    ASSERT_EQ(renamed.result, 1) << renamed.rststr;
    EXPECT_EQ(renamed.text("name"), "新题名");
    // dotype was absent from the bag and keeps the value given at addDossier.
    EXPECT_EQ(renamed.text("dotype"), "文书");
    Outcome clash = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_update(G(), a, bag({{"fnumber", "B-01"}}), no, str, rs);
    });
    EXPECT_EQ(clash.result, 0);
    EXPECT_EQ(clash.rststr, kDuplicateUpdate);
}

// The delete is refused while a file points at the dossier, and the refusal deletes nothing.
// Merging the dossier into another with coali moves the file away, after which the same delete
// succeeds.
TEST_P(DossierCatalog, ADossierThatHoldsAFileCannotBeDeletedUntilTheFileMovesAway) {
    const std::int32_t full = addDossier("A-01");
    const std::int32_t other = addDossier("B-01");
    addFile(full, "F-1");
    Outcome refused = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_delete(G(), full, no, str, rs); });
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.rststr, kDossierInUse);
    EXPECT_EQ(count("do_dossier_catalog"), 2);
    Outcome moved = callServer([&](auto& no, auto& str, auto& rs) {
        // For coali, rid names the dossier being emptied and dossierid the one receiving its
        // files.
        return blo_do_dossier_catalog_coali(G(), bag({{"rid", Variant(full)}, {"dossierid", Variant(other)}}), no, str, rs);
    });
    ASSERT_EQ(moved.result, 1) << moved.rststr;
    Outcome deleted = callServer([&](auto& no, auto& str, auto& rs) { return blo_do_dossier_catalog_delete(G(), full, no, str, rs); });
    EXPECT_EQ(deleted.result, 1) << deleted.rststr;
    EXPECT_EQ(count("do_dossier_catalog"), 1);
}

// queryblurby finds name by substring, so 合同 finds both A-01 and C-01. It matches dotype exactly,
// so 合同 does not find 合同类. It ignores descr and empty values. The columns are compared unsorted,
// so each list also fixes the row order, which here is the order of adding.
TEST_P(DossierCatalog, QueriesMatchTitlesAnywhereClassificationsExactlyAndIgnoreTheRemark) {
    addDossier("A-01", "年度合同汇编", "合同");
    addDossier("B-01", "会议纪要", "合同类");
    addDossier("C-01", "O'Brien 合同", "文书");
    struct Case {
        const char* behaviour;
        Variant conditions;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"a title contains the text", bag({{"name", "合同"}}), {"A-01", "C-01"}},
        {"a classification is equal", bag({{"dotype", "合同"}}), {"A-01"}},
        {"a remark is no condition", bag({{"descr", "无此备注"}}), {"A-01", "B-01", "C-01"}},
        {"an empty value is no condition", bag({{"name", ""}, {"dotype", ""}}), {"A-01", "B-01", "C-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_queryblurby(G(), c.conditions, no, str, rs);
        });
        ASSERT_EQ(found.result, 1) << found.rststr;
        // Compared without sorting, the expected numbers also fix the row order.
        EXPECT_EQ(found.column("fnumber"), c.numbers);
    }
}

// search takes one text and matches it against title, number or place. "B-0" finds a number by
// part of it. "O'Bri" finds C-01 despite the quote. "' or '1'='1" finds nothing instead of every
// row, which shows the text reaches the query as a value. An empty text finds all three.
TEST_P(DossierCatalog, SearchFindsByTitleNumberAndPlaceWithTheTextBoundNotWritten) {
    addDossier("A-01", "年度合同汇编", "合同");
    addDossier("B-01", "会议纪要");
    addDossier("C-01", "O'Brien 档案");
    struct Case {
        const char* text;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {{"合同", {"A-01"}}, {"B-0", {"B-01"}}, {"O'Bri", {"C-01"}}, {"' or '1'='1", {}}, {"", {"A-01", "B-01", "C-01"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_search(G(), c.text, bag({}), no, str, rs);
        });
        ASSERT_EQ(found.result, 1) << found.rststr;
        std::vector<std::string> numbers = found.column("fnumber");
        // The order of search's rows is not under test, so both sides are compared sorted.
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.numbers);
    }
}

// getpropertystr writes its answer into propstr and returns 1 in both cases. An existing dossier
// gives its name; a rid that is not a dossier gives 请选择.
TEST_P(DossierCatalog, GetPropertyStrOfAMissingDossierIsPleaseChoose) {
    const std::int32_t a = addDossier("A-01", "合同");
    // a + 100 is used as a rid past the only dossier added in this test.
    for (const auto& [rid, expected] : {std::pair{a, std::string("合同")}, std::pair{a + 100, std::string("请选择")}}) {
        // Starting from "stale" shows that propstr is overwritten, not left as it came.
        std::string propstr = "stale";
        Outcome got = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_getpropertystr(G(), rid, propstr, no, str, rs);
        });
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(propstr, expected);
    }
}

// loadexcel keys on fnumber. A known number updates that same rid with the carried columns and
// counts the period; a new number inserts with orderno equal to rid. exchgordno then trades the
// two dossiers' orders.
TEST_P(DossierCatalog, LoadExcelInsertsANewNumberAndWritesTheCarriedColumnsOfAKnownOne) {
    const std::int32_t known = addDossier("A-01", "旧题名", "文书");
    run("update do_dossier_catalog set hposition='一号柜' where fnumber='A-01'");
    Outcome written = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_loadexcel(G(), bag({{"fnumber", "A-01"}, {"name", "新题名"}, {"limter", "永久"}}), no, str, rs);
    });
    ASSERT_EQ(written.result, 1) << written.rststr;
    // The known number is written into the existing row, not into a new one.
    EXPECT_EQ(written.text("rid"), std::to_string(known));
    EXPECT_EQ(written.text("name"), "新题名");
    EXPECT_EQ(written.text("hposition"), "一号柜");  // a column the row does not carry stays
    EXPECT_EQ(uses("案卷期限", "永久"), "0");
    Outcome inserted = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_loadexcel(G(), bag({{"fnumber", "B-01"}}), no, str, rs);
    });
    ASSERT_EQ(inserted.result, 1) << inserted.rststr;
    EXPECT_EQ(inserted.text("orderno"), inserted.text("rid"));
    // exchgordno's out parameters, filled with the orders the call hands back.
    std::int32_t ord0 = 0, ord1 = 0;
    Outcome swapped = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_exchgordno(G(), known, std::stoi(inserted.text("rid")), ord0, ord1, no, str, rs);
    });
    ASSERT_EQ(swapped.result, 1) << swapped.rststr;
    // Both dossiers had orderno equal to rid, so ord0 coming back as the inserted rid and ord1 as
    // the known rid shows the two orders crossed.
    EXPECT_EQ(ord0, std::stoi(inserted.text("rid")));
    EXPECT_EQ(ord1, known);
}

// The cases share one database and run in sequence. A missing receiver is refused. Merging a
// dossier onto itself, or merging an empty dossier, succeeds and moves nothing. Only the last case
// moves the three files. Every case leaves rstrs empty.
TEST_P(DossierCatalog, CoaliMovesEveryFileAndLocatesTheReceivingDossierFirst) {
    const std::int32_t source = addDossier("A-01");
    const std::int32_t target = addDossier("B-01");
    const std::int32_t empty = addDossier("C-01");
    for (const char* number : {"F-1", "F-2", "F-3"}) addFile(source, number);
    struct Case {
        const char* behaviour;
        std::int32_t rid, dossierid;
        int result;
        std::string message;
        std::string filesInTarget;
    };
    // Order matters: the real move comes last, because once it runs the receiver holds three files
    // and the earlier cases' "0" would no longer hold.
    const Case cases[] = {
        {"a missing receiver is refused", source, target + 100, 0, kDossierMissing, "0"},
        {"a dossier onto itself changes nothing", source, source, 1, "", "0"},
        {"a dossier without files changes nothing", empty, target, 1, "", "0"},
        {"three files move", source, target, 1, "", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome merged = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_coali(G(), bag({{"rid", Variant(c.rid)}, {"dossierid", Variant(c.dossierid)}}), no,
                                                str, rs);
        });
        EXPECT_EQ(merged.result, c.result);
        EXPECT_EQ(merged.rststr, c.message);
        // coali answers with no recordset, whether it succeeds or refuses.
        EXPECT_TRUE(merged.rstrs.isEmpty());
        EXPECT_EQ(value("select count(*) from do_interior_catalog where dossier=" + std::to_string(target)), c.filesInTarget);
    }
    EXPECT_EQ(count("do_dossier_catalog"), 3);  // the emptied dossier stays
}

// checkrow looks a dossier up from the bag's conditions. One match is returned as it is. None
// creates a dossier from the bag and counts its values. Several are refused as ambiguous, and
// nothing is made or counted.
TEST_P(DossierCatalog, CheckrowFindsOneCreatesNoneAndRefusesSeveral) {
    const std::int32_t a = addDossier("A-01");
    Outcome found = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_checkrow(G(), bag({{"fnumber", "A-01"}, {"dotype", "不记录"}}), no, str, rs);
    });
    ASSERT_EQ(found.result, 1) << found.rststr;
    EXPECT_EQ(found.text("rid"), std::to_string(a));
    // Finding A-01 does not write the bag's dotype into the dictionary; only the created dossier's
    // values are counted.
    EXPECT_EQ(uses("案卷分类", "不记录"), "");

    Outcome created = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_checkrow(G(), bag({{"fnumber", "N-01"}, {"name", "新卷"}, {"dotype", "文书"}, {"limter", "永久"}}),
                                               no, str, rs);
    });
    ASSERT_EQ(created.result, 1) << created.rststr;
    EXPECT_EQ(created.text("fnumber"), "N-01");
    EXPECT_EQ(created.text("orderno"), created.text("rid"));
    EXPECT_EQ(uses("案卷分类", "文书"), "0");
    EXPECT_EQ(uses("案卷期限", "永久"), "0");

    Outcome several = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_checkrow(G(), bag({{"dotype", "文书"}}), no, str, rs);
    });
    // The dotype-only bag is refused with the ambiguity message, and the counts and dossier total
    // stay as they were.
    EXPECT_EQ(several.result, 0);
    EXPECT_EQ(several.rststr, "案卷中存在多义性记录！");
    EXPECT_EQ(uses("案卷分类", "文书"), "0");
    EXPECT_EQ(count("do_dossier_catalog"), 2);
}

// A row check that carries the row its caller read (the merge dialog's dossier) with the number it
// asks for has that dossier as stored for its target: while the stored row holds what was read it
// is the answer; another desk's change or destroy since refuses the call, and nothing is made.
TEST_P(DossierCatalog, CheckrowOfTheDossierItsCallerReadJudgesTheStoredRow) {
    // Builds the one-row recordset holding what the caller read: rid, number and place.
    // row_as_read::SetRowAsRead attaches it to a request.
    const auto asRead = [](std::int32_t rid, const char* fnumber, const char* position) {
        orvex::Recordset row({{.name = "rid", .type = orvex::AdoType::adInteger},
                              {.name = "fnumber", .type = orvex::AdoType::adVarChar, .definedSize = 12},
                              {.name = "hposition", .type = orvex::AdoType::adVarChar, .definedSize = 24}});
        row.appendRow({Variant(rid), Variant(std::string(fnumber)), Variant(std::string(position))});
        return row;
    };
    // The request carries the asked number, a name for a new dossier, and the row as read.
    const auto checkrow = [&](const orvex::Recordset& read, const char* fnumber) {
        TOvParameters request;
        request.SetParam("fnumber", Variant(std::string(fnumber)));
        request.SetParam("name", Variant(std::string("合并卷")));
        row_as_read::SetRowAsRead(request, read);
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_checkrow(G(), request.GetData(), no, str, rs);
        });
    };
    const std::int32_t kept = addDossier("Y1", "乙卷");
    const std::int32_t renumbered = addDossier("Z1", "丙卷");
    // Changes both number and place behind the reader's back, so the refusal below must name both
    // fields.
    run("update do_dossier_catalog set hposition = '二号柜', fnumber = 'Z2' where rid = " + std::to_string(renumbered));
    const std::int32_t destroyed = addDossier("W1", "丁卷");
    // The destroyed dossier's rid now matches no row.
    run("delete from do_dossier_catalog where rid = " + std::to_string(destroyed));
    const struct {
        const char* behaviour;
        orvex::Recordset read;
        const char* fnumber;
        const char* refusal;  // "" when the answer is the read dossier
    } cases[] = {
        {"unchanged", asRead(kept, "Y1", ""), "Y1", ""},
        {"renumbered and moved elsewhere", asRead(renumbered, "Z1", ""), "Z1",
         "案卷:[丙卷]在您读取之后已被别人修改了案卷号、存放位置，没有合并任何案卷。窗口中现在显示的是它修改后的内容，请看过后再合并！"},
        {"destroyed", asRead(destroyed, "W1", ""), "W1", kDossierMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const long long before = count("do_dossier_catalog");
        const Outcome outcome = checkrow(c.read, c.fnumber);
        // An empty refusal means the read dossier itself must be the answer.
        if (*c.refusal == '\0') {
            ASSERT_EQ(outcome.result, 1) << outcome.rststr;
            EXPECT_EQ(outcome.text("rid"), std::to_string(kept));
        } else {
            EXPECT_EQ(outcome.result, 0);
            EXPECT_EQ(outcome.rststr, c.refusal);
        }
        // Whether answered or refused, no case may add a dossier.
        EXPECT_EQ(count("do_dossier_catalog"), before) << "nothing made";
    }
    // A number other than the one read asks for that number's dossier, made when there is none.
    const Outcome other = checkrow(asRead(kept, "Y1", ""), "N9");
    ASSERT_EQ(other.result, 1) << other.rststr;
    EXPECT_EQ(other.text("fnumber"), "N9");
}

// A merge's move names the dossier it empties by rid and carries it as its caller read it: another
// desk's renumbering since (or its destroy) refuses the move, whatever number the merge typed, and
// no file moves; a dossier as read is moved, and judged alone when it is its own target.
TEST_P(DossierCatalog, CoaliOfADossierItsCallerReadJudgesTheStoredRow) {
    // A merge's read row needs only rid and number.
    const auto asRead = [](std::int32_t rid, const char* fnumber) {
        orvex::Recordset row({{.name = "rid", .type = orvex::AdoType::adInteger},
                              {.name = "fnumber", .type = orvex::AdoType::adVarChar, .definedSize = 12}});
        row.appendRow({Variant(rid), Variant(std::string(fnumber))});
        return row;
    };
    const std::int32_t into = addDossier("T-1", "丙卷");
    const std::int32_t renumbered = addDossier("M-W", "丁卷");
    addFile(renumbered, "MF-2");
    // The file MF-2 stays with the renumbered dossier, so a refused move leaves the receiver's
    // count at "0".
    run("update do_dossier_catalog set fnumber = 'M-W2' where rid = " + std::to_string(renumbered));
    const std::int32_t destroyed = addDossier("D-1", "戊卷");
    run("delete from do_dossier_catalog where rid = " + std::to_string(destroyed));
    // A read number M-W that no longer matches the stored M-W2 is refused, whether the target is
    // another dossier or the dossier itself. A read row that matches what is stored succeeds. The
    // only case that moves the file comes last.
    const struct {
        const char* behaviour;
        std::int32_t rid, dossierid;
        orvex::Recordset read;
        int result;
        std::string refusal;
        const char* filesInTarget;
    } cases[] = {
        {"renumbered since read, judged alone", renumbered, renumbered, asRead(renumbered, "M-W"), 0,
         "案卷:[丁卷]在您读取之后已被别人修改了案卷号，没有合并任何案卷。窗口中现在显示的是它修改后的内容，请看过后再合并！", "0"},
        {"renumbered since read, moved", renumbered, into, asRead(renumbered, "M-W"), 0,
         "案卷:[丁卷]在您读取之后已被别人修改了案卷号，没有合并任何案卷。窗口中现在显示的是它修改后的内容，请看过后再合并！", "0"},
        {"destroyed since read", destroyed, into, asRead(destroyed, "D-1"), 0, kDossierMissing, "0"},
        {"as stored, judged alone", renumbered, renumbered, asRead(renumbered, "M-W2"), 1, "", "0"},
        {"as stored, moved", renumbered, into, asRead(renumbered, "M-W2"), 1, "", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvParameters request;
        request.SetParam("rid", Variant(c.rid));
        request.SetParam("dossierid", Variant(c.dossierid));
        row_as_read::SetRowAsRead(request, c.read);
        const Outcome merged = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_coali(G(), request.GetData(), no, str, rs);
        });
        EXPECT_EQ(merged.result, c.result);
        EXPECT_EQ(merged.rststr, c.refusal);
        // Only the receiver's file count is checked; a self-merge keeps it at "0".
        EXPECT_EQ(value("select count(*) from do_interior_catalog where dossier=" + std::to_string(into)), c.filesInTarget);
    }
}

// A dossier type is one type whatever the letter case of A to Z in its name: a dossier written
// with a type the dictionary holds in another case (by insert, update or the row check) is stored
// with the stored spelling, whose use is counted; other letters, and other dictionaries, are taken
// as given.
TEST_P(DossierCatalog, ATypeGivenInAnotherLetterCaseIsWrittenAndCountedAsTheDictionarySpellsIt) {
    // kept is the dossier the update route rewrites. The rows below give 案卷分类 the values E\Ab and
    // Ä and give 案卷期限 the value Y; "\\" in C++ is one backslash in the SQL.
    const std::int32_t kept = addDossier("K-01");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'案卷分类','E\\Ab')");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'案卷分类','Ä')");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'案卷期限','Y')");
    const struct {
        const char* route;
        const char* dotype;
        const char* limter;
        const char* storedType;
        const char* storedPeriod;
    } cases[] = {
        {"insert", "e\\aB", "y", "E\\Ab", "y"},
        {"update", "E\\AB", "Y", "E\\Ab", "Y"},
        {"checkrow", "e\\ab", "", "E\\Ab", ""},
        {"insert", "ä", "", "ä", ""},
    };
    // n gives each inserted or created dossier its own number, so the routes never clash on
    // fnumber.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.dotype);
        const std::string fnumber = "N-" + std::to_string(++n);
        Outcome written = callServer([&](auto& no, auto& str, auto& rs) {
            const std::string route = c.route;
            // The route text picks the server function; any route other than update and checkrow
            // is an insert.
            if (route == "update")
                return blo_do_dossier_catalog_update(G(), kept, bag({{"dotype", c.dotype}, {"limter", c.limter}}), no, str, rs);
            if (route == "checkrow")
                return blo_do_dossier_catalog_checkrow(G(), bag({{"fnumber", fnumber}, {"dotype", c.dotype}}), no, str, rs);
            return blo_do_dossier_catalog_insert(G(), bag({{"fnumber", fnumber}, {"dotype", c.dotype}, {"limter", c.limter}}),
                                                 no, str, rs);
        });
        ASSERT_EQ(written.result, 1) << written.rststr;
        // The update route writes to kept's row, and the other routes write to the row of the
        // number they made.
        const std::string where = std::string(c.route) == "update" ? "rid=" + std::to_string(kept) : "fnumber='" + fnumber + "'";
        EXPECT_EQ(value("select dotype from do_dossier_catalog where " + where), c.storedType);
        EXPECT_EQ(value("select limter from do_dossier_catalog where " + where), c.storedPeriod);
    }
    EXPECT_EQ(uses("案卷分类", "E\\Ab"), "3") << "counted three times, from 0";
    // The fourth case stores ä as given, because Ä lies outside A to Z, and so ä becomes a second
    // row.
    EXPECT_EQ(value("select count(*) from sm_datadic_desc where datadictype='案卷分类'"), "3") << "Ä and ä are two";
    // Periods are not folded: the first case stores y, a row of its own beside Y.
    EXPECT_EQ(value("select count(*) from sm_datadic_desc where datadictype='案卷期限'"), "2") << "Y and y are two";
}

// upkind refuses a rid that is not a dictionary row and leaves the dossiers alone. It renames 文书
// to 公文, returning the renamed dossiers and moving the count. It then merges 档案 onto the existing
// 公文, leaving a single row of that name.
TEST_P(DossierCatalog, UpkindRenamesAValueMergesOntoANamesakeAndRefusesADeletedOne) {
    addDossier("A-01", "", "文书");
    addDossier("B-01", "", "文书");
    addDossier("C-01", "", "档案");
    addDossier("D-01", "", "档案");  // 档案 is used twice: count 1
    // Reads a classification value's rid by its stored name; the rename and merge address values
    // by this rid.
    const auto ridOf = [&](const char* name) {
        return std::stoi(value(std::string("select rid from sm_datadic_desc where datadictype='案卷分类' and name='") + name + "'"));
    };

    Outcome gone = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_upkind(G(), bag({{"rid", Variant(ridOf("文书") + 100)}, {"oldname", "文书"}, {"newname", "x"}}),
                                             no, str, rs);
    });
    EXPECT_EQ(gone.result, 0);
    EXPECT_EQ(gone.rststr, "你所修改的数据字典已经被删除了！");
    // The refused rename leaves both 文书 dossiers as they were.
    EXPECT_EQ(value("select count(*) from do_dossier_catalog where dotype='文书'"), "2");

    Outcome renamed = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_upkind(G(), bag({{"rid", Variant(ridOf("文书"))}, {"oldname", "文书"}, {"newname", "公文"}}),
                                             no, str, rs);
    });
    ASSERT_EQ(renamed.result, 1) << renamed.rststr;
    // The call returns the dossiers it renamed, here the two that held 文书.
    EXPECT_EQ(renamed.column("fnumber"), (std::vector<std::string>{"A-01", "B-01"}));
    EXPECT_EQ(uses("案卷分类", "文书"), "");
    EXPECT_EQ(uses("案卷分类", "公文"), "1");

    // 档案 onto 公文: one value of that name stays, counting the uses of both.
    Outcome merged = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_upkind(G(), bag({{"rid", Variant(ridOf("档案"))}, {"oldname", "档案"}, {"newname", "公文"}}),
                                             no, str, rs);
    });
    ASSERT_EQ(merged.result, 1) << merged.rststr;
    // After the merge the returned rows are every dossier now typed 公文.
    EXPECT_EQ(merged.column("fnumber"), (std::vector<std::string>{"A-01", "B-01", "C-01", "D-01"}));
    EXPECT_EQ(value("select count(*) from sm_datadic_desc where datadictype='案卷分类' and name='公文'"), "1");
    EXPECT_EQ(uses("案卷分类", "公文"), "2");
    EXPECT_EQ(uses("案卷分类", "档案"), "");
}

// Only a classification renames dossiers, and the dossiers renamed are those of its stored name.
TEST_P(DossierCatalog, UpkindWorksOnlyOnAClassificationAndTakesTheOldNameFromItsRow) {
    addDossier("A-01", "", "张三");  // a dossier whose type text happens to be a borrower's name
    addDossier("B-01", "", "文书");
    addDossier("C-01", "", "档案");
    // A 借阅人员 value with the same text as A-01's type, so a rename of it would reach A-01 if the
    // dictionary were not checked.
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'借阅人员','张三')");
    const auto ridOf = [&](const char* type, const char* name) {
        return Variant(std::stoi(value(std::string("select rid from sm_datadic_desc where datadictype='") + type +
                                       "' and name='" + name + "'")));
    };
    const auto upkind = [&](const Variant& rid, const char* oldname, const char* newname) {
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_upkind(G(), bag({{"rid", rid}, {"oldname", oldname}, {"newname", newname}}), no,
                                                 str, rs);
        });
    };

    // A non-classification value is refused, and both its dictionary row and A-01's type stay.
    Outcome borrower = upkind(ridOf("借阅人员", "张三"), "张三", "李四");
    EXPECT_EQ(borrower.result, 0);
    EXPECT_EQ(borrower.rststr, "你所修改的数据字典不是案卷分类，不能修改！");
    EXPECT_EQ(value("select count(*) from sm_datadic_desc where datadictype='借阅人员' and name='张三'"), "1");
    EXPECT_EQ(value("select dotype from do_dossier_catalog where fnumber='A-01'"), "张三");

    // The bag's old name names other dossiers: the stored name decides which are renamed.
    Outcome renamed = upkind(ridOf("案卷分类", "文书"), "档案", "公文");
    ASSERT_EQ(renamed.result, 1) << renamed.rststr;
    EXPECT_EQ(renamed.column("fnumber"), (std::vector<std::string>{"B-01"}));
    EXPECT_EQ(value("select dotype from do_dossier_catalog where fnumber='C-01'"), "档案");
    EXPECT_EQ(value("select dotype from do_dossier_catalog where fnumber='A-01'"), "张三");
}

// The request starts from G()'s parameters with Session set to "0000". The server refuses it with
// the session message, and no dossier is made.
TEST_P(DossierCatalog, EveryCallNeedsALiveSession) {
    TOvParameters global;
    global.SetData(G());
    global.SetParam("Session", Variant("0000"));
    Outcome refused = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_do_dossier_catalog_checkrow(global.GetData(), bag({{"fnumber", "A"}}), no, str, rs);
    });
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.rststr, "会话无效或已过期，请重新登录");
    EXPECT_EQ(count("do_dossier_catalog"), 0);
}

// Instantiates every DossierCatalog test once per database.
INSTANTIATE_ON_BOTH_DATABASES(DossierCatalog);

}  // namespace
