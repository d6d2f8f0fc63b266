/*
 * Frames a long loop over grid rows. Begin sets the wait cursor and a scanning text, stops the
 * grid refreshing, disables it, and lays a fresh bar at zero over the bar panel. Step adds one to
 * the bar and lets the window repaint. End undoes each of these and deletes the bar. ShowBar,
 * SetBar and RemoveBar handle the bar alone. Each new bar replaces the last one through newBar,
 * and barsShown_ counts every bar shown.
 */
#include "client/do/long_run_progress.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

#include "client/grid/ovdbgrids.h"

namespace {

// Lets the status text and the progress bar repaint while a loop runs.
void letPaint() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

LongRunProgress::LongRunProgress(QLabel* statusPanel, QLabel* barPanel) : statusPanel_(statusPanel), barPanel_(barPanel) {}

// The bar is a child of its panel: the window frees it with the status bar.
LongRunProgress::~LongRunProgress() = default;

void LongRunProgress::SetStatus(const QString& text) {
    statusPanel_->setText(text);
    letPaint();
}

void LongRunProgress::newBar(int total) {
    // The old bar is deleted first, so a second Begin or ShowBar never leaves two bars stacked on
    // the panel. Deleting a null bar does nothing.
    delete bar_;
    bar_ = new QProgressBar(barPanel_);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setRange(0, total);
}

void LongRunProgress::Begin(TOVDBGrids* grid, int total) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(QStringLiteral("正在扫描案卷......"));
    grid->set_Refresh(false);
    grid->setEnabled(false);
    newBar(total);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setGeometry(barPanel_->rect());
    bar_->show();
    ++barsShown_;
    letPaint();
}

void LongRunProgress::Step() {
    // Once End or RemoveBar has cleared the bar, Step only repaints and SetBar does nothing.
    if (bar_) bar_->setValue(bar_->value() + 1);
    letPaint();
}

void LongRunProgress::End(TOVDBGrids* grid) {
    grid->set_Refresh(true);
    grid->setEnabled(true);
    QApplication::restoreOverrideCursor();
    statusPanel_->clear();
    if (bar_) {
        bar_->setValue(0);
        delete bar_;
        bar_ = nullptr;
    }
}

void LongRunProgress::ShowBar(int total) {
    newBar(total);
    bar_->setTextVisible(false);
    bar_->setGeometry(barPanel_->rect());
    bar_->show();
    ++barsShown_;
}

void LongRunProgress::SetBar(int value) {
    if (bar_) bar_->setValue(value);
}

void LongRunProgress::RemoveBar() {
    delete bar_;
    bar_ = nullptr;
}
