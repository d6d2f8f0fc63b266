// The glossary window against the server in this process: its button states, adding, moving and
// deleting entries row by row, a duplicate refused, and the name PickGlossaryItem reads back.
#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/ufo_glossary.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "tests/client/desktop/desktop_fixture.h"
#include "tests/client/sm/value_window_controls.h"

using orvex::Variant;

namespace {

class GlossaryWindowTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        global_ = loggedIn().GlobalParams().GetData();
    }

    std::unique_ptr<Tfrm_sm_glossary_desc_mtn> open(const char* glossarytype = "爱好") {
        auto window = std::make_unique<Tfrm_sm_glossary_desc_mtn>();
        window->SetGlobalParamstr(global_);
        TOvParameters call;
        if (glossarytype) call.SetParam("glossarytype", Variant(glossarytype));
        window->SetCallParamstr(call.GetData());
        initResult_ = window->InitForm();
        window->show();
        return window;
    }

    // The grid's names, top to bottom, the new-entry row included as "".
    static std::vector<std::string> names(Tfrm_sm_glossary_desc_mtn& w) {
        std::vector<std::string> rows;
        for (int r = 0; r < w.Rows()->rowCount(); ++r) rows.push_back(w.Rows()->Text(r, "name").toStdString());
        return rows;
    }
    // Enabled state of 增加 修改 删除 上移 下移 as a text of 1 and 0.
    static std::string buttons(Tfrm_sm_glossary_desc_mtn& w) {
        std::string states;
        for (const char* name : {"btn_insert", "btn_update", "btn_delete", "btn_up", "btn_down"})
            states += valueButton(w, name)->isEnabled() ? '1' : '0';
        return states;
    }
    static void add(Tfrm_sm_glossary_desc_mtn& w, const char* name) {
        w.SelectRow(w.Rows()->rowCount() - 1);
        nameEdit(w)->SetValue(Variant(name));
        valueButton(w, "btn_insert")->click();
    }
    // The names of the glossary as the server orders them.
    std::vector<std::string> stored() const {
        orvex::ado::Connection db(connectionString());
        db.open();
        auto rows = db.queryRaw("select name from sm_glossary_desc where glossarytype='爱好' order by orderno");
        std::vector<std::string> result;
        for (std::size_t i = 0; i < rows->recordCount(); ++i) result.push_back(rows->cell(i, 0).toText());
        return result;
    }

    Variant global_;
    bool initResult_ = false;
};

TEST_F(GlossaryWindowTest, AnEmptyGlossaryOffersOnlyTheNewEntryRow) {
    auto w = open();
    EXPECT_TRUE(initResult_);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("常用词汇说明维护"));
    EXPECT_EQ(w->edt_glossarytype->text(), QStringLiteral("爱好"));
    EXPECT_FALSE(w->edt_glossarytype->isEnabled());
    EXPECT_EQ(names(*w), std::vector<std::string>{""});
    EXPECT_EQ(buttons(*w), "10000");
    EXPECT_TRUE(valueButton(*w, "btn_exit")->isEnabled());
}

// The grid shows the name and the mark alone; each row keeps the entry's stored rid behind them,
// which is what a change or a delete is sent for.
TEST_F(GlossaryWindowTest, TheGridShowsNameAndMarkAndEachRowKeepsItsRid) {
    auto w = open();
    add(*w, "围棋");
    const QAbstractItemModel* model = w->grd_sm_glossary_desc->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("词汇名称"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("选中标志"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("围棋"));
    orvex::ado::Connection db(connectionString());
    db.open();
    auto rows = db.queryRaw("select rid from sm_glossary_desc where name='围棋'");
    ASSERT_EQ(rows->recordCount(), 1u);
    EXPECT_EQ(w->Rows()->Rid(0), rows->cell(0, 0).toInt32());
    EXPECT_EQ(w->Rows()->Rid(1), 0) << "the new-entry row has none";
}

TEST_F(GlossaryWindowTest, AddedEntriesAppendAboveTheNewEntryRowAndMoveAndDeleteRowByRow) {
    auto w = open();
    add(*w, "围棋");
    EXPECT_EQ(names(*w), (std::vector<std::string>{"围棋", ""}));
    EXPECT_EQ(w->CurrentRow(), 1) << "the new-entry row is current again";
    EXPECT_TRUE(nameEdit(*w)->text().isEmpty());
    w->SelectRow(0);
    EXPECT_EQ(nameEdit(*w)->text(), QStringLiteral("围棋"));
    EXPECT_EQ(buttons(*w), "11100") << "one entry: no moving";

    add(*w, "象棋");
    EXPECT_EQ(names(*w), (std::vector<std::string>{"围棋", "象棋", ""}));
    w->SelectRow(1);
    EXPECT_EQ(buttons(*w), "11110");
    valueButton(*w, "btn_up")->click();
    EXPECT_EQ(names(*w), (std::vector<std::string>{"象棋", "围棋", ""}));
    EXPECT_EQ(w->CurrentRow(), 0);
    EXPECT_EQ(buttons(*w), "11101");
    EXPECT_EQ(stored(), (std::vector<std::string>{"象棋", "围棋"}));

    // 增加 on an entry row sends the values shown there: the server refuses the duplicate, once,
    // and the grid stays as it was.
    recorder->clear();
    w->SelectRow(1);
    ASSERT_EQ(nameEdit(*w)->text(), QStringLiteral("围棋"));
    valueButton(*w, "btn_insert")->click();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(names(*w), (std::vector<std::string>{"象棋", "围棋", ""}));

    // Deleting both, after the confirmation, leaves the new-entry row alone.
    for (int i = 0; i < 2; ++i) {
        w->SelectRow(0);
        valueButton(*w, "btn_delete")->click();
    }
    EXPECT_EQ(shownTexts().back(), "是否真的要删除当前记录?");
    EXPECT_EQ(names(*w), std::vector<std::string>{""});
    EXPECT_EQ(buttons(*w), "10000");
    EXPECT_TRUE(stored().empty());
}

TEST_F(GlossaryWindowTest, ACancelledDeleteKeepsTheEntry) {
    auto w = open();
    add(*w, "围棋");
    w->SelectRow(0);
    recorder->answer(orvex::ui::mrCancel);
    valueButton(*w, "btn_delete")->click();
    EXPECT_EQ(names(*w), (std::vector<std::string>{"围棋", ""}));
    EXPECT_EQ(stored(), std::vector<std::string>{"围棋"});
}

TEST_F(GlossaryWindowTest, WithoutAGlossaryTypeTheWindowIsNotPrepared) {
    auto w = open(nullptr);
    EXPECT_FALSE(initResult_);
    EXPECT_EQ(w->Rows()->rowCount(), 0);
}

TEST_F(GlossaryWindowTest, PickGlossaryItemReadsBackTheLastNameAdded) {
    RegisterClass<Tfrm_sm_glossary_desc_mtn>();
    struct Case {
        std::vector<const char*> added;
        const char* expected;
    } cases[] = {{{"围棋", "象棋"}, "象棋"}, {{}, ""}};
    for (const Case& c : cases) {
        whenModal<Tfrm_sm_glossary_desc_mtn>([&](Tfrm_sm_glossary_desc_mtn* w) {
            for (const char* name : c.added) add(*w, name);
            QTest::keyClick(w->grd_sm_glossary_desc, Qt::Key_Escape);
        });
        std::string name = "stale";
        EXPECT_TRUE(PickGlossaryItem(nullptr, global_, "爱好维护", "爱好", name));
        EXPECT_EQ(name, c.expected);
    }
}

}  // namespace
