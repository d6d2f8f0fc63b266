/*
 * A small wait window of fixed size that stays on top. It has a centred hint line, a progress-text
 * line and a bar from 0 to 100. It is centred on the primary screen when it is built. Each text
 * setter repaints at once, so new texts show during a busy loop without going back to the event
 * loop. The bar can be hidden while the texts stay.
 */
#include "client/forms/ovprogressbar.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>

TOvProgressForm::TOvProgressForm(QWidget* parent)
    // Title only, no caption buttons: the caller decides when the window goes.
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("OvProgressForm"));
    setWindowTitle(QStringLiteral("正在处理数据"));
    setFixedSize(281, 67);
    setCursor(Qt::WaitCursor);

    lbhit = new QLabel(this);
    lbhit->setObjectName(QStringLiteral("lbhit"));
    lbhit->setAlignment(Qt::AlignCenter);
    lbhit->setGeometry(8, 6, 265, 16);

    lbpro = new QLabel(this);
    lbpro->setObjectName(QStringLiteral("lbpro"));
    lbpro->setGeometry(8, 26, 265, 16);

    prb = new QProgressBar(this);
    prb->setObjectName(QStringLiteral("prb"));
    prb->setRange(0, 100);
    prb->setValue(0);
    prb->setGeometry(8, 46, 265, 16);

    // The window's centre is put on the centre of the available area, with integer halves. For
    // example, an area of 1920x1040 at the origin has its centre at (960,520); subtracting
    // (140,33) gives the position (820,487).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TOvProgressForm::SetTitle(const QString& text) {
    setWindowTitle(text);
    repaint();
}

void TOvProgressForm::SetHint(const QString& text) {
    lbhit->setText(text);
    repaint();
}

void TOvProgressForm::SetProgressText(const QString& text) {
    lbpro->setText(text);
    repaint();
}

void TOvProgressForm::ShowProgressBar(bool show) { prb->setVisible(show); }

void TOvProgressForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On top of everything, where it was put and at its size.
    raise();
}
