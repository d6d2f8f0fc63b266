// The import window and component driven on the offscreen screen: opening a file through the
// scripted file dialog, importing with a handler that succeeds and one that fails half-way, exit.
#include <stdexcept>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "client/grid/grid_import.h"
#include "client/grid/ovimpexp.h"
#include "grid_files_fixture.h"

using namespace grid_files_test;

namespace {

QToolButton* button(TfrmImport& form, const char* name) { return form.findChild<QToolButton*>(QString::fromLatin1(name)); }

// The component as a window sets it up for an import of the source grid's rows.
void prepare(TOvImpExp& component, const TDBGridEh& source) {
    component.CreateImportForm();
    component.SetColumns(source.Columns());
    component.SetFieldDefs(source.FieldDefs());
    component.ResetImportGrid();
    component.SetTitle(QStringLiteral("通讯录导入"));
}

// The window's handler: each record sent, reported and deleted; `failAt` throws before sending that one.
TNotifyEvent sender(TOvImpExp& component, std::vector<int>& sent, int failAt = 0) {
    return [&component, &sent, failAt](QObject*) {
        TDBGridEh* rows = component.GetImportDataSet();
        const int total = rows->_RowCount();
        int done = 0;
        rows->FirstRecord();
        while (rows->_RowCount() > 0) {
            orvex::Variant code;
            rows->GetFieldValue(QStringLiteral("code"), code);
            if (++done == failAt) throw std::runtime_error("服务器拒绝了第2条");
            sent.push_back(code.toInt32());
            component.ShowProgress(total, done);
            rows->DeleteRecord(1);
        }
    };
}

}  // namespace

TEST_F(Files, ImportWindowOpensImportsAndExits) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("通讯录导入"));
    EXPECT_EQ(form.size(), QSize(674, 408));
    std::vector<int> sent;
    component.OnImport = sender(component, sent);
    int result = -1;
    QTimer::singleShot(0, &form, [&] {
        // Cancelling the dialog changes nothing.
        ui->answerCancel();
        button(form, "btnOpen")->click();
        EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 0);
        EXPECT_TRUE(button(form, "btn_insert")->isEnabled());

        ui->answerText(workbook("people.xlsx").toStdString());
        button(form, "btnOpen")->click();
        const auto shown = ui->shown();
        EXPECT_EQ(shown.back().caption, "通讯录导入") << "the window's title titles the open dialog";
        EXPECT_EQ(shown.back().filter, "Execl文件(*.xlsx;*.xls)|*.xlsx;*.xls|文本文件(*.txt;*.csv)|*.txt;*.csv");
        EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 3);
        EXPECT_EQ(component.GetImportDataSet()->_row(), 1);
        EXPECT_TRUE(button(form, "btnOpen")->isEnabled());
        EXPECT_EQ(form.statusText(), QString()) << "the status panel is emptied";
        EXPECT_EQ(form.findChild<QProgressBar*>(), nullptr) << "the bar is freed";

        button(form, "btn_insert")->click();
        EXPECT_EQ(sent, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(form.statusText(), QStringLiteral("完成."));
        EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 0);

        button(form, "btn_exit")->click();
    });
    result = component.ShowImportForm();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, ImportWindowShowsTheHandlersFailureInsteadOfDone) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    std::vector<int> sent;
    component.OnImport = sender(component, sent, 2);
    form.show();
    ui->answerText(workbook("people.xlsx").toStdString());
    button(form, "btnOpen")->click();
    button(form, "btn_insert")->click();
    EXPECT_EQ(sent, (std::vector<int>{1}));
    EXPECT_EQ(form.statusText(), QStringLiteral("服务器拒绝了第2条"));
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 2) << "the rows not sent stay";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"服务器拒绝了第2条"}));
    EXPECT_TRUE(button(form, "btn_insert")->isEnabled());
    button(form, "btn_exit")->click();
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 0) << "退出 empties the grid";
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Files, ImportWindowProgressTextsAndNoHandler) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    form.ShowImportProgress(10, 3);
    EXPECT_EQ(form.statusText(), QStringLiteral("正在导入数据...共10条,当前第3条."));
    form.ShowReadProgress(10, 4);
    EXPECT_EQ(form.statusText(), QStringLiteral("正在读取Excel中的数据...共10条,当前4条."));
    form.ShowStatus(QStringLiteral("x"));
    EXPECT_EQ(form.statusText(), QStringLiteral("x"));
    button(form, "btn_insert")->click();
    EXPECT_EQ(form.statusText(), QStringLiteral("完成.")) << "without a handler 导入 only says it is done";
}

TEST_F(Files, ComponentExportsTheSourceGridInTheImportGridsColumns) {
    const auto source = peopleGrid();
    TOvImpExp component;
    component.SetColumns(source->Columns());
    component.SetDataSource(source.get());
    ui->answerText(file("export.csv").toStdString());
    component.ExportGrid();
    auto grid = emptyGrid();
    ImportGridFile(2, grid.get(), file("export.csv"), {}, {}, true);
    EXPECT_EQ(grid_test::codes(*grid), (std::vector<int>{1, 2, 3, -4}));
}

TEST_F(Files, ImportWindowTellsHowManyRowsWereReadWhenACellFails) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    form.show();
    std::vector<QString> panelAtBox;
    ui->onShown([&](const orvex::ui::RecordingUiService::Shown& shown) {
        if (shown.request == orvex::ui::RecordingUiService::Request::MessageBox) panelAtBox.push_back(form.statusText());
    });
    ui->answerText(workbook("bad_cell.xlsx").toStdString());
    button(form, "btnOpen")->click();
    ui->onShown({});
    ASSERT_EQ(panelAtBox.size(), 1u);
    EXPECT_EQ(panelAtBox[0], QStringLiteral("正在读取Excel中的数据...共4条,当前2条.")) << "shown behind the error box";
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 2) << "the rows read before the failure stay";
    EXPECT_EQ(component.GetImportDataSet()->_row(), 1);
    EXPECT_TRUE(button(form, "btnOpen")->isEnabled());
    EXPECT_EQ(form.statusText(), QString());
}

TEST_F(Files, ImportWindowReadsANameWithoutExtensionAsAWorkbook) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    QString bare = workbook("people.xlsx");
    bare.chop(5);
    ui->answerText(bare.toStdString());
    button(form, "btnOpen")->click();
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 3);
}
