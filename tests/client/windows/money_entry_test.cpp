// The money entry of a declared dialog, in the tests' price-list window on SQLite in this process
// and on PostgreSQL through orvex-host: an amount typed with key events or pasted with Ctrl+V is
// stored as that very amount, read back by the database's own client (sqlite3, psql); a third
// decimal is refused with the entry's message; an amount the database cannot keep exactly is
// refused naming it, with nothing stored. The amounts stored are the amounts the grid, its sum
// row, the entry, the export, the import and the printed list show.
#include <QApplication>
#include <QClipboard>
#include <QPushButton>

#include <filesystem>
#include <iterator>
#include <sstream>

#include <QProcess>

#include "client/calls/server_routines.h"
#include "client/controls/ovbuttons.h"
#include "client/controls/ovmoneyedit.h"
#include "client/controls/popupcalc.h"
#include "client/grid/dbimport.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "platform/ado/ado_error.h"
#include "tests/client/windows/price_list/cio_tst_price.h"
#include "tests/client/key_input.h"
#include "tests/client/windows/window_fixture.h"

namespace {

struct MoneyCase {
    const char* what;
    const char* given;
    bool pasted;           // Ctrl+V instead of keys
    const char* stored;    // as the database's client prints it, last zeros of the fraction dropped
    const char* told;      // the one message shown, or ""
    bool refusedBySqlite;  // more than fifteen significant digits with a fraction
};

const MoneyCase kMoneyCases[] = {
    {"cents typed", "12345.67", false, "12345.67", "", false},
    {"a negative amount typed", "-12345.67", false, "-12345.67", "", false},
    {"a paste grouped by thousands", "1,234,567.89", true, "1234567.89", "", false},
    {"fifteen digits typed", "9999999999999.99", false, "9999999999999.99", "", false},
    {"a paste with a third decimal is refused", "5.678", true, "0", "输入的浮点数无效", false},
    {"a paste past the largest amount is refused naming the range", "922337203685478", true, "0",
     "超出金额的范围(-922337203685477.58 至 922337203685477.58)", false},
    {"an amount past 2^45 with a cent, pasted", "100000000000000.01", true, "100000000000000.01", "", true},
};

// A decimal's text without the zeros that end its fraction (psql shows numeric(19,4) with four).
std::string trimmed(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

class MoneyEntry : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
};

TEST_P(MoneyEntry, AnAmountTypedOrPastedIsStoredAsItIsOrRefusedWithNothingStored) {
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    const bool sqlite = GetParam() == Backend::SQLite;
    int n = 0;
    for (const MoneyCase& c : kMoneyCases) {
        SCOPED_TRACE(c.what);
        const std::string code = "P" + std::to_string(++n);
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            QWidget* codeEdit = dialog->Edit("code")->control();
            codeEdit->setFocus(Qt::MouseFocusReason);
            type(codeEdit, QString::fromStdString(code));
            QWidget* price = dialog->Edit("price")->control();
            EXPECT_EQ(price->objectName(), QStringLiteral("mny_price"));
            price->setFocus(Qt::MouseFocusReason);
            if (c.pasted) {
                QApplication::clipboard()->setText(QString::fromUtf8(c.given));
                QTest::keyClick(price, Qt::Key_V, Qt::ControlModifier);
            } else {
                type(price, QString::fromUtf8(c.given));
            }
            if (n == 1) shootIfAsked(*dialog, "money_entry_typed");
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (c.refusedBySqlite && !shownTexts().empty()) shootNoticeIfAsked(*dialog, shownTexts().back(), "money_refused");
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
        const std::string count = toolAnswer("select count(*) from tst_price where code = '" + code + "'");
        if (sqlite && c.refusedBySqlite) {
            EXPECT_EQ(count, "0") << "nothing stored: " << toolAnswer("select price, typeof(price) from tst_price where code = '" + code + "'");
            ASSERT_FALSE(shownTexts().empty());
            EXPECT_NE(shownTexts().back().find(orvex::ado::amountNotKeptText(c.given)), std::string::npos)
                << shownTexts().back();
            continue;
        }
        EXPECT_EQ(count, "1");
        EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = '" + code + "'")), c.stored);
        EXPECT_EQ(shownTexts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
}

TEST_P(MoneyEntry, AStoredAmountIsShownAsStoredAndAValueNoAmountIsKeptUntilChanged) {
    run("insert into tst_price (orderno, code, name, price) values (1, 'A', '甲', 100000000000.01)");
    run("insert into tst_price (orderno, code, name, price) values (2, 'B', '乙', 1.2345)");
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    shootIfAsked(*window(), "price_list_window");
    const auto openAndRename = [&](int row, const QString& name, QString& shown) {
        clickRow(row);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            shown = qobject_cast<QLineEdit*>(dialog->Edit("price")->control())->text();
            QWidget* nameEdit = dialog->Edit("name")->control();
            nameEdit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
            type(nameEdit, name);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    };
    QString shown;
    openAndRename(0, QStringLiteral("丙"), shown);
    EXPECT_EQ(shown, QStringLiteral("100,000,000,000.01"));
    EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = 'A'")), "100000000000.01");
    // Ten-thousandths are no amount of the entry: shown empty, written back as stored.
    openAndRename(1, QStringLiteral("丁"), shown);
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(toolAnswer("select name from tst_price where code = 'B'"), "丁");
    EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = 'B'")), "1.2345");
}

TEST_P(MoneyEntry, AMoneyColumnReadsATextExactlyOrFailsTheCallWithNothingStored) {
    // A bag's text, as another client could send it: the column's own reading, never a real.
    const struct {
        const char* text;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"100000000000.01", "100000000000.01"},
        {" +12.5 ", "12.5"},
        {"-0.0001", "-0.0001"},
        {"", "0"},
        {"1.23456", nullptr},
        {"1e3", nullptr},
        {"1,000", nullptr},
        {"922337203685478", nullptr},
    };
    Tcio_tst_price prices(orvex::client::serverHostOf(global()));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string code = "T" + std::to_string(++n);
        TOvParameters bag;
        bag.SetParam("code", orvex::Variant(code));
        bag.SetParam("price", orvex::Variant(std::string(c.text)));
        std::int32_t rstno = 0;
        std::string rststr;
        orvex::Variant rstrs;
        const int result = prices.Insert(global(), bag.GetData(), rstno, rststr, rstrs);
        if (c.stored == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(toolAnswer("select count(*) from tst_price where code = '" + code + "'"), "0");
            continue;
        }
        EXPECT_EQ(result, 1) << rststr;
        EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = '" + code + "'")), c.stored);
    }
}

// A typed key the money entry refuses, in 修改 over a stored amount and in 增加, the entry left by
// Tab and then 确认 or by 确认 alone: the text shown is not what was typed, so it is neither
// emptied nor stored; the dialog stays open with the text and the focus, each attempt told, and
// the database holds what it held. Typed over, the amount typed is stored. The same text pasted is
// refused whole, the entry as it was, and 确认 stores that.
TEST_P(MoneyEntry, ARefusedKeyNeverStoresAnAmountNorEmptiesTheEntry) {
    run("insert into tst_price (orderno, code, name, price) values (1, 'A', '甲', 100)");
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    const struct {
        const char* given;
        const char* shown;  // once the key is refused
        const char* told;
        const char* pastedTaken;  // the amount a paste of the text is; nullptr: refused
    } texts[] = {
        {"12.345", "12.34", "输入的浮点数无效", nullptr},
        {"¥12.00", "12.00", "输入的浮点数无效", nullptr},
        // Pasted, the comma groups thousands: the amount written.
        {"1,234.56", "1.23", "输入的浮点数无效", "1234.56"},
        {"922337203685477.59", "922,337,203,685,477.5", "超出金额的范围(-922337203685477.58 至 922337203685477.58)", nullptr},
    };
    std::string storedA = "100";
    int n = 0;
    for (const auto& text : texts) {
        for (const bool pasted : {false, true}) {
            for (const bool tabFirst : {true, false}) {
                for (const bool adding : {false, true}) {
                    const std::string code = adding ? "N" + std::to_string(++n) : "A";
                    SCOPED_TRACE(std::string(text.given) + (pasted ? ", pasted" : ", typed") + (tabFirst ? ", Tab and 确认" : ", 确认") +
                                 (adding ? ", 增加" : ", 修改"));
                    const std::string stored = "select price from tst_price where code = '" + code + "'";
                    const std::string correction = std::to_string(n) + (adding ? ".25" : ".5");
                    recorder->clear();
                    bool closed = false;
                    std::string shownBefore;  // the amount the entry showed (增加 shows the selected row's)
                    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                        if (adding) {
                            QWidget* codeEdit = dialog->Edit("code")->control();
                            codeEdit->setFocus(Qt::MouseFocusReason);
                            type(codeEdit, QString::fromStdString(code));
                        }
                        auto* price = qobject_cast<QLineEdit*>(dialog->Edit("price")->control());
                        price->setFocus(Qt::MouseFocusReason);
                        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
                        const QString before = price->text();
                        shownBefore = trimmed(QString(before).remove(QLatin1Char(',')).toStdString());
                        if (pasted) {
                            QApplication::clipboard()->setText(QString::fromUtf8(text.given));
                            QTest::keyClick(price, Qt::Key_V, Qt::ControlModifier);
                        } else {
                            type(price, QString::fromUtf8(text.given));
                        }
                        if (tabFirst) QTest::keyClick(price, Qt::Key_Tab);
                        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                        if (pasted) {
                            // A refused paste wrote nothing: 确认 stores what the entry held.
                            EXPECT_EQ(shownTexts(), text.pastedTaken ? std::vector<std::string>{} : std::vector<std::string>{text.told});
                            closed = !dialog->isVisible();
                            if (!closed) dialog->CancelButton()->click();
                            return;
                        }
                        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
                        EXPECT_EQ(price->text(), QString::fromUtf8(text.shown)) << "the text stays";
                        EXPECT_EQ(QApplication::focusWidget(), price) << "the focus stays";
                        EXPECT_EQ(shownTexts(), std::vector<std::string>(tabFirst ? 3 : 2, text.told))
                            << "the key, then each attempt to leave";
                        EXPECT_EQ(trimmed(toolAnswer(stored)), adding ? "" : storedA) << "nothing stored";
                        EXPECT_NE(price->text(), before);
                        // The operator types over the refused text, which the refusal selected.
                        type(price, QString::fromStdString(correction));
                        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                        closed = !dialog->isVisible();
                        if (!closed) dialog->CancelButton()->click();
                    });
                    if (adding) {
                        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
                    } else {
                        clickRow(0);
                        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
                    }
                    if (!adding) {
                        EXPECT_TRUE(closed) << "确认 closed the dialog in the end";
                    }
                    // A refused paste leaves the entry as it was: 确认 stores what it showed.
                    const std::string expected = !pasted          ? trimmed(correction)
                                                 : text.pastedTaken ? text.pastedTaken
                                                 : shownBefore.empty() ? "0"
                                                                       : shownBefore;
                    if (!adding) storedA = expected;
                    EXPECT_EQ(trimmed(toolAnswer(stored)), expected);
                }
            }
        }
    }
}

// What openpyxl reads of an exported workbook's price column: each row's value (a number's repr,
// a text quoted) and its number format.
std::vector<std::string> exportedPrices(const std::filesystem::path& workbook) {
    QProcess reader;
    reader.start(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl, sys\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "col = [c.value for c in ws[1]].index('价格') + 1\n"
                                 "for r in range(2, ws.max_row + 1):\n"
                                 "    cell = ws.cell(row=r, column=col)\n"
                                 "    print(repr(cell.value) + ' ' + cell.number_format)"),
                  QString::fromStdString(workbook.string())});
    EXPECT_TRUE(reader.waitForFinished(30000));
    std::vector<std::string> lines;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    return lines;
}

// An amount is the amount the database holds on every screen and file: the grid's cell, the 修改
// entry, the Excel export (read by openpyxl: a number of the money format where a sheet's fifteen
// digits show it, its exact text where they do not) and an import of the exported workbook's cells,
// read back by sqlite3 and psql. SQLite keeps fifteen digits of an amount with a fraction: there the
// longer amounts are refused naming them, as the entry refuses them.
TEST_P(MoneyEntry, AnAmountIsTheSameAmountInTheGridTheEntryTheExportAndTheImport) {
    const bool sqlite = GetParam() == Backend::SQLite;
    const struct {
        const char* stored;
        const char* shown;    // in the grid and the entry
        const char* sheet;    // what openpyxl reads of the exported cell
        bool fifteenDigits;   // SQLite keeps it
    } amounts[] = {
        {"100000000000000.01", "100,000,000,000,000.01", "'100000000000000.01' General", false},
        {"12345678901234.56", "12,345,678,901,234.56", "'12345678901234.56' General", false},
        {"922337203685477.58", "922,337,203,685,477.58", "'922337203685477.58' General", false},
        {"9999999999999.99", "9,999,999,999,999.99", "9999999999999.99 #,##0.00", true},
        {"-1234.5", "-1,234.50", "-1234.5 #,##0.00", true},
    };
    std::vector<const char*> shownRows;
    int n = 0;
    for (const auto& a : amounts) {
        if (sqlite && !a.fifteenDigits) continue;
        ++n;
        run("insert into tst_price (orderno, code, name, price) values (" + std::to_string(n) + ", 'A" + std::to_string(n) + "', '甲', " +
            a.stored + ")");
    }
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    int price = -1;
    for (int c = 0; c < grid()->ColumnCount(); ++c)
        if (grid()->Column(c)->TitleCaption == QStringLiteral("价格")) price = c;
    ASSERT_GE(price, 0);
    shootIfAsked(*window(), sqlite ? "price_list_amounts_sqlite" : "price_list_amounts_postgres");
    std::vector<std::string> sheet;
    int row = 0;
    for (const auto& a : amounts) {
        if (sqlite && !a.fifteenDigits) continue;
        SCOPED_TRACE(a.stored);
        EXPECT_EQ(grid()->numberDisplay(*grid()->Column(price), grid()->cellText(row, price)).toStdString(), a.shown) << "the grid";
        QString entry;
        clickRow(row);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            entry = qobject_cast<QLineEdit*>(dialog->Edit("price")->control())->text();
            dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        EXPECT_EQ(entry.toStdString(), a.shown) << "the entry";
        sheet.push_back(a.sheet);
        ++row;
    }
    const auto exported = folder() / "prices.xlsx";
    recorder->answerText(exported.string());
    window()->btn_Excel_OnDropDown(1);
    EXPECT_EQ(exportedPrices(exported), sheet) << "the export";

    // The exported workbook imported again, under codes of its own: its text and number cells
    // give the same amounts, or the longer ones are refused on SQLite.
    run("delete from tst_price");
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import openpyxl, sys\n"
                                                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                                "for r in range(2, wb.active.max_row + 1): wb.active.cell(row=r, column=1).value = 'I%d' % r\n"
                                                "wb.save(sys.argv[1])"),
                                 QString::fromStdString(exported.string())}),
              0);
    recorder->clear();
    whenModal<TfrmImport>([&](TfrmImport* form) {
        recorder->answerText(exported.string());
        form->OpenImportFile();
        EXPECT_EQ(form->grdimport()->_RowCount(), row);
        form->btn_insertClick();
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    EXPECT_EQ(shownTexts().back(), "数据导入完毕");
    int r = 2;
    for (const auto& a : amounts) {
        if (sqlite && !a.fifteenDigits) continue;
        SCOPED_TRACE(a.stored);
        EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = 'I" + std::to_string(r++) + "'")), a.stored) << "the import";
    }
    if (!sqlite) return;
    // SQLite cannot keep an amount of more than fifteen digits with a fraction: its import is
    // refused naming it, as the entry's is, and nothing is stored.
    const auto longer = folder() / "longer.xlsx";
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import openpyxl, sys\n"
                                                "wb = openpyxl.Workbook()\n"
                                                "wb.active.append(['编号', '名称', '价格'])\n"
                                                "wb.active.append(['L1', '乙', '100000000000000.01'])\n"
                                                "wb.save(sys.argv[1])"),
                                 QString::fromStdString(longer.string())}),
              0);
    recorder->clear();
    whenModal<TfrmImport>([&](TfrmImport* form) {
        recorder->answerText(longer.string());
        form->OpenImportFile();
        form->btn_insertClick();
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    EXPECT_EQ(toolAnswer("select count(*) from tst_price where code = 'L1'"), "0");
    const auto texts = shownTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find(orvex::ado::amountNotKeptText("100000000000000.01")) != std::string::npos;
    })) << texts.back();
}

// The money column's sum row, shown by the grid's own 显示合计行, adds the amounts stored in
// ten-thousandths, and 修改 over an amount the entry cannot show names it in the kept-value notice
// with every digit: amounts of fifteen digits on SQLite, the largest currency value on PostgreSQL.
TEST_P(MoneyEntry, TheSumRowAndTheKeptValueNoticeHoldEveryDigitOfTheAmounts) {
    const bool sqlite = GetParam() == Backend::SQLite;
    std::vector<const char*> amounts{"90000000000000.5", "10000000012346.3", "0.0045"};
    if (!sqlite) amounts.push_back("922337203685477.5807");
    int n = 0;
    for (const char* amount : amounts) {
        ++n;
        run("insert into tst_price (orderno, code, name, price) values (" + std::to_string(n) + ", 'A" + std::to_string(n) + "', '甲', " +
            amount + ")");
    }
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    int price = -1;
    for (int c = 0; c < grid()->ColumnCount(); ++c)
        if (grid()->Column(c)->TitleCaption == QStringLiteral("价格")) price = c;
    ASSERT_GE(price, 0);
    QAction* sumRow = nullptr;
    for (QAction* action : grid()->RowMenu()->actions())
        if (action->text() == QStringLiteral("显示合计行(&S)")) sumRow = action;
    ASSERT_NE(sumRow, nullptr);
    sumRow->trigger();
    ASSERT_TRUE(grid()->_UseSumRow());
    EXPECT_EQ(grid()->FooterText(price).toStdString(), sqlite ? "100,000,000,012,346.80" : "1,022,337,203,697,824.39");
    shootIfAsked(*window(), sqlite ? "price_list_sum_row_cut_sqlite" : "price_list_sum_row_cut_postgres");
    grid()->setColumnWidth(price, 220);  // the whole sum in the picture
    shootIfAsked(*window(), sqlite ? "price_list_sum_row_sqlite" : "price_list_sum_row_postgres");
    // The entry shows cents: ten-thousandths are kept and named as stored.
    const int unshownRow = sqlite ? 2 : 3;
    recorder->clear();
    clickRow(unshownRow);
    QString entry;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        entry = qobject_cast<QLineEdit*>(dialog->Edit("price")->control())->text();
        dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    EXPECT_EQ(entry, QString());
    EXPECT_EQ(shownTexts(), std::vector<std::string>{std::string("以下项目的已存值不能在此显示，不修改该项则保持原值：\n价格：") +
                                                     amounts[static_cast<std::size_t>(unshownRow)]});
}

// An amount printed is the amount stored: the price list printed through the window's 打印 and
// exported from the preview to PDF, read back by pdftotext, shows each price in the money format
// and as it is, and their sum both ways, with every digit. PostgreSQL keeps every amount of a
// currency value; SQLite keeps fifteen digits of one, so there the sum is what passes them.
TEST_P(MoneyEntry, AnAmountIsPrintedAsItIsStoredAndTheirSumWithEveryDigit) {
    const bool sqlite = GetParam() == Backend::SQLite;
    struct Printed {
        const char* stored;
        const char* formatted;  // through "#,##0.00"
    };
    std::vector<Printed> amounts;
    if (sqlite) {
        amounts.assign(11, {"9999999999999.99", "9,999,999,999,999.99"});
        amounts.push_back({"8765432109876.54", "8,765,432,109,876.54"});
    } else {
        amounts = {{"100000000000000.01", "100,000,000,000,000.01"},
                   {"12345678901234.56", "12,345,678,901,234.56"},
                   {"922337203685477.58", "922,337,203,685,477.58"}};
    }
    amounts.push_back({"-1234.5", "-1,234.50"});
    const Printed total = sqlite ? Printed{"118765432108641.93", "118,765,432,108,641.93"}
                                 : Printed{"1034682882585477.65", "1,034,682,882,585,477.65"};
    int n = 0;
    for (const Printed& a : amounts) {
        ++n;
        run("insert into tst_price (orderno, code, name, price) values (" + std::to_string(n) + ", 'A" + std::to_string(n) + "', '甲', " +
            a.stored + ")");
    }
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    clickRow(0);
    ASSERT_NE(window()->PrintButton(), nullptr);
    ASSERT_TRUE(window()->PrintButton()->isEnabled()) << "打印 with a row chosen";
    recorder->clear();
    window()->btn_print_OnDropDown(0);
    TfrPreviewForm* preview = window()->Report()->LastPreview();
    ASSERT_NE(preview, nullptr) << (shownTexts().empty() ? "" : shownTexts().back());
    shootIfAsked(*preview, sqlite ? "price_list_printed_sqlite" : "price_list_printed_postgres");
    const auto pdf = folder() / "prices.pdf";
    recorder->answerText(pdf.string());
    ASSERT_TRUE(preview->ExportPdf());
    std::istringstream lines(pdfText(pdf));
    // The printed rows, each its two amounts as pdftotext lays them out.
    std::vector<std::pair<std::string, std::string>> printed;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> each{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (each.size() >= 3 && (each[0].front() == 'A' || line.find("合计") != std::string::npos))
            printed.emplace_back(each[each.size() - 2], each.back());
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const Printed& a : amounts) expected.emplace_back(a.formatted, a.stored);
    expected.emplace_back(total.formatted, total.stored);
    EXPECT_EQ(printed, expected) << pdfText(pdf);
    delete preview;
}

// 查询 with an amount typed (or pasted) into the query dialog's money entry finds the rows of that
// very amount: 1234.5 not 1234.51; on PostgreSQL 100000000000000.01 not 100000000000000, which a
// double would make one.
TEST_P(MoneyEntry, AQueryOnAnAmountFindsTheAmountTyped) {
    const bool sqlite = GetParam() == Backend::SQLite;
    run("insert into tst_price (orderno, code, name, price) values (1, 'A1', '甲', 1234.5), (2, 'A2', '乙', 1234.51), "
        "(3, 'A3', '丙', 0.01)");
    if (!sqlite)
        run("insert into tst_price (orderno, code, name, price) values (4, 'B1', '丁', 100000000000000), "
            "(5, 'B2', '戊', 100000000000000.01)");
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    const struct {
        const char* given;
        bool pasted;
        std::vector<std::string> codes;  // the rows the grid shows after 查询
        bool postgresOnly;
    } cases[] = {
        {"1234.5", false, {"A1"}, false},
        {"1,234.51", true, {"A2"}, false},
        {"0.01", false, {"A3"}, false},
        {"100000000000000.01", true, {"B2"}, true},
        {"100000000000000", false, {"B1"}, true},
    };
    for (const auto& c : cases) {
        if (c.postgresOnly && sqlite) continue;
        SCOPED_TRACE(c.given);
        recorder->clear();
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            QWidget* price = nullptr;
            for (auto& edit : dialog->Edits())
                if (edit.declaration().column == "price") price = edit.control();
            ASSERT_NE(price, nullptr);
            EXPECT_EQ(price->objectName(), QStringLiteral("mny_price"));
            price->setFocus(Qt::MouseFocusReason);
            if (c.pasted) {
                QApplication::clipboard()->setText(QString::fromUtf8(c.given));
                QTest::keyClick(price, Qt::Key_V, Qt::ControlModifier);
            } else {
                type(price, QString::fromUtf8(c.given));
            }
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(button("btn_query"), Qt::LeftButton);
        EXPECT_TRUE(shownTexts().empty()) << shownTexts().front();
        std::vector<std::string> codes;
        for (int r = 0; r < dataRows(); ++r) codes.push_back(gridValue(r, "code").toText());
        EXPECT_EQ(codes, c.codes) << grid()->_SQLStr().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MoneyEntry, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace

// The money entry's calculator in 修改, opened with its button and closed with Return, the keys
// typed into the entry as the user types them, then 确认: nothing computed stores the amount as it
// was, every digit of it; a computation stores its exact result; one the calculator cannot hold
// exactly is refused in Chinese and the amount stays as stored. PostgreSQL keeps amounts past 2^53;
// SQLite fifteen digits of one.
TEST_P(MoneyEntry, TheCalculatorHandsBackTheAmountUnlessTheUserComputes) {
    const bool sqlite = GetParam() == Backend::SQLite;
    const struct {
        const char* stored;
        const char* keys;  // typed into the calculator
        const char* after;
        const char* told;
    } cases[] = {
        {sqlite ? "1234567890123.45" : "100000000000000.01", "", sqlite ? "1234567890123.45" : "100000000000000.01", ""},
        {sqlite ? "9999999999999.99" : "12345678901234.56", "", sqlite ? "9999999999999.99" : "12345678901234.56", ""},
        {sqlite ? "1234567890123.45" : "100000000000000.01", "+0.01", sqlite ? "1234567890123.46" : "100000000000000.02", ""},
        {"10", "/3", "10", "计算结果不能精确表示(除不尽或小数位数过多), 未取用"},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        run("insert into tst_price (orderno, code, name, price) values (" + std::to_string(n) + ", 'A" + std::to_string(n) + "', '甲', " +
            c.stored + ")");
    }
    ASSERT_NE(open("Tfrm_tst_price_mtn"), nullptr);
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.keys);
        clickRow(n++);
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            auto* price = qobject_cast<TOvMoneyEdit*>(dialog->Edit("price")->control());
            ASSERT_NE(price, nullptr);
            // The price list shows no calculator button of its own; a window that wants one shows it.
            price->EditButton()->set_Visible(true);
            ASSERT_TRUE(price->ButtonControl(0) && price->ButtonControl(0)->isVisible());
            QTest::mouseClick(price->ButtonControl(0), Qt::LeftButton);
            EXPECT_TRUE(price->CalculatorOpen());
            EXPECT_EQ(price->Calculator()->DisplayText().toStdString(), c.stored);
            type(price, QString::fromUtf8(c.keys));
            if (n == 3) shootIfAsked(*price->Calculator(), "money_calculator_open");
            QTest::keyClick(price, Qt::Key_Return);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = 'A" + std::to_string(n) + "'")), c.after);
        EXPECT_EQ(shownTexts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
}
