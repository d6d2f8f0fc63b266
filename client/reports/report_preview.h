#pragma once

#include <cstddef>

#include <QWidget>

#include "client/reports/prepared_report.h"

#include "client/reports/preview_pages.h"

class QLabel;

// The preview window of a prepared report: its pages, each written and painted when it comes into
// view, with zoom, printing of the whole document through the UI service's print dialog and export
// of it to PDF through its save dialog. Owns the prepared report, which counts towards what all
// open previews hold together while the window lives: a page is written only while what they hold
// with it stays within the bound. Main thread only; deletes itself when closed.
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

    // Asks for a printer and prints; false when cancelled or failed (the failure is shown).
    bool Print();
    // Asks for a file name and writes the pages as PDF; false when cancelled or failed.
    bool ExportPdf();

private:
    void updatePageLabel();

    PreparedReport report_;
    TPreviewPages* preview_;
    QLabel* pageLabel_;
};
