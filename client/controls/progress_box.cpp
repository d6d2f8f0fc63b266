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

bool ProgressBox::tell(const QString& label, int done, int total) {
    if (!started_) {
        // The half second counts from here.
        dialog_.setValue(0);
        started_ = true;
    }
    dialog_.setMaximum(std::max(1, total));
    dialog_.setLabelText(label);
    // Set only when it moves: the same value again would put off showing the window.
    if (dialog_.value() != done) dialog_.setValue(done);
    QCoreApplication::processEvents();
    return !dialog_.wasCanceled();
}

void ProgressBox::finish() {
    dialog_.reset();
    dialog_.hide();
    started_ = false;
}
