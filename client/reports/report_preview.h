#pragma once

#include <memory>

#include <QWidget>

#include "client/reports/prepared_report.h"

class QLabel;
class QPrintPreviewWidget;
class QPrinter;

// The preview window of a prepared report: its pages in a print preview, with zoom, printing
// through the UI service's print dialog and export to PDF through its save dialog. Owns a copy of
// the prepared report. Main thread only; deletes itself when closed.
class TfrPreviewForm : public QWidget {
    Q_OBJECT
public:
    TfrPreviewForm(PreparedReport report, const QString& caption, QWidget* parent = nullptr);
    ~TfrPreviewForm() override;

    const PreparedReport& report() const { return report_; }
    QPrintPreviewWidget* previewWidget() const { return preview_; }

    // Asks for a printer and prints; false when cancelled or failed (the failure is shown).
    bool Print();
    // Asks for a file name and writes the pages as PDF; false when cancelled or failed.
    bool ExportPdf();

private:
    void paintRequested(QPrinter* printer);
    void updatePageLabel();

    PreparedReport report_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_;
    QLabel* pageLabel_;
};
