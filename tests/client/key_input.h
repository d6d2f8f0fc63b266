#pragma once

#include <QApplication>
#include <QChar>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Sends the key press and release that typing the character makes, carrying its text. Works for
// Chinese characters too, which QTest::keyClicks cannot send.
inline void typeCharacter(QWidget* target, QChar c) {
    const int code = c.unicode() < 128 ? int{QChar(c).toUpper().unicode()} : int{Qt::Key_unknown};
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
}
