#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

extern char** environ;

// True on the xcb platform, where the X server (xvfb-run) delivers the events xdotool sends.
inline bool onXServer() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Runs xdotool (XTest) with the arguments (no shell) and waits for it; true when it succeeded.
inline bool xdotool(std::vector<std::string> arguments) {
    std::string program = "xdotool";
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Shows the window active at the screen's top left, as the desktop's only window.
inline void bringUp(QWidget* window) {
    window->move(0, 0);
    window->resize(1000, 680);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Clicks the middle of the widget with the X server's mouse.
inline void xClick(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
    // xdotool returns once the X server has the click; the program handles it meanwhile.
    QTest::qWait(250);
}

// Presses the keys (xdotool's names: "Tab", "ctrl+a") one after the other on the X server.
inline void xKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> command{"key", "--delay", "30"};
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_TRUE(xdotool(command));
    QTest::qWait(250);
}

// Types the text with the X server's keys.
inline void xType(const std::string& text) {
    ASSERT_TRUE(xdotool({"type", "--delay", "30", text}));
    QTest::qWait(250);
}

// With ORVEX_SHOTS, the X server's whole screen as the user sees it (a hint or a message box is a
// window of its own), saved as <name>.png in that folder.
inline void screenPicture(const std::string& name) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    QTest::qWait(200);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(std::string(folder) + "/" + name + ".png")));
}
