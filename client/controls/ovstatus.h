#pragma once

#include <QStatusBar>

// The status bar of the desktop and the windows; other controls can be placed on it. Main thread only.
class TOvStatus : public QStatusBar {
    Q_OBJECT
public:
    explicit TOvStatus(QWidget* parent = nullptr);
};
