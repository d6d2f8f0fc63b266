// Walks the desktop of an installed system as a user would, logged in as the super user: every
// entry of its menus and tool bar in turn. An entry that opens a program window is clicked, the
// window waited for, its picture saved, its class checked, and it is closed with its own 退出
// button; the frame must then be gone. An entry that opens a dialog is clicked, the dialog's
// picture saved and it is left with its own cancel or exit button (the lock screen by typing the
// password after Esc was refused). Help and the support site are opened through a recorder
// instead of a browser; 关闭所有子窗体 closes two windows after the window menu's list has brought
// the first to the front. Any message box shown on the way counts as a failure of the entry.
// One line per entry: caption, class, OK or what went wrong; the exit code is the number of
// entries that went wrong.
// Usage: desktop_walk_demo <installed bin folder> <admin password> <output folder>
// (ORVEX_REGISTRY names the installation's settings). Pictures are <n>-<caption>.png.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "client/controls/ovedit.h"
#include "client/demo/window_demo.h"
#include "client/desktop/lockscreen_frm.h"
#include "client/forms/application.h"

namespace {

QString output;
int pictureNumber = 0;

int fail(const char* what) {
    std::fprintf(stderr, "desktop_walk_demo: %s\n", what);
    return 1;
}

// Lets the event loop run until the condition holds or the time is up; true when it held.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(10);
    }
    return true;
}

std::string picture(QWidget* window, const char* caption) {
    const std::string name = std::to_string(++pictureNumber) + "-" + caption + ".png";
    window_demo::save(window, output, name.c_str());
    return name;
}

// Clicks the menu item or tool button of the name as the user's click does; false when it is
// not there or disabled.
bool click(QWidget& desktop, const char* control) {
    if (auto* action = desktop.findChild<QAction*>(QLatin1String(control))) {
        if (!action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    if (auto* button = desktop.findChild<QToolButton*>(QLatin1String(control))) {
        if (!button->isEnabled()) return false;
        button->click();
        return true;
    }
    return false;
}

bool isEnabled(QWidget& desktop, const char* control) {
    if (auto* action = desktop.findChild<QAction*>(QLatin1String(control))) return action->isEnabled();
    if (auto* button = desktop.findChild<QToolButton*>(QLatin1String(control))) return button->isEnabled();
    return false;
}

struct Entry {
    std::string control;
    std::string caption;
    std::string className;
    enum Kind { Window, Dialog, Browser, CloseAll, Exit } kind;
};

// The desktop's menus and tool bar in their order; the entries that open program windows are
// read from the desktop's own tables, so a row added there is walked too.
std::vector<Entry> desktopEntries() {
    const std::vector<DesktopWindowEntry> windows = DesktopWindowEntries();
    std::vector<Entry> entries{
        {"N_DBSafe", "数据备份与还原", "Tfrm_dbsafe", Entry::Dialog},
        {"N_DBChg", "数据库升级", "Tfrm_chgdb", Entry::Dialog},
    };
    auto addWindows = [&](bool menuRows) {
        for (const DesktopWindowEntry& window : windows)
            if (window.control.starts_with("N_") == menuRows)
                entries.push_back({window.control, window.caption, "T" + window.formName, Entry::Window});
    };
    addWindows(true);
    entries.insert(entries.end(), {
                                      {"N_CloseAll", "关闭所有子窗体", "", Entry::CloseAll},
                                      {"N_Help", "在线帮助", "", Entry::Browser},
                                      {"N_Surport", "支持网站", "", Entry::Browser},
                                      {"N_Question", "我有问题", "Tfrm_Question", Entry::Dialog},
                                      {"N_About", "关于本系统", "Tfrm_About", Entry::Dialog},
                                  });
    addWindows(false);
    entries.insert(entries.end(), {
                                      {"sb_key", "密码", "Tchgpw_frm", Entry::Dialog},
                                      {"sb_Rest", "锁定", "Tfrm_lockscreen", Entry::Dialog},
                                      {"sb_exit", "退出", "Tfrm_DeskTop", Entry::Exit},
                                  });
    return entries;
}

bool sameClass(const std::string& shown, const std::string& expected) {
    return QString::fromStdString(shown).compare(QString::fromStdString(expected), Qt::CaseInsensitive) == 0;
}

class Walk {
public:
    Walk(window_demo::LoggedInDesktop& login, std::string password)
        : login_(login), desktop_(login.Desktop()), password_(std::move(password)) {
        orvex::client::InstallShellOpener([this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
    }

    // The entry's result: "OK" or what went wrong.
    std::string run(const Entry& entry, std::string& shownClass) {
        login_.ui->clear();
        if (!isEnabled(desktop_, entry.control.c_str())) return "disabled";
        std::string result;
        switch (entry.kind) {
            case Entry::Window: result = window(entry, shownClass); break;
            case Entry::Dialog: result = dialog(entry, shownClass); break;
            case Entry::Browser: result = browser(entry, shownClass); break;
            case Entry::CloseAll: result = closeAll(shownClass); break;
            case Entry::Exit: result = exit(entry, shownClass); break;
        }
        // A message box is a failure, except the one help and the support site give when there
        // is nothing to open.
        for (const auto& shown : login_.ui->shown()) {
            if (result == "OK" && entry.kind != Entry::Browser) result = "FAILED";
            result += (result == "OK" ? ": " : "; ") + std::string("message \"") + shown.text + "\"";
        }
        return result;
    }

private:
    QList<QMdiSubWindow*> frames() const { return desktop_.MdiArea()->subWindowList(); }

    QMdiSubWindow* frameOf(const char* className) const {
        for (QMdiSubWindow* frame : frames())
            if (frame->widget() && QLatin1String(frame->widget()->metaObject()->className()) == QLatin1String(className))
                return frame;
        return nullptr;
    }

    bool inside(QMdiSubWindow* frame) const { return desktop_.MdiArea()->viewport()->rect().contains(frame->geometry()); }

    std::string window(const Entry& entry, std::string& shownClass) {
        const qsizetype before = frames().size();
        click(desktop_, entry.control.c_str());
        if (!waitFor([&] { return frames().size() > before; })) return "no window opened";
        QMdiSubWindow* frame = frames().last();
        shownClass = frame->widget() ? frame->widget()->metaObject()->className() : "(empty frame)";
        if (!sameClass(shownClass, entry.className)) return std::string("opened ") + shownClass + " instead";
        waitFor([] { return false; }, 300);
        picture(&desktop_, entry.caption.c_str());
        if (!inside(frame)) return "the frame stands beyond the area's edge";
        if (frame->windowTitle() != QString::fromStdString(entry.caption))
            return "caption is \"" + frame->windowTitle().toStdString() + "\"";
        auto* exit = frame->widget()->findChild<QPushButton*>(QStringLiteral("btn_exit"));
        if (!exit || !exit->isVisible() || !exit->isEnabled()) return "no usable 退出 button";
        QPointer<QMdiSubWindow> watched(frame);
        exit->click();
        if (!waitFor([&] { return !watched; })) return "the frame stayed after 退出";
        if (!frames().isEmpty()) return "frames left after 退出";
        return "OK";
    }

    // Leaves the modal dialog with its own cancel or exit button, Esc when it has none.
    void leave(QWidget* dialog) {
        if (auto* lock = qobject_cast<Tfrm_lockscreen*>(dialog)) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(lock, &escape);
            lockRefusedEsc_ = lock->isVisible();
            lock->edt_password->setText(QString::fromStdString(password_));
            lock->btn_unlock->click();
            return;
        }
        for (const char* name : {"btn_exit", "btn_cancel", "btn_Cancel", "BitBtn1"}) {
            auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
            if (button && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    }

    std::string dialog(const Entry& entry, std::string& shownClass) {
        bool seen = false;
        bool stayed = false;
        lockRefusedEsc_ = true;
        auto* timer = new QTimer;
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || seen) return;
            seen = true;
            timer->stop();
            shownClass = modal->metaObject()->className();
            // Its first paint done before the picture.
            QTimer::singleShot(300, [&, modal] {
                picture(modal, entry.caption.c_str());
                QPointer<QWidget> watched(modal);
                leave(modal);
                QApplication::processEvents();
                stayed = watched && watched->isVisible();
                if (stayed) watched->close();
            });
        });
        timer->start();
        click(desktop_, entry.control.c_str());
        timer->stop();
        delete timer;
        if (!seen) return "no dialog opened";
        if (!sameClass(shownClass, entry.className)) return "opened " + shownClass + " instead";
        if (stayed) return "the dialog stayed open after its cancel button";
        if (!lockRefusedEsc_) return "the lock screen gave way to Esc";
        if (QApplication::activeModalWidget()) return "a modal window stayed";
        return "OK";
    }

    std::string browser(const Entry& entry, std::string& shownClass) {
        opened_.clear();
        click(desktop_, entry.control.c_str());
        QApplication::processEvents();
        if (opened_.empty()) return login_.ui->shown().empty() ? "nothing opened" : "OK";
        shownClass = opened_.front().toString().toStdString();
        if (opened_.front().isLocalFile() && !std::filesystem::exists(opened_.front().toLocalFile().toStdString()))
            return "the page is not there";
        return "OK";
    }

    std::string closeAll(std::string& shownClass) {
        click(desktop_, "N_Parameter");
        click(desktop_, "N_Seqno");
        if (!waitFor([&] { return frames().size() == 2; })) return "the two windows to close did not open";
        shownClass = "(系统参数, 系统编号)";
        picture(&desktop_, "关闭所有子窗体-前");
        for (QMdiSubWindow* frame : frames())
            if (!inside(frame)) return frame->windowTitle().toStdString() + " stands beyond the area's edge";
        // The window menu lists both; its first entry brings 系统参数 to the front.
        auto* windowMenu = desktop_.findChild<QMenu*>(QStringLiteral("M_Window"));
        emit windowMenu->aboutToShow();
        QAction* first = nullptr;
        int listed = 0;
        for (QAction* action : windowMenu->actions()) {
            if (!action->text().startsWith(QLatin1Char('&'))) continue;
            ++listed;
            if (!first) first = action;
        }
        if (listed != 2) return "the window menu lists " + std::to_string(listed) + " windows";
        first->trigger();
        if (desktop_.MdiArea()->activeSubWindow()->windowTitle() != QStringLiteral("系统参数"))
            return "the window menu's first entry did not bring 系统参数 to the front";
        click(desktop_, "N_CloseAll");
        if (!waitFor([&] { return frames().isEmpty(); })) return "frames left";
        return "OK";
    }

    std::string exit(const Entry& entry, std::string& shownClass) {
        shownClass = desktop_.metaObject()->className();
        picture(&desktop_, entry.caption.c_str());
        click(desktop_, entry.control.c_str());
        if (!waitFor([&] { return !desktop_.isVisible(); })) return "the desktop stayed";
        return "OK";
    }

    window_demo::LoggedInDesktop& login_;
    Tfrm_DeskTop& desktop_;
    std::string password_;
    std::vector<QUrl> opened_;
    bool lockRefusedEsc_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 4) return fail("usage: desktop_walk_demo <installed bin folder> <admin password> <output folder>");
    output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output);
    window_demo::LoggedInDesktop login(argv[1], argv[2]);
    if (!login.Failure().empty()) return fail(login.Failure().c_str());
    waitFor([] { return false; }, 300);
    picture(&login.Desktop(), "桌面");

    Walk walk(login, argv[2]);
    std::vector<std::string> table;
    int failures = 0;
    for (const Entry& entry : desktopEntries()) {
        std::string shownClass = "-";
        const std::string result = walk.run(entry, shownClass);
        if (result.rfind("OK", 0) != 0 && result != "disabled") ++failures;
        table.push_back(entry.caption + " | " + entry.control + " | " + shownClass + " | " + result);
        std::printf("walk: %s\n", table.back().c_str());
    }
    std::printf("== the walk (entry | control | window | result)\n");
    for (const std::string& line : table) std::printf("%s\n", line.c_str());
    return failures;
}
