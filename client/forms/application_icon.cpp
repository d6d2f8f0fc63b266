#include "client/forms/application_icon.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRectF>

namespace orvex::client {

namespace {

// The emblem at one size: a blue tile carrying a white dossier box with its label, drawn from
// the size so each one is sharp.
QPixmap emblem(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0, QColor(0x2f, 0x6f, 0xb8));
    tile.setColorAt(1, QColor(0x1b, 0x46, 0x7e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    // The box: a lid over a body, with a label on its front.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(s * 0.16, s * 0.22, s * 0.68, s * 0.16), s * 0.04, s * 0.04);
    painter.drawRoundedRect(QRectF(s * 0.22, s * 0.42, s * 0.56, s * 0.38), s * 0.04, s * 0.04);
    painter.setBrush(QColor(0x1b, 0x46, 0x7e));
    painter.drawRoundedRect(QRectF(s * 0.38, s * 0.50, s * 0.24, s * 0.08), s * 0.03, s * 0.03);
    return pixmap;
}

}  // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(emblem(size));
    return icon;
}

void InstallApplicationIcon() {
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace orvex::client
