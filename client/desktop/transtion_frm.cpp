/*
 * Draws the start-up splash: the window keeps the cover picture in a hidden label and paints it
 * stretched over its whole area, or shows the filled desktop-blue background when no picture
 * loaded. HideFading blocks the caller in a nested loop until the opacity fade ends, then restores
 * full opacity so the window can be shown again for a later login attempt.
 */
#include "client/desktop/transtion_frm.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

#include "platform/paths.h"

namespace {

const char* const kCoverPicture = "Desktop\\Image\\Cover.jpg";
constexpr int kFadeMilliseconds = 500;
// The classic desktop colour, behind a missing picture.
const QColor kDesktopColour(0x3A, 0x6E, 0xA5);

}  // namespace

Tfrm_Transtion::Tfrm_Transtion(const std::string& clientFolder, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frm_Transtion"));
    setFixedSize(469, 290);
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kDesktopColour);
    setPalette(colours);
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());

    imgMark = new QLabel(this);
    imgMark->setObjectName(QStringLiteral("imgMark"));
    // The label only stores the picture; paintEvent draws it scaled to the window.
    imgMark->setVisible(false);
    // A missing or unreadable picture leaves the window plain.
    QPixmap cover;
    const std::filesystem::path file = orvex::paths::localPath(clientFolder + kCoverPicture);
    if (!clientFolder.empty() && std::filesystem::is_regular_file(file) && cover.load(QString::fromStdString(file.string()), "JPG"))
        imgMark->setPixmap(cover);
}

QPixmap Tfrm_Transtion::Picture() const { return imgMark->pixmap(); }

void Tfrm_Transtion::HideFading() {
    if (!isVisible()) return;
    // Screens without a compositor (offscreen, minimal) cannot blend: the window just goes.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        hide();
        return;
    }
    QPropertyAnimation fade(this, "windowOpacity");
    fade.setDuration(kFadeMilliseconds);
    fade.setStartValue(1.0);
    fade.setEndValue(0.0);
    // The caller waits here until the fade finishes; user input is held back meanwhile, so no
    // click reaches a window during the fade.
    QEventLoop loop;
    connect(&fade, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
    fade.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    hide();
    // Back to full opacity, otherwise the next show() would leave the window transparent.
    setWindowOpacity(1.0);
}

void Tfrm_Transtion::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    raise();
}

void Tfrm_Transtion::paintEvent(QPaintEvent*) {
    const QPixmap picture = Picture();
    // Without a picture the auto-filled palette colour is all that shows.
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
}
