// The sample template (compiled from its source at build time) prepared over a record set, shown
// in the preview window, exported to PDF and printed into a file; the PDF's text is read back with
// pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"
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

// The preview is named by the title the window gave the report, or else by the report's own name;
// a report without either is the plain "预览", never the placeholder title.
TEST_F(ReportOutputTest, ThePreviewIsNamedByItsTitleOrElseByTheReportsName) {
    struct Case { const char* behaviour; bool setTitle; const char* title; const char* reportName; const char* caption; };
    const Case cases[] = {
        {"a title nobody set gives way to the report's name", false, "", "人员一览表", "预览 - 人员一览表"},
        {"a title set names the preview", true, "借阅历史", "人员一览表", "预览 - 借阅历史"},
        {"an empty title leaves the plain caption", true, "", "人员一览表", "预览"},
        {"neither title nor name leaves the plain caption", false, "", "", "预览"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvReport named;
        named.ModalPreview = false;
        named.LoadFromMemoryStream(report.SaveToMemoryStream());
        named.EditDocument().Info.Name = QString::fromUtf8(c.reportName);
        if (c.setTitle) named.Title = QString::fromUtf8(c.title);
        named.Sections().FindSection("MastSec")->SetRecordset(people(3));
        QPointer<TfrPreviewForm> form = named.ShowReport();
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        delete form.data();
    }
    EXPECT_TRUE(ui_->shown().empty());
}

// A template that cannot be read is told once and opens no preview; a report without pages opens
// none either, and a preview of no pages refuses 打印 and 导出PDF before any dialog, writing no file.
TEST_F(ReportOutputTest, ADamagedTemplateOpensNoPreviewAndNoPagesAreNeverPrinted) {
    std::string damaged = writeRept(report.Document(), {"MacSec", "MastSec"}, {});
    damaged.resize(damaged.size() / 2);
    orvex::MemoryStream stream;
    stream.write(damaged.data(), damaged.size());
    report.ModalPreview = false;
    report.LoadFromMemoryStream(stream);
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].text, "REPT文件格式不受支持或者报表已经损坏!");
    EXPECT_EQ(report.ShowReport(), nullptr);
    EXPECT_EQ(ui_->shown().size(), 1u) << "the damaged template was told twice";
    const auto previews = [] {
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TfrPreviewForm*>(widget) && widget->isVisible()) ++open;
        return open;
    };
    EXPECT_EQ(previews(), 0);

    TOvReport empty;
    empty.ModalPreview = false;
    ui_->clear();
    EXPECT_EQ(empty.ShowReport(), nullptr);
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].text, kNoPagesMessage);
    EXPECT_EQ(previews(), 0);

    const QString pdf = dir.filePath("empty.pdf");
    TfrPreviewForm form{PreparedReport{}, QStringLiteral("预览")};
    for (const char* action : {"btn_pdf", "btn_print"}) {
        SCOPED_TRACE(action);
        ui_->clear();
        ui_->answerText(pdf.toStdString());
        form.findChild<QAction*>(action)->trigger();
        ASSERT_EQ(ui_->shown().size(), 1u);
        EXPECT_EQ(ui_->shown()[0].caption, "错误");
        EXPECT_EQ(ui_->shown()[0].text, kNoPagesMessage);
        EXPECT_FALSE(QFile::exists(pdf));
    }
    PreparedReport none;
    QString error;
    EXPECT_FALSE(exportPdf(none, pdf, &error));
    EXPECT_EQ(error, QString::fromUtf8(kNoPagesMessage));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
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
    EXPECT_EQ(area.subWindowList()[1]->windowTitle(), "预览 - 人员一览表");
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

// A report of many pages: the preview paints the page it shows and none other; a page is painted
// when it is brought into view. Printing and PDF export still give every page.
TEST_F(ReportOutputTest, APreviewPaintsOnlyThePagesItShows) {
    report.Sections().FindSection("MastSec")->SetRecordset(people(3000));
    TfrPreviewForm* form = report.ShowReport();
    ASSERT_NE(form, nullptr);
    TPreviewPages* pages = form->previewWidget();
    ASSERT_GE(pages->pageCount(), 60);
    form->grab();
    EXPECT_GE(pages->pagesPainted(), 1);
    EXPECT_LE(pages->pagesPainted(), 2) << "pages out of view were painted";
    EXPECT_EQ(pages->currentPage(), 1);
    const int before = pages->pagesPainted();
    form->findChild<QAction*>("btn_last")->trigger();
    form->grab();
    EXPECT_EQ(pages->currentPage(), pages->pageCount());
    EXPECT_EQ(form->findChild<QLabel*>("lbl_page")->text(), QStringLiteral(" 第 %1 页 / 共 %1 页 ").arg(pages->pageCount()));
    EXPECT_GT(pages->pagesPainted(), before);
    EXPECT_LE(pages->pagesPainted(), before + 2);
    const QString pdf = dir.filePath("many.pdf");
    ui_->answerText(pdf.toStdString());
    ASSERT_TRUE(form->ExportPdf());
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("人员3000")));
    EXPECT_TRUE(text.contains(QStringLiteral("第%1页/共%1页").arg(pages->pageCount())));
    form->close();
}

// The pages of a preview that have their objects written, 1-based.
std::vector<int> writtenPages(const TfrPreviewForm& form) {
    std::vector<int> written;
    for (std::size_t i = 0; i < form.report().pages.size(); ++i)
        if (form.report().pages[i].written) written.push_back(static_cast<int>(i) + 1);
    return written;
}

// The pages in the preview's view, 1-based.
std::vector<int> pagesInView(const TfrPreviewForm& form) {
    std::vector<int> pages;
    const auto [from, to] = form.previewWidget()->pagesInView();
    for (int index = from; index < to; ++index) pages.push_back(index + 1);
    return pages;
}

// A preview of many pages writes the page it shows, and a page when it comes into view, letting go
// of those that leave it; printing and PDF export write every page and keep only those in view.
// The preview keeps the records it was opened on: the report given other records, then gone, a
// page shown later still shows the records of its opening.
TEST_F(ReportOutputTest, APreviewWritesThePagesItShowsFromTheRecordsItWasOpenedOn) {
    report.Sections().FindSection("MastSec")->SetRecordset(people(3000));
    PreparedReport whole;
    ASSERT_TRUE(report.PrepareReport(whole));
    auto owner = std::make_unique<TOvReport>();
    owner->ModalPreview = false;
    owner->LoadFromMemoryStream(report.SaveToMemoryStream());
    owner->Title = report.Title;
    owner->OperatorName = report.OperatorName;
    owner->Company = report.Company;
    owner->Sections().FindSection("MastSec")->SetRecordset(people(3000));
    TfrPreviewForm* form = owner->ShowReport();
    ASSERT_NE(form, nullptr);
    form->grab();
    EXPECT_EQ(writtenPages(*form), pagesInView(*form));
    EXPECT_LE(writtenPages(*form).size(), 2u);
    EXPECT_LT(form->report().heldBytes, whole.heldBytes);
    EXPECT_EQ(form->report().pages[0].byName("PageMemo").front()->text, whole.pages[0].byName("PageMemo").front()->text);

    owner->Sections().FindSection("MastSec")->SetRecordset(people(5));
    owner.reset();
    const int last = form->previewWidget()->pageCount();
    form->findChild<QAction*>("btn_last")->trigger();
    form->grab();
    const std::vector<int> inView = pagesInView(*form);
    EXPECT_EQ(writtenPages(*form), inView);
    EXPECT_EQ(inView.back(), last);
    QStringList shown, prepared;
    for (const int page : inView) {
        for (const PreparedObject& object : form->report().pages[static_cast<std::size_t>(page - 1)].objects) shown << object.text;
        for (const PreparedObject& object : whole.pages[static_cast<std::size_t>(page - 1)].objects) prepared << object.text;
    }
    EXPECT_EQ(shown, prepared);
    EXPECT_TRUE(shown.contains(QStringLiteral("人员3000")));

    const QString pdf = dir.filePath("written.pdf");
    ui_->answerText(pdf.toStdString());
    ASSERT_TRUE(form->ExportPdf());
    const QString text = pdfText(pdf);
    for (const QString& expected : {QStringLiteral("人员1"), QStringLiteral("人员1500"), QStringLiteral("人员3000"),
                                    QStringLiteral("第1页/共%1页").arg(last), QStringLiteral("第%1页/共%1页").arg(last)})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    EXPECT_EQ(writtenPages(*form), inView);
    form->close();
}

// A report whose pages take long to write and little to hold: 60 memos on each of a data band's
// `records` virtual records, each computing the upper case of 60,000 letters to show the line's
// number, and under them the line "第n行".
void loadSlowPages(TOvReport& report, int records) {
    const QString letters(60000, 'a');
    QString source = QStringLiteral("page width=2100 height=2970 margins=100,100,100,100\nband MasterData name=MD height=40 dataset=%1\n"
                                    "memo name=L top=20 width=200 height=20 text=\"第[LINE#]行\"\n").arg(records);
    for (int m = 0; m < 60; ++m)
        source += QStringLiteral("memo name=S%1 left=%2 width=12 height=20 text=\"[IIF(UPPERCASE('%3') = 'A', 'x', [LINE#])]\"\n")
                      .arg(m).arg(m * 12).arg(letters);
    const ReptSource parsed = parseReptSource(source);
    const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    report.ModalPreview = false;
    report.LoadFromMemoryStream(stream);
}

// A page that takes long to write is written in slices: the event loop runs before it is written,
// the first page's while the preview opens, another's while it shows as being written, and the
// page is painted once written.
TEST_F(ReportOutputTest, APreviewWritesALongPageWhileTheEventLoopRuns) {
    TOvReport slow;
    loadSlowPages(slow, 200);
    bool turnedWhileOpening = false;
    QTimer::singleShot(0, [&] { turnedWhileOpening = true; });
    QPointer<TfrPreviewForm> form = slow.ShowReport();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(turnedWhileOpening) << "the event loop waited for the first page";
    EXPECT_TRUE(form->report().pages.front().written);
    form->grab();
    form->findChild<QAction*>("btn_last")->trigger();
    form->grab();
    const PreparedPage& last = form->report().pages.back();
    ASSERT_FALSE(last.written) << "the page was written in one go, the event loop waiting";
    bool turned = false, writtenWhenTurned = true;
    QTimer::singleShot(0, [&] {
        turned = true;
        writtenWhenTurned = last.written;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.written; }, 120000));
    EXPECT_TRUE(turned);
    EXPECT_FALSE(writtenWhenTurned);
    EXPECT_EQ(last.byName("S59").back()->text, "200");
    EXPECT_EQ(last.byName("L").back()->text, "第200行");
    EXPECT_TRUE(ui_->shown().empty());
    form->close();
}

// A long print or export shows its progress page by page and can be cancelled with the progress
// window's button: cancelled, it leaves the file that was there, or none, and no other file; let
// run, it writes every page. Both through the preview's 导出PDF and 打印 into a file.
TEST_F(ReportOutputTest, ALongPrintOrExportShowsItsProgressAndACancelLeavesNoFile) {
    struct Case {
        const char* behaviour;
        bool (TfrPreviewForm::*output)();
        const char* doing;
        bool fileThere;
    };
    const Case cases[] = {
        {"导出PDF into a new file", &TfrPreviewForm::ExportPdf, "正在导出PDF", false},
        {"导出PDF over a file that was there", &TfrPreviewForm::ExportPdf, "正在导出PDF", true},
        {"打印 into a file", &TfrPreviewForm::Print, "正在打印", false},
    };
    TOvReport slow;
    loadSlowPages(slow, 1000);
    QPointer<TfrPreviewForm> form = slow.ShowReport();
    ASSERT_FALSE(form.isNull());
    const int pages = form->previewWidget()->pageCount();
    ASSERT_GE(pages, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        QTemporaryDir folder;
        const QString file = folder.filePath("out.pdf");
        if (c.fileThere) {
            QFile there(file);
            ASSERT_TRUE(there.open(QIODevice::WriteOnly));
            there.write("before");
        }
        // The user waits for the progress window, reads it, and cancels with its button.
        QStringList seen;
        QTimer user;
        user.setInterval(5);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* progress = form->findChild<QProgressDialog*>("dlg_progress");
            if (!progress || !progress->isVisible()) return;
            seen << progress->labelText();
            if (auto* cancel = progress->findChild<QPushButton*>()) QTest::mouseClick(cancel, Qt::LeftButton);
            user.stop();
        });
        user.start();
        ui_->clear();
        ui_->answerText(file.toStdString());
        EXPECT_FALSE((form->*c.output)());
        EXPECT_EQ(ui_->shown().size(), 1u) << "nothing is told but the file or print dialog";
        ASSERT_FALSE(seen.isEmpty()) << "no progress was shown";
        EXPECT_TRUE(seen.front().startsWith(QStringLiteral("%1：第 ").arg(QString::fromUtf8(c.doing))));
        EXPECT_TRUE(seen.front().endsWith(QStringLiteral(" 页 / 共 %1 页").arg(pages))) << seen.front().toStdString();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), c.fileThere ? QStringList{"out.pdf"} : QStringList{});
        if (c.fileThere) {
            QFile there(file);
            ASSERT_TRUE(there.open(QIODevice::ReadOnly));
            EXPECT_EQ(there.readAll(), "before");
        }
        EXPECT_FALSE(form.isNull());
    }
    form->close();

    // Let run, the progress goes through every page and the file holds them all.
    TOvReport shorter;
    loadSlowPages(shorter, 200);
    form = shorter.ShowReport();
    ASSERT_FALSE(form.isNull());
    QStringList seen;
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (auto* progress = form->findChild<QProgressDialog*>("dlg_progress"))
            if (seen.isEmpty() || seen.back() != progress->labelText()) seen << progress->labelText();
    });
    reader.start();
    const QString pdf = dir.filePath("long.pdf");
    ui_->answerText(pdf.toStdString());
    ASSERT_TRUE(form->ExportPdf());
    reader.stop();
    const int count = form->previewWidget()->pageCount();
    QStringList expected;
    for (int page = 1; page <= count; ++page) expected << QStringLiteral("正在导出PDF：第 %1 页 / 共 %2 页").arg(page).arg(count);
    seen.removeAll(QString());
    seen.removeDuplicates();
    EXPECT_EQ(seen, expected);
    const QString text = pdfText(pdf);
    for (const char* line : {"第1行", "第100行", "第200行"}) EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(text.count(QChar('\f')), count);
    EXPECT_EQ(QDir(dir.path()).entryList({"long.pdf*"}, QDir::Files), QStringList{"long.pdf"});
    form->close();
}

// A page that cannot be written when it comes into view, the open previews holding too much by
// then, is refused with the bound named once and shown blank with the reason; brought into view
// again after the other preview is closed, it is written.
TEST_F(ReportOutputTest, APageTheOpenPreviewsLeaveNoRoomForIsRefusedNamingTheBound) {
    const auto load = [](TOvReport& into, const QString& source) {
        const ReptSource parsed = parseReptSource(source);
        const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
        orvex::MemoryStream stream;
        stream.write(bytes.data(), bytes.size());
        into.ModalPreview = false;
        into.LoadFromMemoryStream(stream);
    };
    const QString letters(60000, 'a');
    QString growing = QStringLiteral("page width=2100 height=2970 margins=100,100,100,100\nband MasterData name=MD height=150 dataset=18\n");
    QString big = QStringLiteral("page\nband MasterData name=MD height=20 dataset=8\n");
    for (int m = 0; m < 16; ++m) {
        growing += QStringLiteral("memo name=G%1 width=100 height=20 text=\"[IIF([LINE#] > 6, UPPERCASE('%2'), 'x')]\"\n").arg(m).arg(letters);
        big += QStringLiteral("memo name=B%1 width=100 height=20 text=\"[UPPERCASE('%2')]\"\n").arg(m).arg(letters);
    }
    TOvReport growingReport, bigReport;
    load(growingReport, growing);
    load(bigReport, big);
    const std::size_t bound = TfrPreviewForm::OpenPreviewsBound();
    TfrPreviewForm::SetOpenPreviewsBound(std::size_t{24} << 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(TfrPreviewForm::HeldByOpenPreviews(), 0u);

    QPointer<TfrPreviewForm> growingForm = growingReport.ShowReport();
    ASSERT_FALSE(growingForm.isNull());
    growingForm->resize(900, 700);
    growingForm->grab();
    QPointer<TfrPreviewForm> bigForm = bigReport.ShowReport();
    ASSERT_FALSE(bigForm.isNull());
    ui_->clear();
    growingForm->findChild<QAction*>("btn_last")->trigger();
    growingForm->grab();
    EXPECT_TRUE(writtenPages(*growingForm).empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui_->shown().empty(); }));
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_NE(ui_->shown()[0].text.find("报表的内容过多：打开的预览窗口和本次准备的页面和文字合计最多 24 MB"), std::string::npos)
        << ui_->shown()[0].text;
    growingForm->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui_->shown().size(), 1u) << "the refusal is told once while the page stays in view";

    bigForm->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bigForm.isNull(); }));
    growingForm->findChild<QAction*>("btn_first")->trigger();
    growingForm->grab();
    growingForm->findChild<QAction*>("btn_last")->trigger();
    growingForm->grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return writtenPages(*growingForm) == pagesInView(*growingForm); }));
    ASSERT_FALSE(writtenPages(*growingForm).empty());
    EXPECT_EQ(writtenPages(*growingForm).back(), growingForm->previewWidget()->pageCount());
    EXPECT_EQ(ui_->shown().size(), 1u);
    growingForm->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TfrPreviewForm::HeldByOpenPreviews() == 0; }));
    TfrPreviewForm::SetOpenPreviewsBound(bound);
}

// A memo of 65,000 letters in a rectangle that shows a few lines: what is drawn, on screen, on paper
// and in a PDF, is the start of the text its rectangle shows, whatever its alignment, not the
// whole text laid out beyond the rectangle; the prepared page still holds the whole text.
TEST_F(ReportOutputTest, AMemoOfALongTextIsDrawnAsFarAsItsRectangleShowsIt) {
    const QString words = QStringLiteral("开头 ") + QStringLiteral("word ").repeated(13000) + QStringLiteral("末尾");
    for (const char* align : {"left,top", "center,middle", "right,bottom"}) {
        SCOPED_TRACE(align);
        const ReptSource parsed = parseReptSource(
            QStringLiteral("page\nband ReportTitle name=RT height=40\nmemo name=M width=200 height=40 align=%1 text=\"[UPPERCASE('%2')]\"\n")
                .arg(QLatin1String(align), words));
        const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
        orvex::MemoryStream stream;
        stream.write(bytes.data(), bytes.size());
        TOvReport longText;
        longText.ModalPreview = false;
        longText.LoadFromMemoryStream(stream);
        TfrPreviewForm* form = longText.ShowReport();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->report().pages.front().byName("M").front()->text.size(), words.size());
        const QString pdf = dir.filePath(QStringLiteral("long-%1.pdf").arg(QString::fromLatin1(align).replace(',', '-')));
        ui_->answerText(pdf.toStdString());
        ASSERT_TRUE(form->ExportPdf());
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.trimmed().startsWith(QStringLiteral("开头WORD"))) << text.left(80).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("末尾")));
        EXPECT_LT(text.size(), 2000) << "the text beyond the memo's rectangle was laid out";
        form->close();
    }
}

// What the open previews hold together is bounded: a preview that would pass the bound with the
// others is refused with a message naming the bound and what the others hold, and opens once one
// of them is closed.
TEST_F(ReportOutputTest, TheOpenPreviewsTogetherHoldNoMoreThanTheirBound) {
    QString source = QStringLiteral("page\nband MasterData name=MD height=20 dataset=8\n");
    for (int m = 0; m < 16; ++m)
        source += QStringLiteral("memo name=M%1 width=100 height=20 text=\"[UPPERCASE('%2')]\"\n").arg(m).arg(QString(60000, 'a'));
    const ReptSource parsed = parseReptSource(source);
    const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    TOvReport big;
    big.ModalPreview = false;
    big.LoadFromMemoryStream(stream);
    const std::size_t bound = TfrPreviewForm::OpenPreviewsBound();
    TfrPreviewForm::SetOpenPreviewsBound(std::size_t{24} << 20);
    // The previews the other tests closed are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(TfrPreviewForm::HeldByOpenPreviews(), 0u);
    QPointer<TfrPreviewForm> first = big.ShowReport();
    ASSERT_FALSE(first.isNull());
    const std::size_t held = first->report().heldBytes;
    EXPECT_GT(held, std::size_t{12} << 20);
    EXPECT_EQ(TfrPreviewForm::HeldByOpenPreviews(), first->report().heldBytes);
    ui_->clear();
    EXPECT_EQ(big.ShowReport(), nullptr);
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(ui_->shown()[0].text)
                    .endsWith(QStringLiteral("报表的内容过多：打开的预览窗口和本次准备的页面和文字合计最多 24 MB，"
                                             "打开的预览窗口已占 %1 MB，请关闭不用的预览窗口或减少要打印的记录")
                                  .arg((held + (std::size_t{1} << 20) - 1) >> 20)))
        << ui_->shown()[0].text;
    EXPECT_EQ(TfrPreviewForm::HeldByOpenPreviews(), first->report().heldBytes);
    first->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    EXPECT_EQ(TfrPreviewForm::HeldByOpenPreviews(), 0u);
    TfrPreviewForm* second = big.ShowReport();
    EXPECT_NE(second, nullptr);
    if (second) second->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TfrPreviewForm::HeldByOpenPreviews() == 0; }));
    TfrPreviewForm::SetOpenPreviewsBound(bound);
}

}  // namespace
