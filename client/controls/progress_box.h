#pragma once

#include <QProgressDialog>
#include <QString>

class QWidget;

// The progress window of a long piece of work done on the main thread: named "dlg_progress", shown
// once the work has taken half a second, its 取消 telling the work to stop. The work tells its
// progress through tell(), which runs the event loop (the windows repaint and answer, 取消 too) and
// answers false once 取消 was pressed; `modality` keeps the windows the work needs from the user.
// finish() hides it and makes it ready for another piece of work. Main thread only.
class ProgressBox {
public:
    ProgressBox(QWidget* parent, Qt::WindowModality modality, const QString& title);

    // Shows `label` and `done` of `total`; false once the work was cancelled.
    bool tell(const QString& label, int done, int total);
    // Whether 取消 was pressed since the work began.
    bool canceled() const { return dialog_.wasCanceled(); }
    void finish();

private:
    QProgressDialog dialog_;
    bool started_ = false;
};
