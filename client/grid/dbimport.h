#pragma once

#include <memory>

#include <QDialog>
#include <QString>

#include "client/grid/custom_dbgrideh.h"

class QAction;
class QLabel;
class QProgressBar;
class QStatusBar;
class QToolButton;
class TOVDBGrids;
class ProgressBox;

// The import window "导入": the operator opens an Excel workbook or a text file into a grid laid out
// like a maintenance window's grid, looks at the rows and presses "导入", which runs the import
// callback (the window's handler sends the rows to the server). Main thread only; created without
// an owner by its component, which frees it.
class TfrmImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImport(QWidget* parent = nullptr);
    ~TfrmImport() override;

    TOVDBGrids* grdimport() const { return grid_; }
    QString Title;  // the open-file dialog's title
    TNotifyEvent ImportCallback;

    // The buttons' commands.
    void OpenImportFile();
    void btn_insertClick();
    void btn_exitClick();

    // Progress: of the callback's import, of reading a file, and a status text. The two counts show
    // in the status bar and, once the work has taken half a second, in a progress window whose
    // 取消 makes them answer false: the work stops after the row it told. They are shown a few
    // times a second (ProgressBox), not for every row; the window goes when the last row is told.
    bool ShowImportProgress(int total, int current);
    bool ShowReadProgress(int total, int current);
    void ShowStatus(const QString& text);

    QString statusText() const;

private:
    void setButtonsEnabled(bool on);
    // The two progress tellings with their text (of the total and the current row).
    bool showProgress(const QString& text, int total, int current);
    void PlaceProgressBar();
    void freeProgressBar();

    TOVDBGrids* grid_;
    QStatusBar* sbbottom_;
    QLabel* panel1_;
    QWidget* panel2_;
    QLabel* panel3_;
    QToolButton *btnOpen_, *btnInsert_, *btnExit_;
    QProgressBar* progress_ = nullptr;
    std::unique_ptr<ProgressBox> box_;
};
