// The dictionary window against a real server, on SQLite in this process and on PostgreSQL through
// orvex-host: opened by its form name from the desktop, what an insert and an update store, and
// moves that the server keeps (read back from the database and from the window opened again).
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

#include "client/calls/cio_sm_partaker.h"
#include "client/calls/server_routines.h"
#include "client/controls/ovdbcombobox.h"
#include "client/controls/ovedit.h"
#include "client/desktop/desktop.h"
#include "client/sm/sm_datadic_desc_mtn_frm.h"
#include "tests/client/windows/window_fixture.h"
#include "tests/client/sm/value_window_controls.h"

using orvex::Variant;

namespace {

class DictionaryWindow : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
    void TearDown() override {
        desktop_.reset();
        WindowTest::TearDown();
    }

    // The window as the desktop opens a program by its form name.
    Tfrm_sm_datadic_desc_mtn* openFromDesktop() {
        if (!desktop_) {
            desktop_ = std::make_unique<Tfrm_DeskTop>(loggedIn());
            desktop_->resize(1000, 700);
            desktop_->show();
        }
        desktop_->OpenProgramWindow("数据字典说明维护", "frm_sm_datadic_desc_mtn");
        QApplication::processEvents();
        return desktop_->findChild<Tfrm_sm_datadic_desc_mtn*>();
    }
    void closeWindow(Tfrm_sm_datadic_desc_mtn* w) {
        QPointer<Tfrm_sm_datadic_desc_mtn> window(w);
        valueButton(*w, "btn_exit")->click();
        for (int i = 0; i < 20 && window; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        ASSERT_TRUE(window.isNull()) << "退出 frees the window";
    }

    static void list(Tfrm_sm_datadic_desc_mtn& w, const char* dictionary) {
        w.edt_datadictype->SetValue(Variant(dictionary));
    }
    static void add(Tfrm_sm_datadic_desc_mtn& w, const char* name) {
        w.SelectRow(w.Rows()->rowCount() - 1);
        nameEdit(w)->SetValue(Variant(name));
        valueButton(w, "btn_insert")->click();
    }
    static void select(Tfrm_sm_datadic_desc_mtn& w, int row) { w.SelectRow(row); }
    // The grid's names, top to bottom, the new-value row included as "".
    static std::vector<std::string> names(Tfrm_sm_datadic_desc_mtn& w) {
        std::vector<std::string> rows;
        for (int r = 0; r < w.Rows()->rowCount(); ++r) rows.push_back(w.Rows()->Text(r, "name").toStdString());
        return rows;
    }
    // Enabled state of 增加 修改 删除 上移 下移.
    static std::string buttons(Tfrm_sm_datadic_desc_mtn& w) {
        std::string states;
        for (const char* name : {"btn_insert", "btn_update", "btn_delete", "btn_up", "btn_down"})
            states += valueButton(w, name)->isEnabled() ? '1' : '0';
        return states;
    }
    // The dictionary's values in the order every list of it offers them: the most used first.
    std::vector<std::string> stored(const char* dictionary) {
        auto set = rows("select name from sm_datadic_desc where datadictype=:t order by orderno desc, rid",
                        {{"t", Variant(dictionary)}});
        std::vector<std::string> result;
        for (std::size_t i = 0; i < set->recordCount(); ++i) result.push_back(set->cell(i, 0).toText());
        return result;
    }

    // 称谓's use counts as stored, read by the database's own client: 先生, 女士 and Mr.
    std::string counts() const {
        std::string answer;
        for (const char* name : {"先生", "女士", "Mr"})
            answer += (answer.empty() ? "" : ",") + std::string(name) + "=" +
                      toolAnswer("select orderno from sm_datadic_desc where datadictype='称谓' and name='" +
                                 std::string(name) + "'");
        return answer;
    }

    std::unique_ptr<Tfrm_DeskTop> desktop_;
};

TEST_P(DictionaryWindow, OpensByFormNameFromTheDesktopFillingItsFrame) {
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr) << "the desktop opened no dictionary window";
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("数据字典说明维护"));
    EXPECT_EQ(names(*w), std::vector<std::string>{""});
    EXPECT_EQ(buttons(*w), "10000");
    // Opening it again brings the open one to the front.
    EXPECT_EQ(openFromDesktop(), w);
    EXPECT_EQ(desktop_->findChild<QMdiArea*>()->subWindowList().size(), 1);
    closeWindow(w);
}

TEST_P(DictionaryWindow, EditsThatTakeNoInputLookDisabled) {
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    // The background inside the edit's frame, away from its text.
    auto background = [](QWidget* edit) { return edit->grab().toImage().pixelColor(edit->width() - 8, edit->height() / 2); };
    for (TOvEdit* edit : {w->edt_Code, w->edt_Descr}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_FALSE(edit->isEnabled());
        // White is the colour of an edit that takes input (the window's colour, clWindow).
        EXPECT_NE(background(edit).name(), QColor(Qt::white).name()) << "drawn as an edit that takes input";
        EXPECT_EQ(background(edit).name(), edit->palette().color(QPalette::Disabled, QPalette::Base).name());
    }
    closeWindow(w);
}

TEST_P(DictionaryWindow, OneDeleteKeystrokeInTheGridAsksOnceAndDeletesOneValueWhateverTheOrderOfItsEvents) {
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "按键字典");
    for (const char* name : {"一", "二", "三", "四"}) add(*w, name);
    for (const DeleteKeystroke& keystroke : kDeleteKeystrokes) {
        SCOPED_TRACE(keystroke.what);
        const std::size_t before = stored("按键字典").size();
        select(*w, 0);
        recorder->clear();
        pressDelete(w->grd_sm_datadic_desc, keystroke);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否真的要删除当前记录?"});
        EXPECT_EQ(stored("按键字典").size(), before - 1);
    }
    closeWindow(w);
}

TEST_P(DictionaryWindow, InsertAndUpdateStoreTheNameUnderTheDictionary) {
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    for (QWidget* unstored : {static_cast<QWidget*>(w->edt_Code), static_cast<QWidget*>(w->edt_defflag),
                              static_cast<QWidget*>(w->edt_Descr)})
        EXPECT_FALSE(unstored->isEnabled()) << unstored->objectName().toStdString() << " has no column to keep it";
    list(*w, "部门");
    add(*w, "办公室");
    add(*w, "档案室");
    EXPECT_EQ(names(*w), (std::vector<std::string>{"办公室", "档案室", ""}));
    EXPECT_EQ(w->CurrentRow(), 2) << "the new-value row is current again";
    auto set = rows("select datadictype, name, orderno from sm_datadic_desc order by rid");
    ASSERT_EQ(set->recordCount(), 2u);
    EXPECT_EQ(set->cell(0, 0).toText(), "部门");
    EXPECT_EQ(set->cell(0, 1).toText(), "办公室");
    EXPECT_EQ(set->cell(0, 2).toInt32(), 0) << "a new value has not been used yet";

    select(*w, 1);
    EXPECT_EQ(nameEdit(*w)->text(), QStringLiteral("档案室"));
    nameEdit(*w)->SetValue(Variant("资料室"));
    valueButton(*w, "btn_update")->click();
    EXPECT_EQ(names(*w), (std::vector<std::string>{"办公室", "资料室", ""}));
    EXPECT_EQ(stored("部门"), (std::vector<std::string>{"办公室", "资料室"}));

    // A required name missing and a value already there: no write, the grid as it was.
    recorder->clear();
    add(*w, "");
    add(*w, "办公室");
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(shownTexts().front(), "字典名称：不允许为空！");
    EXPECT_EQ(stored("部门"), (std::vector<std::string>{"办公室", "资料室"}));
    EXPECT_EQ(names(*w), (std::vector<std::string>{"办公室", "资料室", ""}));

    select(*w, 0);
    valueButton(*w, "btn_delete")->click();
    EXPECT_EQ(names(*w), (std::vector<std::string>{"资料室", ""}));
    EXPECT_EQ(stored("部门"), std::vector<std::string>{"资料室"});
    closeWindow(w);
}

// A closed list holds each value once by the closed lists' rule: 增加 or 修改 to a name that is
// another listed value in another letter case is refused as the duplicate it is, while a value
// may change its own spelling, and an open list keeps both spellings. Read back by sqlite3 or psql.
TEST_P(DictionaryWindow, AClosedListTakesNoSecondSpellingOfAListedValue) {
    run("insert into sm_datadic(name, canNew) values('称谓', ''), ('昵称', '是')");
    run("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', 'Mr'), (0, '称谓', 'Ms'),"
        "(0, '昵称', 'Mr')");
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    const auto listed = [&](const char* dictionary) {
        const bool sqlite = orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
        return toolAnswer("select " + std::string(sqlite ? "group_concat" : "string_agg") +
                          "(name, ',') from (select name from sm_datadic_desc where datadictype = '" + dictionary +
                          "' order by rid) listed");
    };
    const std::string duplicate = "在记录[新增]时，[数据字典说明(sm_datadic_desc)]的唯一关键字重复，不可以进行记录的[新增]!";
    const std::string duplicateUpdate =
        "在记录[修改]时，[数据字典说明(sm_datadic_desc)]的唯一关键字重复，不可以进行记录的[修改]!";
    const struct {
        const char* what;
        const char* dictionary;
        int row;  // -1: 增加
        const char* name;
        std::vector<std::string> shown;
        const char* stored;
    } cases[] = {
        {"增加 mr beside Mr", "称谓", -1, "mr", {duplicate}, "Mr,Ms"},
        {"增加 MR beside Mr", "称谓", -1, "MR", {duplicate}, "Mr,Ms"},
        {"修改 Ms to mR", "称谓", 1, "mR", {duplicateUpdate}, "Mr,Ms"},
        {"修改 Mr to its own MR", "称谓", 0, "MR", {}, "MR,Ms"},
        {"增加 mr to an open list", "昵称", -1, "mr", {}, "Mr,mr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list(*w, c.dictionary);
        recorder->clear();
        if (c.row < 0) {
            add(*w, c.name);
        } else {
            select(*w, c.row);
            nameEdit(*w)->SetValue(Variant(c.name));
            valueButton(*w, "btn_update")->click();
        }
        EXPECT_EQ(shownTexts(), c.shown);
        EXPECT_EQ(listed(c.dictionary), c.stored);
    }
    closeWindow(w);
}

TEST_P(DictionaryWindow, AValueChangedAtAnotherDeskSinceItWasListedIsNeitherOverwrittenNorDeleted) {
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "部门");
    add(*w, "办公室");
    add(*w, "档案室");
    // Another desk renames both values after this one listed them.
    run("update sm_datadic_desc set name = name || '（甲）' where datadictype = '部门'");
    const struct {
        const char* what;
        int row;
        const char* button;
    } actions[] = {{"修改", 0, "btn_update"}, {"删除", 1, "btn_delete"}};
    for (const auto& action : actions) {
        SCOPED_TRACE(action.what);
        select(*w, action.row);
        if (std::string(action.button) == "btn_update") nameEdit(*w)->SetValue(Variant("资料室"));
        recorder->clear();
        valueButton(*w, action.button)->click();
        const auto texts = shownTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts.back().find("已被别人修改"), std::string::npos) << texts.back();
        EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '部门' and name like '%（甲）'"),
                  "2")
            << "the other desk's names stay";
    }
    EXPECT_EQ(stored("部门"), (std::vector<std::string>{"办公室（甲）", "档案室（甲）"}));
}

TEST_P(DictionaryWindow, MovesAreStoredAndShownAgainWhenReopened) {
    // Used values keep their rank; three new ones tie at no use and stand in the order they came.
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(5,'职务','经理')");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'性别','男')");
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "职务");
    for (const char* name : {"科员", "主任", "科长"}) add(*w, name);
    EXPECT_EQ(names(*w), (std::vector<std::string>{"经理", "科员", "主任", "科长", ""}));

    struct Step {
        int row;
        bool up;
        std::vector<std::string> after;
        std::string buttonsAfter;
    } steps[] = {
        {3, true, {"经理", "科员", "科长", "主任", ""}, "11111"},  // ties broken by raising the moved one
        {2, true, {"经理", "科长", "科员", "主任", ""}, "11111"},
        {1, true, {"科长", "经理", "科员", "主任", ""}, "11101"},  // above the used value
        {0, false, {"经理", "科长", "科员", "主任", ""}, "11111"},
        {1, false, {"经理", "科员", "科长", "主任", ""}, "11111"},
    };
    for (const Step& step : steps) {
        select(*w, step.row);
        valueButton(*w, step.up ? "btn_up" : "btn_down")->click();
        EXPECT_EQ(names(*w), step.after);
        EXPECT_EQ(w->CurrentRow(), step.row + (step.up ? -1 : 1)) << "the moved value stays selected";
        EXPECT_EQ(buttons(*w), step.buttonsAfter);
        std::vector<std::string> values(step.after.begin(), step.after.end() - 1);
        EXPECT_EQ(stored("职务"), values) << "the order shown is the order stored";
    }
    auto counts = rows("select orderno from sm_datadic_desc where datadictype='性别'");
    EXPECT_EQ(counts->cell(0, 0).toInt32(), 0) << "another dictionary is left alone";
    auto leader = rows("select orderno from sm_datadic_desc where name='经理'");
    EXPECT_GE(leader->cell(0, 0).toInt32(), 5) << "a value's use count never falls";

    closeWindow(w);
    Tfrm_sm_datadic_desc_mtn* again = openFromDesktop();
    ASSERT_NE(again, nullptr);
    list(*again, "职务");
    EXPECT_EQ(names(*again), (std::vector<std::string>{"经理", "科员", "科长", "主任", ""}));
    // The move popup follows the move buttons.
    select(*again, 0);
    EXPECT_FALSE(popupItem(*again, "pop_up")->isEnabled());
    EXPECT_TRUE(popupItem(*again, "pop_down")->isEnabled());
    closeWindow(again);
}

TEST_P(DictionaryWindow, AFailedMoveShowsTheOrderTheServerHolds) {
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "称谓");
    for (const char* name : {"先生", "女士"}) add(*w, name);
    // Someone else deletes 女士 meanwhile: raising its count fails, once, and the grid shows what is left.
    run("delete from sm_datadic_desc where name='女士'");
    recorder->clear();
    select(*w, 1);
    valueButton(*w, "btn_up")->click();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(names(*w), (std::vector<std::string>{"先生", ""}));
    EXPECT_EQ(stored("称谓"), std::vector<std::string>{"先生"});
    closeWindow(w);
}

// Clerks save contacts through the server while the administrator has 称谓 listed (先生 30, 女士 20,
// Mr 10). A move is judged on the counts as stored then: when the clerks' saves put the values in
// another order than the grid shows, it is refused with the changed-since-read message, nothing is
// written and the grid is read again; when the order still holds, it is stored by raising counts
// above the stored ones. No count a clerk raised ever falls.
TEST_P(DictionaryWindow, AMoveIsJudgedOnTheCountsAsStoredWhileClerksSave) {
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(30,'称谓','先生'),(20,'称谓','女士'),(10,'称谓','Mr')");
    TOvParameters me;
    me.SetData(global());
    Tcio_sm_partaker clerk(orvex::client::serverHostOf(global()));
    int contacts = 0;
    const auto save = [&](const char* symbol, int times) {
        for (int i = 0; i < times; ++i) {
            TOvParameters bag;
            bag.SetParam("name", Variant("联系人" + std::to_string(++contacts)));
            bag.SetParam("symbol", Variant(std::string(symbol)));
            bag.SetParam("creator", me.GetParam("Opr"));
            std::int32_t rstno = 0;
            std::string rststr;
            Variant rstrs;
            ASSERT_EQ(clerk.Insert(global(), bag.GetData(), rstno, rststr, rstrs), 1) << rststr;
        }
    };
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "称谓");
    ASSERT_EQ(names(*w), (std::vector<std::string>{"先生", "女士", "Mr", ""}));

    // 女士 counted 15 more (35): the grid's 先生 above 女士 is no longer so.
    ASSERT_NO_FATAL_FAILURE(save("女士", 15));
    recorder->clear();
    select(*w, 0);
    valueButton(*w, "btn_down")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"[数据字典说明(sm_datadic_desc)]的这条记录在您读取之后已被别人修改("
                                                     "[使用次序])，本次移动未执行，请重新读取后再移动!"});
    EXPECT_EQ(counts(), "先生=30,女士=35,Mr=10") << "nothing written, no count lowered";
    EXPECT_EQ(names(*w), (std::vector<std::string>{"女士", "先生", "Mr", ""})) << "read again";
    EXPECT_EQ(w->Rows()->Text(w->CurrentRow(), "name"), QStringLiteral("先生")) << "the value stays current";

    // 先生 counted three more (33): the order shown, 女士 above 先生, still holds. 先生 up is stored
    // by raising 先生 past 女士's stored 35.
    ASSERT_NO_FATAL_FAILURE(save("先生", 3));
    recorder->clear();
    select(*w, 1);
    valueButton(*w, "btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(counts(), "先生=36,女士=35,Mr=10") << "raised past the stored 35";
    EXPECT_EQ(names(*w), (std::vector<std::string>{"先生", "女士", "Mr", ""}));
    EXPECT_EQ(w->CurrentRow(), 0);
    closeWindow(w);
}

// Two dictionary windows list 称谓; one moves Mr to the top. The other, still showing the old
// order, moves 女士 up: refused, nothing written, and it shows the order the first stored.
TEST_P(DictionaryWindow, AStaleMoveFromASecondWindowIsRefusedAndReadAgain) {
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(30,'称谓','先生'),(20,'称谓','女士'),(10,'称谓','Mr')");
    Tfrm_sm_datadic_desc_mtn* first = openFromDesktop();
    ASSERT_NE(first, nullptr);
    list(*first, "称谓");
    auto second = std::make_unique<Tfrm_sm_datadic_desc_mtn>();
    second->SetGlobalParamstr(global());
    ASSERT_TRUE(second->InitForm());
    second->show();
    list(*second, "称谓");
    ASSERT_EQ(names(*second), (std::vector<std::string>{"先生", "女士", "Mr", ""}));
    for (int row : {2, 1}) {
        select(*first, row);
        valueButton(*first, "btn_up")->click();
    }
    ASSERT_EQ(names(*first), (std::vector<std::string>{"Mr", "先生", "女士", ""}));
    const std::string after = counts();
    recorder->clear();
    select(*second, 1);
    valueButton(*second, "btn_up")->click();
    EXPECT_EQ(shownTexts().size(), 1u);
    EXPECT_EQ(counts(), after);
    EXPECT_EQ(names(*second), (std::vector<std::string>{"Mr", "先生", "女士", ""}));
    second->close();
    closeWindow(first);
}

// A use count SQLite holds beyond 32 bits is read as it is: its value is listed first. Moves below
// it keep it; a move above it, which would need a count beyond what a count is written in, is
// refused with a word and writes nothing.
TEST_P(DictionaryWindow, AUseCountBeyondThirtyTwoBitsIsReadAsItIsAndNoMoveCutsIt) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a PostgreSQL integer column holds 32 bits";
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(99999999999,'职务','经理')");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(5,'职务','科长')");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(2,'职务','科员')");
    const auto counts = [&] {
        return toolAnswer("select group_concat(name || '=' || orderno, ',') from (select name, orderno from "
                          "sm_datadic_desc where datadictype='职务' order by rid)");
    };
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "职务");
    EXPECT_EQ(names(*w), (std::vector<std::string>{"经理", "科长", "科员", ""})) << "the most used first";
    recorder->clear();
    // 科员 above 科长: counts one more than 科长; 经理 keeps its count.
    select(*w, 2);
    valueButton(*w, "btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(names(*w), (std::vector<std::string>{"经理", "科员", "科长", ""}));
    EXPECT_EQ(counts(), "经理=99999999999,科长=5,科员=6");
    // 科员 above 经理 would count 100000000000.
    select(*w, 1);
    valueButton(*w, "btn_up")->click();
    EXPECT_EQ(shownTexts(),
              std::vector<std::string>{"移动后“科员”的使用次数将是100000000000，超出了可以保存的范围(2147483647)，没有移动。"});
    EXPECT_EQ(names(*w), (std::vector<std::string>{"经理", "科员", "科长", ""}));
    EXPECT_EQ(counts(), "经理=99999999999,科长=5,科员=6");
    closeWindow(w);
}

// A move that would have to count past the largest number SQLite stores (2^63−1) is refused like
// one beyond 32 bits: a word, the grid as it was, nothing written.
TEST_P(DictionaryWindow, AMovePastTheLargestStoredUseCountIsRefusedWithAWordAndNotShown) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a PostgreSQL integer column holds 32 bits";
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(9223372036854775807,'职务','经理')");
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(5,'职务','科长')");
    const auto counts = [&] {
        return toolAnswer("select group_concat(name || '=' || orderno, ',') from (select name, orderno from "
                          "sm_datadic_desc where datadictype='职务' order by rid)");
    };
    Tfrm_sm_datadic_desc_mtn* w = openFromDesktop();
    ASSERT_NE(w, nullptr);
    list(*w, "职务");
    ASSERT_EQ(names(*w), (std::vector<std::string>{"经理", "科长", ""}));
    const struct {
        const char* what;
        int row;
        const char* button;
    } moves[] = {{"科长 up", 1, "btn_up"}, {"经理 down", 0, "btn_down"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        recorder->clear();
        select(*w, move.row);
        valueButton(*w, move.button)->click();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"移动后“科长”的使用次数将是9223372036854775808，超出了可以保存的范围("
                                                         "2147483647)，没有移动。"});
        EXPECT_EQ(names(*w), (std::vector<std::string>{"经理", "科长", ""})) << "the grid shows the order stored";
        EXPECT_EQ(counts(), "经理=9223372036854775807,科长=5");
    }
    closeWindow(w);
}

INSTANTIATE_TEST_SUITE_P(Backends, DictionaryWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace
