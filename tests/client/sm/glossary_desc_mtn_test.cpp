// The glossary window against the server in this process: its button states, adding, moving and
// deleting entries row by row, a duplicate refused, and the name PickGlossaryItem reads back.
#include <QPushButton>
#include <QTableWidget>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/ufo_glossary.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "tests/client/desktop/desktop_fixture.h"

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
        for (int r = 0; r < w.grd_sm_glossary_desc->rowCount(); ++r) {
            const QTableWidgetItem* item = w.grd_sm_glossary_desc->item(r, 1);
            rows.push_back(item ? item->text().toStdString() : "");
        }
        return rows;
    }
    // Enabled state of 增加 修改 删除 上移 下移 as a text of 1 and 0.
    static std::string buttons(Tfrm_sm_glossary_desc_mtn& w) {
        std::string states;
        for (QPushButton* b : {w.btn_insert, w.btn_update, w.btn_delete, w.btn_up, w.btn_down})
            states += b->isEnabled() ? '1' : '0';
        return states;
    }
    static void add(Tfrm_sm_glossary_desc_mtn& w, const char* name) {
        w.grd_sm_glossary_desc->setCurrentCell(w.grd_sm_glossary_desc->rowCount() - 1, 1);
        w.edt_Name->SetValue(Variant(name));
        w.btn_insert->click();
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
    EXPECT_TRUE(w->btn_exit->isEnabled());
}

TEST_F(GlossaryWindowTest, AddedEntriesAppendAboveTheNewEntryRowAndMoveAndDeleteRowByRow) {
    auto w = open();
    add(*w, "围棋");
    EXPECT_EQ(names(*w), (std::vector<std::string>{"围棋", ""}));
    EXPECT_EQ(w->grd_sm_glossary_desc->currentRow(), 1) << "the new-entry row is current again";
    EXPECT_TRUE(w->edt_Name->text().isEmpty());
    w->grd_sm_glossary_desc->setCurrentCell(0, 1);
    EXPECT_EQ(w->edt_Name->text(), QStringLiteral("围棋"));
    EXPECT_EQ(buttons(*w), "01100") << "one entry: no moving";

    add(*w, "象棋");
    EXPECT_EQ(names(*w), (std::vector<std::string>{"围棋", "象棋", ""}));
    w->grd_sm_glossary_desc->setCurrentCell(1, 1);
    EXPECT_EQ(buttons(*w), "01110");
    w->btn_up->click();
    EXPECT_EQ(names(*w), (std::vector<std::string>{"象棋", "围棋", ""}));
    EXPECT_EQ(w->grd_sm_glossary_desc->currentRow(), 0);
    EXPECT_EQ(buttons(*w), "01101");
    EXPECT_EQ(stored(), (std::vector<std::string>{"象棋", "围棋"}));

    // A duplicate is refused by the server, once, and the grid stays as it was.
    recorder->clear();
    add(*w, "围棋");
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(names(*w), (std::vector<std::string>{"象棋", "围棋", ""}));

    // Deleting both, after the confirmation, leaves the new-entry row alone.
    for (int i = 0; i < 2; ++i) {
        w->grd_sm_glossary_desc->setCurrentCell(0, 1);
        w->btn_delete->click();
    }
    EXPECT_EQ(shownTexts().back(), "是否真的要删除当前记录?");
    EXPECT_EQ(names(*w), std::vector<std::string>{""});
    EXPECT_EQ(buttons(*w), "10000");
    EXPECT_TRUE(stored().empty());
}

TEST_F(GlossaryWindowTest, ACancelledDeleteKeepsTheEntry) {
    auto w = open();
    add(*w, "围棋");
    w->grd_sm_glossary_desc->setCurrentCell(0, 1);
    recorder->answer(orvex::ui::mrCancel);
    w->btn_delete->click();
    EXPECT_EQ(names(*w), (std::vector<std::string>{"围棋", ""}));
    EXPECT_EQ(stored(), std::vector<std::string>{"围棋"});
}

TEST_F(GlossaryWindowTest, WithoutAGlossaryTypeTheWindowIsNotPrepared) {
    auto w = open(nullptr);
    EXPECT_FALSE(initResult_);
    EXPECT_EQ(w->grd_sm_glossary_desc->rowCount(), 0);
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
