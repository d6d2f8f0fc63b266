#pragma once

#include <cstddef>

#include <QWidget>

#include "client/reports/prepared_report.h"
#include "client/reports/preview_pages.h"
#include "client/reports/report_printer.h"

class QLabel;

// The preview window of a prepared report: its pages, each written and painted when it comes into
// view, with zoom, printing of the whole document through the UI service's print dialog and export
// of it to PDF through its save dialog. Opens with the keys going to its pages. A print or export
// shows its progress page by page in a window that can cancel it, the event loop running between
// its slices, and stays open until it is done. Owns the prepared report, which counts towards
// what all open previews hold together while the window lives: a page is written only while what
// they hold with it stays within the bound. Main thread only; deletes itself when closed.
class TfrPreviewForm : public QWidget {
    Q_OBJECT
public:
    TfrPreviewForm(PreparedReport report, const QString& caption, QWidget* parent = nullptr);
    ~TfrPreviewForm() override;

    const PreparedReport& report() const { return report_; }
    TPreviewPages* previewWidget() const { return preview_; }

    // What the open previews' prepared reports hold together now, in bytes (their heldBytes).
    static std::size_t HeldByOpenPreviews();
    // The bound of that together with a report being prepared for a new preview:
    // kMaxPreparedBytes unless set otherwise (tests set a small one).
    static std::size_t OpenPreviewsBound();
    static void SetOpenPreviewsBound(std::size_t bytes);

    // Runs work that tells its progress in pages under a progress window titled `title` and
    // reading "<doing>：第 n 页 / 共 m 页", shown once the work has taken half a second, whose 取消
    // cancels it: the work's progress answers false then. A telling of a total of 0 reads `doing`
    // alone over a moving bar (the pages are still being laid out). The event loop runs at each telling,
    // `modality` keeping the windows the work needs from the user. Returns the work's answer; what
    // the work throws goes through.
    static bool RunWithProgress(QWidget* parent, Qt::WindowModality modality, const QString& title, const QString& doing,
                                const std::function<bool(const OutputProgress& progress)>& work);

    // Asks for a printer and prints; false when cancelled or failed (the failure is shown). A
    // report without pages is refused with kNoPagesMessage before any dialog.
    bool Print();
    // Asks for a file name and writes the pages as PDF; false when cancelled or failed, refused
    // as Print() is.
    bool ExportPdf();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void updatePageLabel();
    // Tells that a report without pages has nothing to print or export; false when it has pages.
    bool refusedWithoutPages() const;
    // Runs a print or export under RunWithProgress(), the window keeping its pages until it ends;
    // false when it failed (the reason is shown) or was cancelled.
    bool writeOut(const QString& title, const QString& doing,
                  const std::function<bool(const OutputProgress& progress, QString* error)>& output);

    PreparedReport report_;
    TPreviewPages* preview_;
    QLabel* pageLabel_;
    bool writingOut_ = false;  // a print or export is running
};
