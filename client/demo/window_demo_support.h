#pragma once

// What the window demonstrations share: pictures of windows saved into the output folder, and
// actions run on a modal dialog once it is open.
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace demo {

// The folder the pictures go to.
inline QString output;

// Saves a picture of the window as output/name and says so.
inline void save(QWidget* window, const char* name) {
    QApplication::processEvents();
    window->grab().save(output + "/" + name);
    std::printf("saved %s/%s\n", output.toLocal8Bit().constData(), name);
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

}  // namespace demo
