#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QShowEvent;

// A small window that stays above the desktop and its MDI windows and tells what a long step is
// doing: a hint line, a progress text line and a bar from 0 to 100. The caller creates it, shows
// it modeless, updates it and lets the message loop run; each text setter paints at once, so the
// window is current even while the caller blocks. Main thread only.
class TOvProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TOvProgressForm(QWidget* parent = nullptr);

    void SetTitle(const QString& text);
    void SetHint(const QString& text);
    void SetProgressText(const QString& text);
    void ShowProgressBar(bool show);

    QLabel* lbhit = nullptr;
    QLabel* lbpro = nullptr;
    QProgressBar* prb = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
