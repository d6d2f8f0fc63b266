#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QPointer>
#include <QStringList>

#include "client/reports/ovdesigner.h"
#include "client/reports/ovseccolumns.h"
#include "client/reports/prepared_report.h"
#include "client/reports/report_engine.h"
#include "client/reports/report_preview.h"
#include "client/reports/rptdbgrid.h"
#include "platform/memory_stream.h"

class TfrPreviewForm;

// Raised by the designer: closing with a close state (6 Yes with the written template, 7 No with
// none), and saving with the written template. The stream belongs to the report.
using TCloseSaveEvent = std::function<void(QObject* sender, std::uint16_t closeState, orvex::MemoryStream* stream)>;
using TDesignSaveEvent = std::function<void(QObject* sender, orvex::MemoryStream& stream)>;

// The report component: a template with its sections, prepared for the preview and the printer,
// and at the same time a report grid that can show the rows the template produces. Windows load a
// template, bind record sets to sections, then either show the preview (ShowReport) or build the
// grid's columns once and refresh its rows after each binding. Messages go through the UI service.
// Main thread only; owned by its parent widget.
class TOvReport : public TRptDBGrid {
    Q_OBJECT
public:
    explicit TOvReport(QWidget* parent = nullptr);
    ~TOvReport() override;

    TOvSecColumns& Sections() { return sections_; }
    TOvDesigner& Designer() { return designer_; }

    // Removes every section, then reads the template from the stream's start. A template that
    // cannot be read is reported ("REPT文件格式不受支持或者报表已经损坏!", caption "错误") and
    // leaves the report empty; one over kMaxReptBytes is refused unread, with a message naming
    // the bound.
    void LoadFromMemoryStream(orvex::MemoryStream& stream);
    // Reads a template from the stream's position keeping the sections: the names it holds go, in
    // order, onto the existing sections (their record sets stay bound), or make new sections.
    // Returns false (after the message) when the template cannot be read.
    bool LoadFromStream(orvex::MemoryStream& stream);
    // Writes the template into the report's own stream and returns it at its start.
    orvex::MemoryStream& SaveToMemoryStream();

    // The template; EditDocument() gives a copy of its own to change (prepared reports keep theirs).
    const ReportDocument& Document() const { return *document_; }
    ReportDocument& EditDocument();

    // The grid's columns and the two data sets' fields from the master bands of the template.
    void BuildGridColumns();
    // The grid's rows and footers from a preparation over the bound sections.
    void RefreshGrid();
    // The field names of the grid's columns as BuildGridColumns found them.
    const QStringList& GridFieldNames() const { return fieldNames_; }
    orvex::RecordsetView& DataSet2() { return dataSet2_; }

    // What the template lacks to print its data: each section of a data band's type (MastSec,
    // DtlSec, SubDtlSec, CrsSec) needs a band of that type, or its records print nowhere. Names the
    // first band missing ("报表缺少主项数据带，数据集 "MastSec" 的记录无处输出"); empty when none
    // is. Saving and printing refuse a template it names.
    QString MissingDataBand() const;

    // Prepares the pages (macro section first); false after showing the error. This and ShowReport
    // refuse, with "无法打印：" and what MissingDataBand() names, a template lacking its data band.
    bool PrepareReport(PreparedReport& report);
    // Lays the report out and shows the preview window "预览 - <Title>" (an MDI child of the
    // report's own MDI area in normal state with MDIPreview) with its first page written, a long
    // one in slices under a progress window with the event loop running; none when that failed or
    // was cancelled, or when the report with what the open previews hold would pass their bound
    // (the message names it). A Title still kUntitled gives way to the report's own name, and no
    // title to the plain "预览". A report without pages shows none: after a template that could
    // not be read, without a second message; otherwise saying there is nothing to show. The
    // preview keeps a copy of the sections' data and writes the other pages as they are shown;
    // with OnGetValue, every page is written at once, while the handler is here.
    TfrPreviewForm* ShowReport();
    TfrPreviewForm* LastPreview() const { return lastPreview_; }

    // The report variables the macro section defines, in record order.
    std::vector<std::pair<QString, QString>> MacroVariables() const;

    QString OperatorName, Company;
    // The title a report has until its window names it.
    static constexpr char kUntitled[] = "Untitled";
    QString Title = QString::fromLatin1(kUntitled);
    int DefaultCopies = 1;
    bool DefaultCollate = true, GrayedButtons = false, MDIPreview = false, ModalPreview = true, ModifyPrepared = true,
         PrintIfEmpty = true, ShowPrintDialog = true, ShowProgress = true, StoreInDFM = false, RebuildPrinter = false;
    int PreviewButtons = 249;
    std::function<bool(const QString& name, ReportValue& value)> OnGetValue;
    TCloseSaveEvent _OnCloseSaveReport;
    TDesignSaveEvent _OnDesignSaveReport;

protected:
    void titleClicked(int column) override;

private:
    ReportEnvironment environment() const;
    // The environment of a preview, over copies of the sections' data (what they hold in dataBytes).
    ReportEnvironment previewEnvironment(std::size_t& dataBytes) const;
    bool prepare(PreparedReport& report, const ReportEnvironment& environment);
    void showError(const QString& text) const;
    // Shows why the template cannot print its data and answers true; false when it can.
    bool refusedForPrinting() const;
    void applyColumns();

    std::shared_ptr<ReportDocument> document_;
    orvex::MemoryStream stream_;
    TOvSecColumns sections_;
    TOvDesigner designer_;
    orvex::RecordsetView dataSet2_;
    QStringList fieldNames_;
    QPointer<TfrPreviewForm> lastPreview_;
    bool templateRefused_ = false;  // the last template given could not be read, and was told
};
