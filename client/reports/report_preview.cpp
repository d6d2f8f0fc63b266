/*
 * The preview window of a prepared report, which registers itself in a file-level list of open
 * previews so that its report can ask what the other previews hold. The constructor builds a tool
 * bar whose actions drive page navigation, zoom, printing, PDF export and closing. Print() and
 * ExportPdf() each check for pages, ask the UI service for a dialog, and then run through
 * writeOut(). writeOut() wraps RunWithProgress() and raises writingOut_, so closeEvent() ignores
 * closing until the output ends. The destructor removes the window from the list.
 */
#include "client/reports/report_preview.h"

#include <vector>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/controls/progress_box.h"
#include "client/reports/report_engine.h"
#include "client/reports/report_printer.h"
#include "platform/ui_service.h"

namespace {
namespace caption {
const QString print = QStringLiteral("打印");
const QString pdf = QStringLiteral("导出PDF");
const QString zoomIn = QStringLiteral("放大");
const QString zoomOut = QStringLiteral("缩小");
const QString wholePage = QStringLiteral("整页");
const QString pageWidth = QStringLiteral("页宽");
const QString first = QStringLiteral("首页");
const QString previous = QStringLiteral("上页");
const QString next = QStringLiteral("下页");
const QString last = QStringLiteral("末页");
const QString close = QStringLiteral("关闭");
const QString error = QStringLiteral("错误");
const QString printing = QStringLiteral("正在打印");
const QString exporting = QStringLiteral("正在导出PDF");
}  // namespace caption

void showError(const QString& text) {
    orvex::ui::uiService()->messageBox(caption::error.toStdString(), text.toStdString(),
                                       orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
}

// Each constructed form adds itself here and its destructor erases it. HeldByOpenPreviews() sums
// over exactly these forms, so their reports count only while their windows live.
std::vector<const TfrPreviewForm*> openPreviews;
// Starts at kMaxPreparedBytes; SetOpenPreviewsBound() replaces it for every later query.
std::size_t openPreviewsBound = kMaxPreparedBytes;
}  // namespace

// The sum includes a form that is still being constructed, because the constructor registers it
// before anything can ask.
std::size_t TfrPreviewForm::HeldByOpenPreviews() {
    std::size_t held = 0;
    for (const TfrPreviewForm* form : openPreviews) held += form->report_.heldBytes;
    return held;
}
std::size_t TfrPreviewForm::OpenPreviewsBound() { return openPreviewsBound; }
void TfrPreviewForm::SetOpenPreviewsBound(std::size_t bytes) { openPreviewsBound = bytes; }

TfrPreviewForm::TfrPreviewForm(PreparedReport report, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), report_(std::move(report)) {
    setObjectName(QStringLiteral("frPreviewForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // Registering first puts this report's own heldBytes inside the total, so the subtraction
    // below cannot go below zero. For example, two other previews of 30 MB in all plus this one at
    // 10 MB give a total of 40, and heldElsewhere returns 30.
    openPreviews.push_back(this);
    // A page written later counts what the other previews hold by then.
    report_.heldElsewhere = [this] { return HeldByOpenPreviews() - report_.heldBytes; };
    preview_ = new TPreviewPages(report_, this);
    preview_->setObjectName(QStringLiteral("PreviewPages"));
    connect(preview_, &TPreviewPages::previewChanged, this, &TfrPreviewForm::updatePageLabel);
    connect(preview_, &TPreviewPages::pageFailed, this, &showError);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tb_preview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each slot is connected with this form as the context object, so the connection ends when the
    // form is destroyed.
    auto add = [&](const QString& text, const char* name, auto slot) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(caption::print, "btn_print", [this] { Print(); });
    add(caption::pdf, "btn_pdf", [this] { ExportPdf(); });
    bar->addSeparator();
    add(caption::wholePage, "btn_wholepage", [this] { preview_->fitInView(); });
    add(caption::pageWidth, "btn_pagewidth", [this] { preview_->fitToWidth(); });
    add(caption::zoomIn, "btn_zoomin", [this] { preview_->zoomIn(); });
    add(caption::zoomOut, "btn_zoomout", [this] { preview_->zoomOut(); });
    bar->addSeparator();
    // The label is refreshed after each navigation step so that it follows the page just asked
    // for.
    add(caption::first, "btn_first", [this] { preview_->setCurrentPage(1); updatePageLabel(); });
    add(caption::previous, "btn_prior", [this] { preview_->setCurrentPage(preview_->currentPage() - 1); updatePageLabel(); });
    add(caption::next, "btn_next", [this] { preview_->setCurrentPage(preview_->currentPage() + 1); updatePageLabel(); });
    add(caption::last, "btn_last", [this] { preview_->setCurrentPage(preview_->pageCount()); updatePageLabel(); });
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lbl_page"));
    bar->addWidget(pageLabel_);
    bar->addSeparator();
    add(caption::close, "btn_close", [this] { close(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(preview_, 1);
    resize(900, 700);
    // Fills the label before the window is first shown.
    updatePageLabel();
}

// Once unregistered, this report's bytes no longer count against the bound for later pages of
// other previews.
TfrPreviewForm::~TfrPreviewForm() { std::erase(openPreviews, this); }

void TfrPreviewForm::updatePageLabel() {
    pageLabel_->setText(QStringLiteral(" 第 %1 页 / 共 %2 页 ").arg(preview_->currentPage()).arg(preview_->pageCount()));
}

// A report without pages shows kNoPagesMessage as an error, and the caller stops before opening
// any dialog.
bool TfrPreviewForm::refusedWithoutPages() const {
    if (!report_.empty()) return false;
    showError(QString::fromUtf8(kNoPagesMessage));
    return true;
}

bool TfrPreviewForm::Print() {
    if (refusedWithoutPages()) return false;
    orvex::ui::PrintRequest request;
    request.title = windowTitle().toStdString();
    // Keeps the dialog's highest page at 1 or more, even when the page list is empty.
    request.maxPage = std::max(1, static_cast<int>(report_.pages.size()));
    if (!orvex::ui::uiService()->printDialog(request)) return false;
    QPrinter printer(QPrinter::HighResolution);
    // A file chosen in the dialog turns the printer into a PDF writer; otherwise the named printer
    // is used.
    if (!request.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(request.outputFile));
    } else {
        printer.setPrinterName(QString::fromStdString(request.printerName));
    }
    printer.setDocName(windowTitle());
    printer.setCopyCount(request.copies);
    printer.setCollateCopies(request.collate);
    // The lambda captures printer and request by reference, which holds because writeOut() runs it
    // to the end before returning.
    return writeOut(caption::print, caption::printing, [&](const OutputProgress& progress, QString* error) {
        return printReport(report_, printer, error, request.fromPage, request.toPage, progress);
    });
}

bool TfrPreviewForm::ExportPdf() {
    if (refusedWithoutPages()) return false;
    orvex::ui::FileDialogRequest request;
    request.title = caption::pdf.toStdString();
    request.filter = "PDF文件(*.pdf)|*.pdf";
    request.defaultExt = "pdf";
    // When the document has an Info.Name, it is offered as the file name with ".pdf" appended.
    if (report_.document && !report_.document->Info.Name.isEmpty()) request.fileName = report_.document->Info.Name.toStdString() + ".pdf";
    std::string fileName;
    if (!orvex::ui::uiService()->saveFileDialog(request, fileName)) return false;
    return writeOut(caption::pdf, caption::exporting, [&](const OutputProgress& progress, QString* error) {
        return exportPdf(report_, QString::fromStdString(fileName), error, progress);
    });
}

bool TfrPreviewForm::RunWithProgress(QWidget* parent, Qt::WindowModality modality, const QString& title,
                                     const QString& doing, const std::function<bool(const OutputProgress& progress)>& work) {
    ProgressBox progress(parent, modality, title);
    // done counts pages finished, so the page shown is done + 1, capped at total. For example,
    // done 4 of total 4 still reads page 4 of 4, not page 5.
    return work([&](int done, int total) {
        // No pages yet: they are still being laid out.
        if (total <= 0) return progress.tellWaiting(doing);
        return progress.tell(QStringLiteral("%1：第 %2 页 / 共 %3 页").arg(doing).arg(std::min(done + 1, total)).arg(total), done, total);
    });
}

bool TfrPreviewForm::writeOut(const QString& title, const QString& doing,
                              const std::function<bool(const OutputProgress& progress, QString* error)>& output) {
    // The flag stays raised while the progress window runs the event loop between slices, so a
    // close request arriving meanwhile is ignored.
    writingOut_ = true;
    QString error;
    const bool written =
        RunWithProgress(this, Qt::WindowModal, title, doing, [&](const OutputProgress& progress) { return output(progress, &error); });
    writingOut_ = false;
    // An empty error means the work was cancelled, so nothing is shown.
    if (!written && !error.isEmpty()) showError(error);
    return written;
}

void TfrPreviewForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keys go to the pages from the start, not to the tool bar or nowhere.
    preview_->setFocus(Qt::OtherFocusReason);
}

void TfrPreviewForm::closeEvent(QCloseEvent* event) {
    // The pages a print or export is writing stay until it ends: its progress window cancels it.
    if (writingOut_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
