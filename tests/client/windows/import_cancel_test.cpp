// A long import under its progress window, in the tests' price-list window on SQLite in this
// process and on PostgreSQL through orvex-host: 取消 pressed while a file is read into the import
// list stops after the row then read, and pressed while the list is stored stops after the row then
// stored (取消 clicked, then Escape pressed); a row the database refuses stops the storing the
// same way. Each box tells which rows that is, and the database's own client finds exactly those.
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <QProcess>
#include <QTimer>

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
// or more (then forgets it): waits for the window to show itself, which it does after half a second
// whatever the machine's speed. The window shows a count a few times a second, the first one of a
// piece of work always: armed at 1, it cancels after the first row.
class CancelAt {
public:
    explicit CancelAt(TfrmImport& form) : box_(form.findChild<QProgressDialog*>(QStringLiteral("dlg_progress"))) {
        if (!box_) return;
        QObject::connect(box_->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [this](int value) {
            if (at_ < 0 || value < at_) return;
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
        int listed = -1, relisted = -1, left = -1;
        // 取消 while the file is read into the list.
        whenModal<TfrmImport>([&](TfrmImport* form) {
            CancelAt cancel(*form);
            if (!cancel.found()) {
                ADD_FAILURE() << "the import window has no progress window";
                form->btn_exitClick();
                return;
            }
            cancel.arm(1);
            recorder->answerText(file.string());
            form->OpenImportFile();
            EXPECT_TRUE(cancel.pressed());
            EXPECT_FALSE(cancel.shown()) << "the window goes with its work";
            listed = form->grdimport()->_RowCount();
            form->btn_exitClick();
        });
        window()->btn_Excel_OnDropDown(0);
        // 取消 (Escape) while the list is stored.
        whenModal<TfrmImport>([&](TfrmImport* form) {
            CancelAt cancel(*form);
            recorder->answerText(file.string());
            form->OpenImportFile();
            relisted = form->grdimport()->_RowCount();
            cancel.arm(1, true);
            form->btn_insertClick();
            EXPECT_TRUE(cancel.pressed());
            EXPECT_EQ(form->statusText(), QStringLiteral("已取消.")) << "not 完成.";
            left = form->grdimport()->_RowCount();
            form->btn_exitClick();
        });
        window()->btn_Excel_OnDropDown(0);
        EXPECT_EQ(listed, 1) << "read: the rows up to the cancel";
        EXPECT_EQ(relisted, kRows);
        EXPECT_EQ(left, kRows - 1) << "stored rows leave the list, the others stay";
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      "导入: 导入已取消: 第2行的1条记录已导入, 其后第3至2001行的1999条记录没有导入.",
                      ": 将列表中的数据导入到数据库中吗?",
                      ": 导入已取消: 列表的前1行的1条记录已存入数据库, 其余1999条记录没有存入, 仍在列表中."}));
        EXPECT_EQ(toolAnswer("select count(*), min(code), max(code) from tst_price"), "1|R0002|R0002") << "the rows the box names";
    }
}

// 取消 pressed while the file itself is still being read, before any row is counted: the read
// stops, nothing is listed and a box says so. The file is a pipe whose writer holds back the
// workbook's last bytes until the operator has pressed 取消, so the read cannot end first on any
// machine; the window answers meanwhile (the press itself is an event the loop must run).
TEST_P(ImportCancel, CancelWhileTheFileIsReadStopsTheReadAndListsNothing) {
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    for (const char* suffix : {"xlsx", "csv"}) {
        SCOPED_TRACE(suffix);
        std::string bytes;
        {
            std::ifstream in(priceFile(suffix), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const auto pipe = folder() / (std::string("pipe.") + suffix);
        std::filesystem::remove(pipe);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        std::atomic<bool> pressed{false};
        std::thread writer([&] {
            // Opened once the import opens the pipe to read it (a minute at most, so that the test
            // ends, and fails, rather than hangs when it never does).
            int out = -1;
            for (int waited = 0; out < 0 && waited < 6000; ++waited) {
                out = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (out < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (out < 0) return;
            ::fcntl(out, F_SETFL, 0);
            const auto write = [out](const char* from, std::size_t size) {
                for (ssize_t n = 0; size > 0; from += n, size -= static_cast<std::size_t>(n))
                    if ((n = ::write(out, from, size)) <= 0) return;
            };
            write(bytes.data(), bytes.size() / 2);
            // Held back until the press; a read that does not answer gets them after a minute.
            for (int waited = 0; !pressed && waited < 6000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            write(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
            ::close(out);
        });
        recorder->clear();
        int listed = -1;
        bool shownWhileRead = false;
        whenModal<TfrmImport>([&](TfrmImport* form) {
            auto* box = form->findChild<QProgressDialog*>(QStringLiteral("dlg_progress"));
            QTimer press;
            QObject::connect(&press, &QTimer::timeout, [&] {
                if (pressed || !box->isVisible()) return;
                shownWhileRead = true;
                QPushButton* cancel = box->findChild<QPushButton*>();
                EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
                QTest::mouseClick(cancel, Qt::LeftButton);
                pressed = true;
            });
            press.start(20);
            recorder->answerText(pipe.string());
            form->OpenImportFile();
            press.stop();
            EXPECT_FALSE(box->isVisible()) << "the window goes with its work";
            listed = form->grdimport()->_RowCount();
            form->btn_exitClick();
        });
        window()->btn_Excel_OnDropDown(0);
        pressed = true;
        writer.join();
        EXPECT_TRUE(shownWhileRead) << "the progress window with 取消 shows while the file is read";
        EXPECT_EQ(listed, 0);
        EXPECT_EQ(messages(), std::vector<std::string>{"导入: 导入已取消: 文件还没有读完, 没有导入任何记录."});
    }
}

// A whole import: the progress window has gone when "数据导入完毕" is shown, so the box stands
// alone and no 取消 is left that would stop nothing.
TEST_P(ImportCancel, TheProgressWindowGoesBeforeTheImportSaysItIsDone) {
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    run("delete from tst_price");
    const auto file = priceFile("csv");
    recorder->clear();
    bool shownWhileStored = false, shownAtDone = true;
    whenModal<TfrmImport>([&](TfrmImport* form) {
        auto* box = form->findChild<QProgressDialog*>(QStringLiteral("dlg_progress"));
        recorder->answerText(file.string());
        form->OpenImportFile();
        // Stored row by row, the list takes long enough for the window to show (waited for at the
        // second row told, which comes a fifth of a second after the first).
        QObject::connect(box->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&](int value) {
            if (value < 2 || shownWhileStored) return;
            QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 60000);
            shownWhileStored = true;
        });
        recorder->onShown([&](const orvex::ui::RecordingUiService::Shown& shown) {
            if (shown.text == "数据导入完毕") shownAtDone = box->isVisible();
        });
        form->btn_insertClick();
        recorder->onShown({});
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    EXPECT_TRUE(shownWhileStored);
    EXPECT_FALSE(shownAtDone) << "数据导入完毕 stands over no progress window";
    EXPECT_EQ(toolAnswer("select count(*) from tst_price"), std::to_string(kRows));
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
