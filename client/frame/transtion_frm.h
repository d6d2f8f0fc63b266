#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The splash window of the start-up: a borderless, topmost cover picture shown while the client
// connects, loads the system information and logs in. The picture is the installation's
// "Desktop\Image\Cover.jpg"; without it the window shows its plain background. Main thread only.
class Tfrm_Transtion : public QWidget {
    Q_OBJECT
public:
    // Reads the client folder from the session's settings and loads the cover picture from it.
    explicit Tfrm_Transtion(QWidget* owner = nullptr);

    // Fades a shown window out over 500 ms, then hides it; a hidden window stays hidden.
    void HideFading();
    // The cover picture; null when there is none.
    QPixmap Picture() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* imgMark = nullptr;
};
