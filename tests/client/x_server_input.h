#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <QGuiApplication>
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
