#include "client/controls/progress_box.h"

#include <algorithm>

#include <QCoreApplication>

namespace {
const QString kCancel = QStringLiteral("取消");
// Work shorter than this shows no progress window.
constexpr int kShownAfterMs = 500;
}  // namespace

ProgressBox::ProgressBox(QWidget* parent, Qt::WindowModality modality, const QString& title) : dialog_(parent) {
    dialog_.setObjectName(QStringLiteral("dlg_progress"));
    dialog_.setWindowTitle(title);
    dialog_.setCancelButtonText(kCancel);
    dialog_.setWindowModality(modality);
    dialog_.setMinimumDuration(kShownAfterMs);
    dialog_.setAutoReset(false);
    dialog_.setAutoClose(false);
    // Not shown before the first telling (a dialog left alone shows itself after a while): the
    // window may still ask the user something first.
    finish();
}

bool ProgressBox::due(int done, int total) const {
    return !counting_ || done >= total || shown_.elapsed() >= kTellEveryMs;
}

bool ProgressBox::turn() {
    if (!turned_.isValid() || turned_.elapsed() >= kTurnEveryMs) {
        QCoreApplication::processEvents();
        turned_.start();
    }
    return !dialog_.wasCanceled();
}

bool ProgressBox::tell(const QString& label, int done, int total) {
    if (!due(done, total)) return turn();
    if (!shown_.isValid()) dialog_.setValue(0);  // the half second counts from here
    shown_.start();
    counting_ = true;
    dialog_.setMaximum(std::max(1, total));
    dialog_.setLabelText(label);
    // Set only when it moves: the same value again would put off showing the window.
    if (dialog_.value() != done) dialog_.setValue(done);
    QCoreApplication::processEvents();
    turned_.start();
    const bool going = !dialog_.wasCanceled();
    // Done: the window goes before the work says so (its 取消 would stop nothing now).
    if (done >= total) finish();
    return going;
}

bool ProgressBox::tellWaiting(const QString& label) {
    if (shown_.isValid() && shown_.elapsed() < kTellEveryMs) return turn();
    if (!shown_.isValid()) {
        dialog_.setMaximum(0);
        dialog_.setValue(0);  // the half second counts from here
    }
    shown_.start();
    dialog_.setMaximum(0);
    dialog_.setLabelText(label);
    QCoreApplication::processEvents();
    turned_.start();
    return !dialog_.wasCanceled();
}

void ProgressBox::finish() {
    dialog_.reset();
    dialog_.hide();
    shown_.invalidate();
    counting_ = false;
}
