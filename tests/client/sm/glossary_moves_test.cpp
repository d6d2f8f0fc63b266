// The glossary window's moves against a real server, on SQLite in this process and on PostgreSQL
// through orvex-host: a move from a window whose rows another window has reordered since is
// refused, nothing is written, and the window reads its entries again, so that the next move is
// judged on the order it then shows. Stored orders are read by the database's own client.
#include <QPushButton>

#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "tests/client/sm/value_window_controls.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

class GlossaryMoves : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }

    std::unique_ptr<Tfrm_sm_glossary_desc_mtn> open() {
        auto window = std::make_unique<Tfrm_sm_glossary_desc_mtn>();
        window->SetGlobalParamstr(global());
        TOvParameters call;
        call.SetParam("glossarytype", Variant("爱好"));
        window->SetCallParamstr(call.GetData());
        EXPECT_TRUE(window->InitForm());
        window->show();
        return window;
    }
    // The grid's names, top to bottom, the new-entry row included as "".
    static std::vector<std::string> names(Tfrm_sm_glossary_desc_mtn& w) {
        std::vector<std::string> rows;
        for (int r = 0; r < w.Rows()->rowCount(); ++r) rows.push_back(w.Rows()->Text(r, "name").toStdString());
        return rows;
    }
    // The entries' stored order numbers, as "围棋=1,象棋=2,桥牌=3".
    std::string stored() const {
        std::string answer;
        for (const char* name : {"围棋", "象棋", "桥牌"})
            answer += (answer.empty() ? "" : ",") + std::string(name) + "=" + order(name);
        return answer;
    }
    std::string order(const std::string& name) const {
        return toolAnswer("select orderno from sm_glossary_desc where glossarytype = '爱好' and name = '" + name + "'");
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, GlossaryMoves, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// Two windows list 围棋, 象棋, 桥牌; the first moves 桥牌 to the top. The second, still showing the
// old order, moves 象棋 up: refused once, nothing written, its grid then showing the stored order
// with 象棋 still current. Its next move is taken.
TEST_P(GlossaryMoves, AStaleMoveIsRefusedAndTheWindowReadsItsEntriesAgain) {
    run("insert into sm_glossary_desc(orderno, glossarytype, name, selected) values(1, '爱好', '围棋', '0'), "
        "(2, '爱好', '象棋', '0'), (3, '爱好', '桥牌', '0')");
    auto first = open();
    auto second = open();
    ASSERT_EQ(names(*second), (std::vector<std::string>{"围棋", "象棋", "桥牌", ""}));
    for (int row : {2, 1}) {
        first->SelectRow(row);
        valueButton(*first, "btn_up")->click();
    }
    ASSERT_EQ(names(*first), (std::vector<std::string>{"桥牌", "围棋", "象棋", ""}));
    const std::string after = stored();

    recorder->clear();
    second->SelectRow(1);
    valueButton(*second, "btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"[常用词汇说明(sm_glossary_desc)]的这条记录在您读取之后已被别人修改("
                                                     "[记录顺序])，本次移动未执行，请重新读取后再移动!"});
    EXPECT_EQ(stored(), after) << "nothing written";
    EXPECT_EQ(names(*second), (std::vector<std::string>{"桥牌", "围棋", "象棋", ""})) << "read again";
    EXPECT_EQ(second->Rows()->Text(second->CurrentRow(), "name"), QStringLiteral("象棋")) << "the entry stays current";

    // Judged on what it now shows, the next move is stored.
    recorder->clear();
    valueButton(*second, "btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(names(*second), (std::vector<std::string>{"桥牌", "象棋", "围棋", ""}));
    EXPECT_LT(std::stoll(order("桥牌")), std::stoll(order("象棋"))) << stored();
    EXPECT_LT(std::stoll(order("象棋")), std::stoll(order("围棋"))) << stored();
}

}  // namespace
