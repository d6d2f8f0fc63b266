#pragma once

#include <QAction>
#include <QLatin1String>
#include <QPushButton>
#include <QWidget>

#include "client/controls/ovedit.h"

// A value window's controls found by their names, as the operator's tools see them: the window
// keeps its widgets to itself.
inline QPushButton* valueButton(const QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QLatin1String(name));
}
inline TOvEdit* nameEdit(const QWidget& window) { return window.findChild<TOvEdit*>(QStringLiteral("edt_Name")); }
inline QAction* popupItem(const QWidget& window, const char* name) {
    return window.findChild<QAction*>(QLatin1String(name));
}
