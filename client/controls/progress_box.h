#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

class QWidget;

// The progress window of a long piece of work done on the main thread: named "dlg_progress", shown
// once the work has taken half a second, its 取消 telling the work to stop. The work tells its
// progress through tell(), which runs the event loop (the windows repaint and answer, 取消 too) and
// answers false once 取消 was pressed; `modality` keeps the windows the work needs from the user.
// A telling is shown a few times a second at most, not once per row: laying the window out again
// for every new text would cost the work far more than the work itself; the event loop runs at a
// telling every kTurnEveryMs, so that the windows answer meanwhile. The window goes once the
// work tells it is done (`done` reaching `total`) or is cancelled, so that what the work says next
// stands alone. finish() hides it and makes it ready for another piece of work. Main thread only.
class ProgressBox {
public:
    // How often a telling is shown at most, and how often one runs the event loop.
    static constexpr int kTellEveryMs = 200;
    static constexpr int kTurnEveryMs = 20;

    ProgressBox(QWidget* parent, Qt::WindowModality modality, const QString& title);

    // Whether a telling of `done` of `total` now would be shown (the first one of a count, the last
    // one, and one each kTellEveryMs between): the work may skip making its label when it would not.
    bool due(int done, int total) const;
    // Shows `label` and `done` of `total` when due(); false once the work was cancelled.
    bool tell(const QString& label, int done, int total);
    // Shows `label` over a bar that only moves (the work's size is not known yet) when a telling
    // is due; false once the work was cancelled.
    bool tellWaiting(const QString& label);
    // Runs the event loop when it last ran kTurnEveryMs ago, for a telling that is not due; false
    // once the work was cancelled.
    bool turn();
    // Whether 取消 was pressed since the work began.
    bool canceled() const { return dialog_.wasCanceled(); }
    void finish();

private:
    QProgressDialog dialog_;
    QElapsedTimer shown_;  // since the last telling shown; invalid before the work's first
    QElapsedTimer turned_;  // since the event loop last ran at a telling
    bool counting_ = false;  // a count was shown since the work began
};
