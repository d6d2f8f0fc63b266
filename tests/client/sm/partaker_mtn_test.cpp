// The address-book window's departures from the pattern, against a real server on SQLite in this
// process and on PostgreSQL through orvex-host: each operator sees and queries only his own
// contacts, an imported workbook (made by openpyxl) is stored with the importer as creator and the
// grid exports a workbook openpyxl reads, the
// list prints every row and the cards only the selected ones (read back with pdftotext), a
// dictionary edit fills itself on entry in the add/edit dialog only, a glossary edit's new word
// is picked and offered at once, the exported query dialog takes the window's defaults, and the
// desktop's 通讯录 button opens the window.
#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovglossaryedit.h"
#include "client/desktop/desktop.h"
#include "client/grid/dbimport.h"
#include "client/grid/ovimpexp.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "client/sm/sm_partaker_mtn_frm.h"
#include "client/reports/report_preview.h"
#include "client/reports/rept_format.h"
#include "tests/client/windows/window_fixture.h"
#include "tests/client/sm/value_window_controls.h"

using orvex::Variant;

namespace {

class PartakerWindow : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        zhang_ = addServerOperator("zhang", "张三", "pw1");
        li_ = addServerOperator("li", "李四", "pw2");
    }

    TMaintenanceWindow* openAs(const std::string& code, const std::string& password) {
        signIn(code, password);
        return open("Tfrm_sm_partaker_mtn");
    }
    // Adds the contacts through the window's own dialog, each with the name and the telephone.
    void addContacts(const std::vector<std::pair<std::string, std::string>>& contacts) {
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("增加"));
            for (const auto& [name, tel] : contacts) {
                dialog->Edit("name")->setValue(Variant(name));
                dialog->Edit("tel")->setValue(Variant(tel));
                dialog->OkButton()->click();
            }
            dialog->CancelButton()->click();
        });
        button("btn_insert")->click();
    }
    std::vector<std::string> gridNames() const {
        std::vector<std::string> names;
        for (int row = 0; row < dataRows(); ++row) names.push_back(gridValue(row, "name").toText());
        return names;
    }
    // The stored contacts as "name:creator", sorted.
    std::vector<std::string> stored() {
        const auto all = rows("select name, creator from sm_partaker order by name");
        std::vector<std::string> result;
        for (std::size_t row = 0; row < all->recordCount(); ++row)
            result.push_back(all->cell(row, 0).toText() + ":" + all->cell(row, 1).toText());
        std::sort(result.begin(), result.end());
        return result;
    }
    // Prints the item to PDF from its preview and returns what the pages say.
    std::string printToPdf(int item, const std::string& file) {
        window()->btn_print_OnDropDown(item);
        TfrPreviewForm* preview = window()->Report()->LastPreview();
        if (!preview) {
            ADD_FAILURE() << "no preview for item " << item;
            return {};
        }
        const auto pdf = folder() / file;
        recorder->answerText(pdf.string());
        EXPECT_TRUE(preview->ExportPdf());
        delete preview;
        // pdftotext spaces the characters of a line as it sees fit: the text without blanks.
        std::string text = pdfText(pdf);
        std::erase(text, ' ');
        return text;
    }
    void query(const std::vector<std::pair<std::string, std::string>>& conditions) {
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            for (auto& edit : dialog->Edits())
                for (const auto& [column, value] : conditions)
                    if (edit.declaration().column == column) edit.setValue(Variant(value));
            dialog->OkButton()->click();
        });
        button("btn_query")->click();
    }

    // The texts joined by commas, as the database's own client prints them.
    std::string joined(const std::string& text, const std::string& rows) const {
        const bool sqlite = orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
        return toolAnswer("select " + std::string(sqlite ? "group_concat" : "string_agg") + "(" + text + ", ',') from (" +
                          rows + ") listed");
    }
    // The rows of a workbook openpyxl reads, each row's cells joined by "|".
    static QStringList workbookRows(const std::filesystem::path& workbook) {
        QProcess reader;
        reader.start(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                     {QStringLiteral("-c"),
                      QStringLiteral("import openpyxl, sys\n"
                                     "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                                     "    print('|'.join('' if v is None else str(v) for v in row))"),
                      QString::fromStdString(workbook.string())});
        if (!reader.waitForFinished(30000)) return {};
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    std::int32_t zhang_ = 0, li_ = 0;
};

TEST_P(PartakerWindow, EachOperatorSeesAndQueriesOnlyHisOwnContacts) {
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    addContacts({{"王老师", "010-1"}, {"赵经理", "010-2"}});
    ASSERT_NE(openAs("li", "pw2"), nullptr);
    EXPECT_EQ(dataRows(), 0) << "another operator's contacts are not shown";
    addContacts({{"王老师", "021-9"}});
    EXPECT_EQ(gridNames(), std::vector<std::string>{"王老师"});
    const std::string z = std::to_string(zhang_), l = std::to_string(li_);
    EXPECT_EQ(stored(), (std::vector<std::string>{"王老师:" + z, "王老师:" + l, "赵经理:" + z}))
        << "the same name kept apart by its keeper";

    // A query without conditions, and one that another operator's contact would match.
    query({});
    EXPECT_EQ(gridNames(), std::vector<std::string>{"王老师"});
    query({{"tel", "010"}});
    EXPECT_EQ(dataRows(), 0);
    query({{"tel", "021"}});
    EXPECT_EQ(gridNames(), std::vector<std::string>{"王老师"});

    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"王老师", "赵经理"}));
    // Even the super user, whom the server shows every entry, keeps his own address book here.
    ASSERT_NE(openAs("admin", kAdminPassword), nullptr);
    EXPECT_EQ(dataRows(), 0);
}

TEST_P(PartakerWindow, AnImportedWorkbookIsStoredWithTheImporterAsCreatorAndAgainUpdatesTheSameContactsAndTheGridExportsThem) {
    ASSERT_NE(openAs("li", "pw2"), nullptr);
    TOvImpExp* importer = window()->findChild<TOvImpExp*>(QStringLiteral("LoadExcel"));
    ASSERT_NE(importer, nullptr);
    for (const char* suffix : {"", "-8"}) {
        SCOPED_TRACE(std::string("telephone suffix \"") + suffix + "\"");
        const auto workbook = folder() / (std::string("contacts") + suffix + ".xlsx");
        ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                    {QStringLiteral(ORVEX_MAKE_CONTACTS_WORKBOOK), QString::fromStdString(workbook.string()),
                                     QString::fromUtf8(suffix)}),
                  0);
        recorder->clear();
        whenModal<TfrmImport>([&](TfrmImport* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("通讯录导入"));
            recorder->answerText(workbook.string());
            form->OpenImportFile();
            EXPECT_EQ(form->grdimport()->_RowCount(), 2);
            form->btn_insertClick();
            form->btn_exitClick();
        });
        window()->btn_Excel_OnDropDown(0);
        const auto texts = shownTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "将列表中的数据导入到数据库中吗?"), texts.end());
        EXPECT_EQ(texts.back(), "数据导入完毕");
        const std::string l = std::to_string(li_);
        EXPECT_EQ(stored(), (std::vector<std::string>{"孙八:" + l, "钱七:" + l}));
        const auto qian = rows("select * from sm_partaker where name = '钱七'");
        EXPECT_EQ(qian->value("tel").toText(), std::string("010-1111") + suffix);
        EXPECT_EQ(qian->value("birthday").toText(), "1970-03-04");
        EXPECT_EQ(qian->value("fancy").toText(), "围棋");
        EXPECT_EQ(rows("select birthday from sm_partaker where name = '孙八'")->value("birthday").toText(), "1985-11-20");
        EXPECT_EQ(gridNames(), (std::vector<std::string>{"钱七", "孙八"})) << "the grid read again";
        // Columns the workbook does not carry take the server's values: a display order of its own.
        const auto order = rows("select orderno from sm_partaker where name in ('钱七', '孙八') order by orderno");
        ASSERT_EQ(order->recordCount(), 2u);
        EXPECT_FALSE(order->cell(0, 0).isNull());
        EXPECT_LT(order->cell(0, 0).toInt32(), order->cell(1, 0).toInt32());
    }
    // Exported again, the grid's columns and rows as openpyxl reads them.
    const auto exported = folder() / "exported.xlsx";
    recorder->answerText(exported.string());
    window()->btn_Excel_OnDropDown(1);
    QProcess reader;
    reader.start(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl, sys\n"
                                 "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                                 "    print('|'.join('' if v is None else str(v) for v in row))"),
                  QString::fromStdString(exported.string())});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << QString::fromUtf8(reader.readAllStandardError()).toStdString();
    EXPECT_EQ(lines[0].toStdString(),
              "名称|查询码|称谓|关系类型|关系程度|电话|手机|电子邮件|工作单位|职务|管辖范围|性格|爱好|生日|家庭地址|商业机会");
    EXPECT_EQ(lines[1].toStdString(),
              "钱七|qq|先生|客户|密切|010-1111-8|13800000001|qian@example.cn|北方机械厂|厂长|华北|稳重|围棋|1970-03-04|北京市东城区|设备更新");
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("孙八|sb|女士|同事|"))) << lines[2].toStdString();

    // The workbook rows were the importer's alone.
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    EXPECT_EQ(dataRows(), 0);
}

// 称谓 is a closed list: a workbook (made by openpyxl) whose second contact's 称谓 is outside it is
// refused at 导入 naming the row, the column and the value, and nothing is stored or added to the
// list; corrected in the import list, the same rows are stored and the list is still its own.
TEST_P(PartakerWindow, AnImportRefusesAValueOutsideAClosedListAndNeverAddsToTheList) {
    run("insert into sm_datadic(name, canNew) values('称谓', '')");
    for (const char* value : {"先生", "女士"})
        run(std::string("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', '") + value + "')");
    ASSERT_NE(openAs("li", "pw2"), nullptr);
    const auto workbook = folder() / "contacts-outside.xlsx";
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral(ORVEX_MAKE_CONTACTS_WORKBOOK), QString::fromStdString(workbook.string()),
                                 QString(), QStringLiteral("博士")}),
              0);
    // The texts joined by commas, as the database's own client prints them.
    const bool sqlite = orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
    const auto joined = [&](const std::string& text, const std::string& rows) {
        return toolAnswer("select " + std::string(sqlite ? "group_concat" : "string_agg") + "(" + text + ", ',') from (" +
                          rows + ") listed");
    };
    const auto listValues = [&] {
        return joined("name", "select name from sm_datadic_desc where datadictype = '称谓' order by rid");
    };
    const std::string before = listValues();
    ASSERT_EQ(before, "先生,女士");
    recorder->clear();
    whenModal<TfrmImport>([&](TfrmImport* form) {
        recorder->answerText(workbook.string());
        form->OpenImportFile();
        ASSERT_EQ(form->grdimport()->_RowCount(), 2);
        form->btn_insertClick();
        EXPECT_EQ(shownTexts().back(),
                  "列表第2行“称谓”列的值“博士”不是该列可选的值, 没有导入任何数据. 请改为列表中可选的值后再导入.");
        EXPECT_EQ(toolAnswer("select count(*) from sm_partaker"), "0") << "no row stored, the first neither";
        EXPECT_EQ(listValues(), before);
        // The operator corrects the cell in the import list; then the rows go in.
        TOVDBGrids* rows = form->grdimport();
        rows->LastRecord();
        rows->SetFieldValue(QStringLiteral("sm_partaker_symbol"), Variant("女士"));
        rows->PostRecord();
        form->btn_insertClick();
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    EXPECT_EQ(shownTexts().back(), "数据导入完毕");
    EXPECT_EQ(joined("name || ':' || symbol", "select name, symbol from sm_partaker order by rid"), "钱七:先生,孙八:女士");
    EXPECT_EQ(listValues(), before) << "the list is the one the organisation closed";
}

// Rows once stored leave the import list: the next file's 导入 sends its own rows only, so a change
// another desk made meanwhile to a row of the first file stays.
TEST_P(PartakerWindow, RowsOnceImportedLeaveTheImportListAndAreNotSentAgainWithTheNextFile) {
    ASSERT_NE(openAs("li", "pw2"), nullptr);
    const auto first = folder() / "contacts.xlsx";
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral(ORVEX_MAKE_CONTACTS_WORKBOOK), QString::fromStdString(first.string()),
                                 QString()}),
              0);
    const auto second = folder() / "one-more.xlsx";
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import openpyxl, sys\nwb = openpyxl.Workbook()\n"
                                                "wb.active.append(['名称', '电话'])\nwb.active.append(['赵九', '010-9999'])\n"
                                                "wb.save(sys.argv[1])"),
                                 QString::fromStdString(second.string())}),
              0);
    whenModal<TfrmImport>([&](TfrmImport* form) {
        recorder->answerText(first.string());
        form->OpenImportFile();
        ASSERT_EQ(form->grdimport()->_RowCount(), 2);
        form->btn_insertClick();
        EXPECT_EQ(form->grdimport()->_RowCount(), 0) << "the stored rows left the list";
        run("update sm_partaker set email = 'qian@another.desk' where name = '钱七'");
        recorder->answerText(second.string());
        form->OpenImportFile();
        EXPECT_EQ(form->grdimport()->_RowCount(), 1) << "the list holds the next file's row alone";
        form->btn_insertClick();
        EXPECT_EQ(form->grdimport()->_RowCount(), 0);
        form->btn_exitClick();
    });
    window()->btn_Excel_OnDropDown(0);
    EXPECT_EQ(shownTexts().back(), "数据导入完毕");
    EXPECT_EQ(joined("name || ':' || tel || ':' || email", "select name, tel, email from sm_partaker order by rid"),
              "钱七:010-1111:qian@another.desk,孙八:021-2222:sun@example.cn,赵九:010-9999:");
}

// 上移 and 下移 among rows the grid shows tied (with each other or, after the exchange, with a third
// row) and among untied ones: the move stores the sequence the grid then shows, the rows shown
// tied numbered as shown, so the database (read by sqlite3 or psql) lists them so, and a window
// opened again shows them so.
TEST_P(PartakerWindow, AMoveAmongEqualDisplayOrdersStoresTheSequenceTheGridShows) {
    const struct {
        const char* what;
        std::vector<int> orders;  // of 周一, 吴二, 郑三
        int row;
        bool up;
    } moves[] = {
        {"5,5,5: the second up", {5, 5, 5}, 1, true},
        {"5,5,5: the first down", {5, 5, 5}, 0, false},
        {"5,5,5: the last up", {5, 5, 5}, 2, true},
        {"1,1,3: the untied third up", {1, 1, 3}, 2, true},
        {"1,1,3: the first down", {1, 1, 3}, 0, false},
        {"1,2,2: the last up", {1, 2, 2}, 2, true},
        {"1,2,2: the first down, into a tie with the last", {1, 2, 2}, 0, false},
        {"1,2,3: the last up, an exchange", {1, 2, 3}, 2, true},
    };
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    addContacts({{"周一", "010-1001"}, {"吴二", "010-1002"}, {"郑三", "010-1003"}});
    const char* names[] = {"周一", "吴二", "郑三"};
    const std::string storedSequence = "select name from sm_partaker order by orderno";
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        for (int i = 0; i < 3; ++i)
            run("update sm_partaker set orderno = " + std::to_string(move.orders[static_cast<std::size_t>(i)]) +
                " where name = '" + names[i] + "'");
        ASSERT_NE(openAs("zhang", "pw1"), nullptr);
        std::vector<std::string> expected = gridNames();
        const std::size_t row = static_cast<std::size_t>(move.row);
        std::swap(expected[row], expected[move.up ? row - 1 : row + 1]);
        recorder->clear();
        clickRow(move.row);
        QTest::mouseClick(button(move.up ? "btn_up" : "btn_down"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "no refusal";
        EXPECT_EQ(gridNames(), expected) << "the grid shows the move";
        EXPECT_EQ(gridValue(move.up ? move.row - 1 : move.row + 1, "name").toText(),
                  expected[move.up ? row - 1 : row + 1])
            << "the moved row stays current";
        EXPECT_EQ(joined("name", storedSequence), expected[0] + "," + expected[1] + "," + expected[2]);
        EXPECT_EQ(toolAnswer("select count(distinct orderno) from sm_partaker"), "3") << "no tie is left";
        ASSERT_NE(openAs("zhang", "pw1"), nullptr);
        EXPECT_EQ(gridNames(), expected) << "read again";
    }
}

// An operator's own contacts are moved among themselves, whatever order numbers other operators'
// contacts, which he never sees, share with them; theirs stay as they were.
TEST_P(PartakerWindow, AnOperatorsMoveIsJudgedAmongHisOwnContactsAlone) {
    run("insert into sm_partaker(orderno,name,creator) values(10,'周一',:H_c),(11,'吴二',:H_c)",
        {{"H_c", Variant(zhang_)}});
    const Variant admin = rows("select rid from sm_opr where code = 'admin'")->value("rid");
    run("insert into sm_partaker(orderno,name,creator) values(11,'管理员的联系人',:H_a),(10,'李四的联系人',:H_l)",
        {{"H_a", admin}, {"H_l", Variant(li_)}});
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    ASSERT_EQ(gridNames(), (std::vector<std::string>{"周一", "吴二"}));
    recorder->clear();
    clickRow(1);
    QTest::mouseClick(button("btn_up"), Qt::LeftButton);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"吴二", "周一"}));
    EXPECT_EQ(joined("name || '=' || orderno", "select name, orderno from sm_partaker order by rid"),
              "周一=11,吴二=10,管理员的联系人=11,李四的联系人=10");
    QTest::mouseClick(button("btn_down"), Qt::LeftButton);
    EXPECT_EQ(joined("name || '=' || orderno", "select name, orderno from sm_partaker order by rid"),
              "周一=10,吴二=11,管理员的联系人=11,李四的联系人=10");
}

TEST_P(PartakerWindow, TheListPrintsEveryRowAndTheCardsOnlyTheSelectedRows) {
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    addContacts({{"周一", "010-1001"}, {"吴二", "010-1002"}, {"郑三", "010-1003"}});
    ASSERT_EQ(dataRows(), 3);
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    ASSERT_EQ(grid()->SelectedCount(), 2);

    const std::string list = printToPdf(0, "list.pdf");
    for (const char* expected : {"通讯录一览表", "澄岳信息技术有限公司", "张三", "周一", "吴二", "郑三", "010-1002", "合计3人"})
        EXPECT_NE(list.find(expected), std::string::npos) << expected << " in\n" << list;

    const std::string cards = printToPdf(1, "cards.pdf");
    for (const char* expected : {"通讯录档案卡", "周一", "郑三", "010-1003", "共2张"})
        EXPECT_NE(cards.find(expected), std::string::npos) << expected << " in\n" << cards;
    for (const char* absent : {"吴二", "010-1002"})
        EXPECT_EQ(cards.find(absent), std::string::npos) << absent << " is not selected:\n" << cards;
}

// The list's template stored without its data band (as a designer could save it before), or without
// its band and its data section too, would print one title page for all the contacts: printing
// refuses it and says what it lacks.
TEST_P(PartakerWindow, AListTemplateWithoutItsDataBandIsRefusedWhenPrinted) {
    const auto file = serverFolder() / "Console" / "RunTimeData" / "Report" / "通讯录一览表.rept";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const ReptContent shipped = readRept(std::string(std::istreambuf_iterator<char>(in), {}));
    in.close();

    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    addContacts({{"周一", "010-1001"}, {"吴二", "010-1002"}});
    ASSERT_EQ(dataRows(), 2);
    struct Case {
        bool withoutSection;
        const char* told;
    };
    for (const Case& c : {Case{false, "无法打印：报表缺少主项数据带，数据集 \"MastSec\" 的记录无处输出。"},
                          Case{true, "无法打印：报表模板没有数据集 \"MastSec\"，列表的记录无处输出。"}}) {
        SCOPED_TRACE(c.told);
        ReptContent content = shipped;
        auto& bands = content.document.Pages.at(0).Bands;
        ASSERT_EQ(std::erase_if(bands, [](const TOvSecView& band) { return band.Type == stMasterData; }), 1u);
        if (c.withoutSection) { ASSERT_EQ(content.sectionNames.removeAll(QStringLiteral("MastSec")), 1); }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << writeRept(content.document, content.sectionNames, {});
        recorder->clear();
        window()->btn_print_OnDropDown(0);
        EXPECT_EQ(window()->Report()->LastPreview(), nullptr);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{c.told});
    }
}

TEST_P(PartakerWindow, ADictionaryEditSuggestsItsMostUsedValueOnEntryInTheAddDialogOnly) {
    // 先生 is the most used value of 称谓: it comes first and is suggested, selected, when the
    // empty edit is entered; typed keys replace it, and what is typed is all that is stored.
    for (const auto& [name, uses] : {std::pair{"女士", 2}, std::pair{"先生", 9}})
        run("insert into sm_datadic_desc(orderno, datadictype, name) values(" + std::to_string(uses) + ", '称谓', '" +
            name + "')");
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        auto* symbol = dialog->findChild<TOvMemoryEdit*>(QStringLiteral("prp_symbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->count(), 2);
        EXPECT_EQ(symbol->itemText(0), QStringLiteral("先生"));
        EXPECT_TRUE(dialog->Edit("symbol")->value().isEmpty());
        type(dialog->Edit("name")->control(), QStringLiteral("钱七"));
        QTest::keyClick(dialog->Edit("name")->control(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(symbol->hasFocus());
        EXPECT_EQ(symbol->currentText(), QStringLiteral("先生"));
        EXPECT_EQ(symbol->lineEdit()->selectedText(), QStringLiteral("先生"));
        EXPECT_TRUE(dialog->Edit("symbol")->value().isEmpty()) << "a suggestion is no value";
        type(symbol, QStringLiteral("女士"));
        EXPECT_EQ(dialog->Edit("symbol")->value().toText(), "女士");
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    button("btn_insert")->click();
    EXPECT_EQ(rows("select symbol from sm_partaker where name = '钱七'")->value("symbol").toText(), "女士");

    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        auto* symbol = dialog->findChild<TOvMemoryEdit*>(QStringLiteral("prp_symbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->count(), 2) << "the query dialog offers the list too";
        symbol->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(dialog->Edits().at(1).value().isEmpty()) << "and stays empty";
        dialog->CancelButton()->click();
    });
    button("btn_query")->click();
}

TEST_P(PartakerWindow, AGlossaryEditsNewWordIsPickedAndOfferedAtOnce) {
    run("insert into sm_glossary_desc(orderno, glossarytype, name, selected) values(1, '爱好', '旅游', '')");
    ASSERT_NE(openAs("zhang", "pw1"), nullptr);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        auto* fancy = dialog->findChild<TOvGlossaryEdit*>(QStringLiteral("gls_fancy"));
        ASSERT_NE(fancy, nullptr);
        EXPECT_EQ(fancy->Words(), QStringList{QStringLiteral("旅游")});
        EXPECT_TRUE(fancy->_NewButtonVisible());
        dialog->Edit("name")->setValue(Variant(std::string("冯九")));
        // The new-word button opens the glossary window on 爱好, where a word is added.
        whenModal<Tfrm_sm_glossary_desc_mtn>([](Tfrm_sm_glossary_desc_mtn* glossary) {
            EXPECT_EQ(glossary->edt_glossarytype->text(), QStringLiteral("爱好"));
            glossary->SelectRow(glossary->Rows()->rowCount() - 1);
            nameEdit(*glossary)->SetValue(Variant(std::string("钓鱼")));
            valueButton(*glossary, "btn_insert")->click();
            valueButton(*glossary, "btn_exit")->click();
        });
        QTest::mouseClick(fancy->ButtonControl(1), Qt::LeftButton);
        EXPECT_EQ(fancy->Words(), (QStringList{QStringLiteral("旅游"), QStringLiteral("钓鱼")}));
        EXPECT_EQ(dialog->Edit("fancy")->value().toText(), "钓鱼");

        // Closed without a new word, the edit keeps its words.
        whenModal<Tfrm_sm_glossary_desc_mtn>(
            [](Tfrm_sm_glossary_desc_mtn* glossary) { valueButton(*glossary, "btn_exit")->click(); });
        QTest::mouseClick(fancy->ButtonControl(1), Qt::LeftButton);
        EXPECT_EQ(dialog->Edit("fancy")->value().toText(), "钓鱼");
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    button("btn_insert")->click();
    EXPECT_EQ(rows("select fancy from sm_partaker where name = '冯九'")->value("fancy").toText(), "钓鱼");

    // The query dialog offers the words without the button.
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        auto* fancy = dialog->findChild<TOvGlossaryEdit*>(QStringLiteral("gls_fancy"));
        ASSERT_NE(fancy, nullptr);
        EXPECT_EQ(fancy->Words().size(), 2);
        EXPECT_FALSE(fancy->_NewButtonVisible());
        dialog->CancelButton()->click();
    });
    button("btn_query")->click();
}

TEST_P(PartakerWindow, TheQueryDialogIsExportedByNameAndKeepsTheWindowsDefaults) {
    using Query = int (*)(const Variant&, const Variant&, const Variant&, Variant&);
    using Version = void (*)(std::string&);
    auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "sm_partaker_gbf"));
    auto version = reinterpret_cast<Version>(dlsym(RTLD_DEFAULT, "sm_partaker_gbf_getversion"));
    ASSERT_NE(query, nullptr);
    ASSERT_NE(version, nullptr);
    std::string text;
    version(text);
    EXPECT_EQ(text, "V1.0.0");

    TOvParameters defaults;
    defaults.SetParam("relatype", Variant(std::string("同事")));
    struct Row {
        const char* what;
        const char* code;
        bool ok;
        int result;
        std::vector<std::string> keys;  // empty: Params unchanged
    };
    for (const Row& row : {Row{"nothing typed", "", true, 1, {"relatype"}},
                           Row{"a query code", "ab", true, 1, {"code", "relatype"}},
                           Row{"cancelled", "ab", false, 2, {}}}) {
        SCOPED_TRACE(row.what);
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("查通讯录"));
            EXPECT_EQ(dialog->objectName(), QStringLiteral("frm_sm_partaker_gbf"));
            ASSERT_EQ(dialog->Edits().size(), 15u);
            EXPECT_EQ(dialog->Edits().front().declaration().column, "code") << "every column but the name";
            DeclaredEdit& relatype = dialog->Edits().at(2);
            EXPECT_EQ(relatype.value().toText(), "同事");
            EXPECT_FALSE(relatype.enabled());
            if (*row.code) dialog->Edits().front().setValue(Variant(std::string(row.code)));
            (row.ok ? dialog->OkButton() : dialog->CancelButton())->click();
        });
        Variant params(std::string("unchanged"));
        EXPECT_EQ(query(global(), Variant(std::string("查通讯录")), defaults.GetData(), params), row.result);
        if (row.keys.empty()) {
            EXPECT_EQ(params.toText(), "unchanged");
            continue;
        }
        TOvParameters bag;
        bag.SetData(params);
        std::vector<std::string> keys;
        for (int i = 0; i < bag.ParamCount(); ++i) keys.push_back(bag.GetParamName(i));
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(bag.GetParam("relatype").toText(), "同事");
    }

    // The window hands its call parameters over as the defaults: a fixed column stays fixed in
    // every query.
    signIn("zhang", "pw1");
    TOvParameters call;
    call.SetParam("relatype", Variant(std::string("同事")));
    ASSERT_NE(open("Tfrm_sm_partaker_mtn", call.GetData()), nullptr);
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请输入组合查询字段"));
        EXPECT_FALSE(dialog->Edits().at(2).enabled());
        dialog->OkButton()->click();
    });
    button("btn_query")->click();
    EXPECT_NE(grid()->_SQLStr().indexOf(QStringLiteral("同事")), -1) << grid()->_SQLStr().toStdString();
}

TEST_P(PartakerWindow, TheDesktopsAddressBookButtonOpensTheWindowOnTheOperatorsContacts) {
    for (const auto& [name, creator] : {std::pair{"卫十", zhang_}, std::pair{"蒋十一", li_}})
        run("insert into sm_partaker(orderno, name, birthday, creator) values(1, '" + std::string(name) + "', '', " +
            std::to_string(creator) + ")");
    signIn("zhang", "pw1");
    Tfrm_DeskTop desktop(*session);
    desktop.show();
    desktop.InitAfterLogin();
    auto* item = desktop.findChild<QToolButton*>(QStringLiteral("sb_partaker"));
    ASSERT_NE(item, nullptr);
    item->click();
    QApplication::processEvents();
    EXPECT_TRUE(shown().empty()) << shown().front().text;
    auto* book = desktop.findChild<Tfrm_sm_partaker_mtn*>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->windowTitle(), QStringLiteral("通讯录"));
    ASSERT_EQ(book->Grid()->_RowCount(), 1);
    Variant name;
    book->Grid()->FirstRecord();
    book->Grid()->GetFieldValue(QStringLiteral("sm_partaker_name"), name);
    EXPECT_EQ(name.toText(), "卫十");
}

INSTANTIATE_TEST_SUITE_P(Backends, PartakerWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace
