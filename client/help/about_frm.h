#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;
class TOvParameters;
class TOvRegister;

// The about box ("关于"): the product's name and version from this machine's settings, the
// maker's web and mail addresses from the server's system information (the session's global bag),
// and the maker's name and telephone number from the build's configuration. It reads the settings and
// the bag its opener hands over when it shows. Main thread only.
class Tfrm_About : public QDialog {
    Q_OBJECT
public:
    // The settings and the bag outlive the box.
    Tfrm_About(TOvRegister& settings, TOvParameters& globals, QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;  // the product name
    QLabel* Label2 = nullptr;  // the web address line
    QLabel* Label6 = nullptr;  // the mail address line
    QLabel* Label7 = nullptr;  // the version line
    QLabel* lbl_maker = nullptr;
    QLabel* lbl_telephone = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TOvRegister& settings_;
    TOvParameters& globals_;
};
