#pragma once

// What the demos that drive the desktop's windows share: the desktop logged in, saving a window's
// picture and answering a modal dialog as soon as it is open. Main thread only.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QWidget>

#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/startup.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "platform/ui_service.h"

namespace window_demo {

// Saves the window's picture as <folder>/<name> and says so on the terminal.
inline void save(QWidget* window, const QString& folder, const char* name) {
    QApplication::processEvents();
    window->grab().save(folder + "/" + name);
    std::printf("saved %s/%s\n", folder.toLocal8Bit().constData(), name);
}

// Saves the top-level window's picture under a title bar that the style draws from the window's
// own caption and icon, as a window manager frames it (the virtual X server runs none).
inline void saveFramed(QWidget* window, const QString& folder, const char* name) {
    QApplication::processEvents();
    const QPixmap body = window->grab();
    QStyleOptionTitleBar bar;
    bar.initFrom(window);
    bar.text = window->windowTitle();
    bar.icon = window->windowIcon();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    bar.titleBarState = Qt::WindowNoState;
    bar.subControls = QStyle::SC_All;
    bar.state |= QStyle::State_Active;
    const int height = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window);
    bar.rect = QRect(0, 0, body.width(), height);
    QPixmap framed(body.width(), body.height() + height);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    window->style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, window);
    painter.drawPixmap(0, height, body);
    painter.end();
    framed.save(folder + "/" + name);
    std::printf("saved %s/%s (framed, caption \"%s\")\n", folder.toLocal8Bit().constData(), name,
                window->windowTitle().toUtf8().constData());
}

// Runs the action on the modal dialog of type T as soon as it is open.
template <class T>
void whenModal(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// Exports the report's last preview into the PDF file, the preview's picture saved first as
// <folder>/<picture> unless picture is null, and closes it; false when no preview came or the
// file was not written.
inline bool previewToPdf(TOvReport* report, const QString& folder, const char* picture, const QString& pdf,
                         orvex::ui::RecordingUiService& ui) {
    TfrPreviewForm* preview = report->LastPreview();
    if (!preview) return false;
    preview->resize(900, 700);
    if (picture) save(preview, folder, picture);
    ui.answerText(pdf.toStdString());
    const bool written = preview->ExportPdf();
    preview->close();
    return written;
}

// The installed desktop (its program folder) logged in as the super user, shown at 1280 x 800,
// with the program's windows registered. Every message is printed on the terminal and answered
// with its first button; file dialogs take the answers queued on ui. Failure() is empty when the
// login went through.
class LoggedInDesktop {
public:
    LoggedInDesktop(const char* programFolder, const char* adminPassword)
        : ui(std::make_shared<orvex::ui::RecordingUiService>()), session_(programFolder) {
        ui->onShown([](const orvex::ui::RecordingUiService::Shown& shown) {
            std::printf("message: %s\n", shown.text.c_str());
        });
        orvex::ui::installUiService(ui);
        RegisterProgramWindows();
        if (!session_.LoadStartupSettings()) {
            failure_ = "no settings";
            return;
        }
        session_.Register().Desktop().SetLoginName("admin");
        session_.SetPasswordText(session_.Mystery().ScramblePassword(adminPassword));
        if (!session_.ConnectServer() || !session_.LoadSystemInfo() || !session_.LoginOperator()) {
            failure_ = "login failed";
            return;
        }
        desktop_ = std::make_unique<Tfrm_DeskTop>(session_);
        desktop_->resize(1280, 800);
        desktop_->show();
        desktop_->InitAfterLogin();
    }

    const std::string& Failure() const { return failure_; }
    Tfrm_DeskTop& Desktop() { return *desktop_; }
    TOvDeskTop& Session() { return session_; }

    const std::shared_ptr<orvex::ui::RecordingUiService> ui;

private:
    TOvDeskTop session_;
    std::unique_ptr<Tfrm_DeskTop> desktop_;
    std::string failure_;
};

}  // namespace window_demo
