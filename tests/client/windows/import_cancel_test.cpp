// A long import under its progress window, in the tests' price-list window on SQLite in this
// process and on PostgreSQL through orvex-host: 取消 pressed while a file is read into the import
// list stops after the row then read, and pressed while the list is stored stops after the row then
// stored (取消 clicked, then Escape pressed); a row the database refuses stops the storing the
// same way. Each box tells which rows that is, and the database's own client finds exactly those.
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include <fstream>

#include <QProcess>

#include "client/grid/dbimport.h"
#include "client/grid/ovdbgrids.h"
#include "tests/client/windows/window_fixture.h"

namespace {

constexpr int kRows = 2000;

class ImportCancel : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }

    // A file of kRows prices whose codes are their row's number in the file: R0002 is the first;
    // none names a 负责人 (0).
    std::filesystem::path priceFile(const char* suffix) {
        const auto path = folder() / (std::string("prices.") + suffix);
        if (std::string(suffix) == "csv") {
            std::ofstream out(path);
            out << "编号,名称,单位,价格,负责人\n";
            for (int r = 2; r <= kRows + 1; ++r) out << code(r) << ",甲,件," << r << ".25,0\n";
        } else {
            EXPECT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("import openpyxl, sys\n"
                                                        "wb = openpyxl.Workbook()\n"
                                                        "wb.active.append(['编号', '名称', '单位', '价格', '负责人'])\n"
                                                        "for r in range(2, int(sys.argv[2]) + 2): wb.active.append(['R%04d' % r, '甲', '件', r + 0.25, 0])\n"
                                                        "wb.save(sys.argv[1])"),
                                         QString::fromStdString(path.string()), QString::number(kRows)}),
                      0);
        }
        return path;
    }
    // The messages and questions shown, with their captions; the file dialogs left out.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& s : shown())
            if (s.request == orvex::ui::RecordingUiService::Request::MessageBox ||
                s.request == orvex::ui::RecordingUiService::Request::MessageDialog)
                texts.push_back(s.caption + ": " + s.text);
        return texts;
    }
    static std::string code(int row) {
        char text[8];
        std::snprintf(text, sizeof text, "R%04d", row);
        return text;
    }
};

// Presses the progress window's 取消 or Escape, as the operator does, once its count reaches `at`
// (then forgets it): waits for the window to show itself, which it does after half a second whatever
// the machine's speed.
class CancelAt {
public:
    explicit CancelAt(TfrmImport& form) : box_(form.findChild<QProgressDialog*>(QStringLiteral("dlg_progress"))) {
        if (!box_) return;
        QObject::connect(box_->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [this](int value) {
            if (value != at_) return;
            at_ = -1;
            QTRY_VERIFY_WITH_TIMEOUT(box_->isVisible(), 60000);
            QPushButton* cancel = box_->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
            if (byEscape_) QTest::keyClick(box_, Qt::Key_Escape);
            else QTest::mouseClick(cancel, Qt::LeftButton);
            pressed_ = true;
        });
    }
    bool found() const { return box_ != nullptr; }
    // Cancels at the count `at` by a click on 取消, or by the Escape key.
    void arm(int at, bool byEscape = false) {
        at_ = at;
        byEscape_ = byEscape;
        pressed_ = false;
    }
    bool pressed() const { return pressed_; }
    bool shown() const { return box_->isVisible(); }

private:
    QProgressDialog* box_;
    int at_ = -1;
    bool byEscape_ = false;
    bool pressed_ = false;
};

}  // namespace

TEST_P(ImportCancel, CancelStopsAfterTheRowThenImportedAndTellsWhichRowsWere) {
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    for (const char* suffix : {"xlsx", "csv"}) {
        SCOPED_TRACE(suffix);
        run("delete from tst_price");
        const auto file = priceFile(suffix);
        recorder->clear();
        int listed = -1, left = -1;
        whenModal<TfrmImport>([&](TfrmImport* form) {
            CancelAt cancel(*form);
            if (!cancel.found()) {
                ADD_FAILURE() << "the import window has no progress window";
                form->btn_exitClick();
                return;
            }
            cancel.arm(1200);
            recorder->answerText(file.string());
            form->OpenImportFile();
            EXPECT_TRUE(cancel.pressed());
            EXPECT_FALSE(cancel.shown()) << "the window goes with its work";
            listed = form->grdimport()->_RowCount();
            cancel.arm(500, true);
            form->btn_insertClick();
            EXPECT_TRUE(cancel.pressed());
            EXPECT_EQ(form->statusText(), QStringLiteral("已取消.")) << "not 完成.";
            left = form->grdimport()->_RowCount();
            form->btn_exitClick();
        });
        window()->btn_Excel_OnDropDown(0);
        EXPECT_EQ(listed, 1200) << "read: the rows up to the cancel";
        EXPECT_EQ(left, 700) << "stored rows leave the list, the others stay";
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      "导入: 导入已取消: 第2至1201行的1200条记录已导入, 其后第1202至2001行的800条记录没有导入.",
                      ": 将列表中的数据导入到数据库中吗?",
                      ": 导入已取消: 列表的前500行的500条记录已存入数据库, 其余700条记录没有存入, 仍在列表中."}));
        EXPECT_EQ(toolAnswer("select count(*), min(code), max(code) from tst_price"), "500|R0002|R0501") << "the rows the box names";
    }
}

// A row the database refuses while the list is stored (a trigger refuses its code) stops the
// storing: its refusal is told, then which rows were stored before it and which stay in the list,
// and the window shows the stored ones.
TEST_P(ImportCancel, ARowRefusedWhileTheListIsStoredTellsWhichRowsWereStored) {
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    run("delete from tst_price");
    if (GetParam() == Backend::SQLite) {
        run("create trigger tst_price_refuse before insert on tst_price when new.code = 'R0004' "
            "begin select raise(abort, 'R0004 refused'); end");
    } else {
        run("create or replace function tst_price_refuse() returns trigger language plpgsql as $$ begin "
            "if new.code = 'R0004' then raise exception 'R0004 refused'; end if; return new; end $$");
        run("create trigger tst_price_refuse before insert on tst_price for each row execute function tst_price_refuse()");
    }
    const auto file = priceFile("csv");
    recorder->clear();
    int left = -1;
    whenModal<TfrmImport>([&](TfrmImport* form) {
        recorder->answerText(file.string());
        form->OpenImportFile();
        form->btn_insertClick();
        left = form->grdimport()->_RowCount();
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    EXPECT_EQ(left, kRows - 2) << "the refused row and those after it stay in the list";
    const std::vector<std::string> told = messages();
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.back(),
              ": 导入中止: 前2条记录已存入数据库, 已从列表中移去; 被拒绝的一条和其后的记录共1998条没有存入, 仍在列表中, 被拒绝的在最前.");
    EXPECT_EQ(toolAnswer("select count(*), min(code), max(code) from tst_price"), "2|R0002|R0003");
    EXPECT_EQ(dataRows(), 2) << "the window shows the rows stored";
    run(GetParam() == Backend::SQLite ? "drop trigger tst_price_refuse" : "drop trigger tst_price_refuse on tst_price");
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportCancel, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);
