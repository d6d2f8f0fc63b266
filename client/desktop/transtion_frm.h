#pragma once

#include <string>

#include <QPixmap>
#include <QWidget>

class QLabel;

// The splash window of the start-up: a borderless, topmost cover picture shown while the client
// connects, loads the system information and logs in. The picture is the installation's
// "Desktop\Image\Cover.jpg"; without it the window shows its plain background. Main thread only.
class Tfrm_Transtion : public QWidget {
    Q_OBJECT
public:
    // Loads the cover picture from the client folder of the session's settings; an empty folder
    // leaves the window plain.
    explicit Tfrm_Transtion(const std::string& clientFolder, QWidget* owner = nullptr);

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
