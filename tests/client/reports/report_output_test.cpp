// The sample template (compiled from its source at build time) prepared over a record set, shown
// in the preview window, exported to PDF and printed into a file; the PDF's text is read back with
// pdftotext.
#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "platform/ui_service.h"
#include "tests/client/reports/report_fixture.h"

using namespace report_test;

namespace {

class ReportOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = orvex::ui::installUiService(ui_);
        QFile file(QStringLiteral(ORVEX_REPORT_TEMPLATE_DIR "/sample.rept"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        orvex::MemoryStream stream;
        stream.write(bytes.data(), static_cast<std::size_t>(bytes.size()));
        report.LoadFromMemoryStream(stream);
        report.Title = QStringLiteral("人员一览表");
        report.OperatorName = QStringLiteral("张三");
        report.Company = QStringLiteral("奥维克斯公司");
        report.Sections().FindSection("MastSec")->SetRecordset(people(60));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { orvex::ui::installUiService(previous_); }

    static QString pdfText(const QString& file) {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) return QStringLiteral("pdftotext failed");
        // pdftotext drops the spaces next to Chinese glyphs; compare without any.
        return QString::fromUtf8(process.readAllStandardOutput()).remove(' ');
    }

    std::shared_ptr<orvex::ui::RecordingUiService> ui_ = std::make_shared<orvex::ui::RecordingUiService>();
    std::shared_ptr<orvex::ui::UiService> previous_;
    TOvReport report;
    QTemporaryDir dir;
};

TEST_F(ReportOutputTest, TheSampleTemplatePreparesTwoPagesWithSumsAndPageNumbers) {
    PreparedReport prepared;
    ASSERT_TRUE(report.PrepareReport(prepared));
    ASSERT_EQ(prepared.pages.size(), 2u);
    EXPECT_EQ(textsOf(prepared, "PageMemo"), QStringList({"第 1 页 / 共 2 页", "第 2 页 / 共 2 页"}));
    EXPECT_EQ(textsOf(prepared, "FAmount"), QStringList({"1,830.00"}));
    EXPECT_EQ(textsOf(prepared, "FCaption"), QStringList({"合计（60 人）"}));
    EXPECT_EQ(textsOf(prepared, "CompanyMemo").first(), "单位：奥维克斯公司");
}

TEST_F(ReportOutputTest, ThePreviewIsCaptionedWithTheTitleAndExportsAPdfWhoseTextHoldsCaptionsAndSums) {
    TfrPreviewForm* form = report.ShowReport();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "预览 - 人员一览表");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->previewWidget()->pageCount(), 2);
    const QString pdf = dir.filePath("sample.pdf");
    ui_->answerText(pdf.toStdString());
    ASSERT_TRUE(form->ExportPdf());
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].request, orvex::ui::RecordingUiService::Request::SaveFile);
    EXPECT_EQ(ui_->shown()[0].filter, "PDF文件(*.pdf)|*.pdf");
    const QString text = pdfText(pdf);
    for (const char* expected : {"人员一览表", "单位：奥维克斯公司", "姓名", "部门", "金额", "人员1", "人员60", "1,830.00",
                                 "合计（60 人）", "制表：张三", "第 1 页 / 共 2 页", "第 2 页 / 共 2 页", "60.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected).remove(' '))) << expected << "\n" << text.toStdString();
    form->close();
}

TEST_F(ReportOutputTest, PrintingGoesThroughThePrintDialogAndACancelPrintsNothing) {
    TfrPreviewForm* form = report.ShowReport();
    ASSERT_NE(form, nullptr);
    ui_->answerCancel();
    EXPECT_FALSE(form->Print());
    const QString printed = dir.filePath("printed.pdf");
    ui_->answerText(printed.toStdString());
    ASSERT_TRUE(form->Print());
    EXPECT_EQ(ui_->shown().back().request, orvex::ui::RecordingUiService::Request::Print);
    EXPECT_EQ(ui_->shown().back().caption, "预览 - 人员一览表");
    EXPECT_TRUE(pdfText(printed).contains(QStringLiteral("第2页/共2页")));
    form->close();
}

TEST_F(ReportOutputTest, ThePreviewCaptionWithoutTitleAndAFailedExportIsShown) {
    report.Title.clear();
    TfrPreviewForm* form = report.ShowReport();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "预览");
    ui_->answerText(dir.filePath("no/such/folder/x.pdf").toStdString());
    EXPECT_FALSE(form->ExportPdf());
    EXPECT_EQ(ui_->shown().back().caption, "错误");
    form->close();
    TOvReport untitled;
    EXPECT_EQ(untitled.Title, "Untitled");
}

TEST_F(ReportOutputTest, WithMdiPreviewThePreviewIsAChildOfTheReportsMdiArea) {
    QMdiArea area;
    auto* host = new QWidget;
    QMdiSubWindow* window = area.addSubWindow(host);
    auto* report2 = new TOvReport(host);
    report2->MDIPreview = true;
    orvex::MemoryStream& stream = report.SaveToMemoryStream();
    report2->LoadFromMemoryStream(stream);
    report2->Sections().FindSection("MastSec")->SetRecordset(people(3));
    area.show();
    TfrPreviewForm* form = report2->ShowReport();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(area.subWindowList()[1]->widget(), form);
    EXPECT_FALSE(area.subWindowList()[1]->isMaximized());
    EXPECT_EQ(area.subWindowList()[1]->windowTitle(), "预览 - Untitled");
    EXPECT_NE(window, nullptr);
}

TEST_F(ReportOutputTest, TheReportGridFillsSelectedCellsWithSelectedColourWithoutFocus) {
    report.BuildGridColumns();
    report.RefreshGrid();
    report.setSelectedColor(0x0000FF);  // red
    report.resize(600, 300);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    report.selectRow(1);
    report.clearFocus();
    const QRect cell = report.visualRect(report.gridModel()->index(1, 1));
    const QImage picture = report.viewport()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(cell.right() - 3, cell.top() + 3), QColor(255, 0, 0));
}

}  // namespace
