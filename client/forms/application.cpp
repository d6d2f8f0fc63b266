#include "client/forms/application.h"

#include <string>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include "client/calls/client_object.h"
#include "client/controls/controls_common.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

namespace orvex::client {

namespace {

// The desktop's launcher, xdg-open, is watched to its end: without a browser it only complains on
// standard error. It is not the application's child object, so quitting never takes a browser
// that it started in the foreground down with it.
bool launchWithDesktopOpener(const QUrl& url) {
    auto* launcher = new QProcess;
    QObject::connect(launcher, &QProcess::finished, [launcher, url](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || exitCode != 0) ReportUnopened(url);
        launcher->deleteLater();
    });
    launcher->setProgram(QStringLiteral("xdg-open"));
    launcher->setArguments({url.toString(QUrl::FullyEncoded)});
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    launcher->start();
    if (launcher->waitForStarted()) return true;
    delete launcher;
    return false;
}

ShellOpener& installedOpener() {
    static ShellOpener opener = launchWithDesktopOpener;
    return opener;
}

// A QPointer, so a main window that goes away leaves no dangling area behind.
QPointer<QMdiArea>& mainArea() {
    static QPointer<QMdiArea> area;
    return area;
}

SessionRenewal& installedRenewal() {
    static SessionRenewal renewal;
    return renewal;
}

// While the login is offered, calls of other handlers (a timer's, a window's) that find the same
// ended session are told once more, but the login is not offered over itself.
bool renewing = false;

}  // namespace

void HandleException(const std::exception& error) {
    QString title = ApplicationTitle();
    if (title.isEmpty()) title = QStringLiteral("orvex-desktop");
    ui::uiService()->messageBox(title.toStdString(), error.what(), ui::MB_ICONERROR | ui::MB_OK);
    if (!dynamic_cast<const SessionEnded*>(&error) || renewing || !installedRenewal()) return;
    renewing = true;
    struct Done {
        ~Done() { renewing = false; }
    } done;
    // A copy: the renewal may install another while it runs.
    const SessionRenewal renewal = installedRenewal();
    Guarded(renewal);
}

SessionRenewal InstallSessionRenewal(SessionRenewal renewal) {
    return std::exchange(installedRenewal(), std::move(renewal));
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
    if (opener && opener(url)) return true;
    ReportUnopened(url);
    return false;
}

void ReportUnopened(const QUrl& url) {
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    utl_public::ShowMessageDlg("打开" + where.toStdString() + "失败,请检查是否安装了浏览器", ui::mbOK,
                               ui::DialogKind::mtInformation);
}

ShellOpener InstallShellOpener(ShellOpener opener) { return std::exchange(installedOpener(), std::move(opener)); }

void CentreOnMainForm(QWidget* window) {
    QRect area;
    if (QMdiArea* mdi = MainMdiArea())
        area = mdi->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QMdiArea* MainMdiArea() { return mainArea().data(); }

void SetMainMdiArea(QMdiArea* area) { mainArea() = area; }

}  // namespace orvex::client
