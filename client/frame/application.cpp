/*
 * Keeps two process-wide slots in function-local statics: the shell opener, which starts as the
 * desktop services' URL opener and can be swapped through InstallShellOpener, and a guarded
 * pointer to the main MDI area. CentreOnMainForm reads that area, so until SetMainMdiArea is
 * called it centres on the primary screen's available geometry.
 */
#include "client/frame/application.h"

#include <string>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>

#include "platform/ui_service.h"

namespace orvex::client {

namespace {

ShellOpener& installedOpener() {
    static ShellOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// A QPointer, so a main window that goes away leaves no dangling area behind.
QPointer<QMdiArea>& mainArea() {
    static QPointer<QMdiArea> area;
    return area;
}

}  // namespace

void HandleException(const std::exception& error) {
    QString title = QApplication::applicationDisplayName();
    // An empty display name falls back to a fixed title, so the box is never captioned blank.
    if (title.isEmpty()) title = QStringLiteral("orvex-desktop");
    ui::uiService()->messageBox(title.toStdString(), error.what(), ui::MB_ICONERROR | ui::MB_OK);
}

void Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

bool ShellOpen(const QUrl& url) {
    const ShellOpener& opener = installedOpener();
    // An installed empty function opens nothing and reports false instead of throwing.
    return opener ? opener(url) : false;
}

ShellOpener InstallShellOpener(ShellOpener opener) { return std::exchange(installedOpener(), std::move(opener)); }

void CentreOnMainForm(QWidget* window) {
    QRect area;
    if (QMdiArea* mdi = MainMdiArea())
        area = mdi->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a main window nor a screen the area stays invalid and the window is left where
    // it is.
    if (area.isValid()) window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QMdiArea* MainMdiArea() { return mainArea().data(); }

void SetMainMdiArea(QMdiArea* area) { mainArea() = area; }

}  // namespace orvex::client
