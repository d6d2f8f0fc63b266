#pragma once

#include <string>

#include <QDialog>

class QCloseEvent;
class QEvent;
class QKeyEvent;
class QPushButton;
class QShowEvent;
class TMystery;
class TOvEdit;

// The lock screen: covers the signed-in operator's work until the login password is typed again.
// It cannot be closed any other way (no close button, Alt+F4, Esc and the window manager's close
// are all refused); attempts are unlimited. Compares with the scrambler its opener hands over
// (the session's). Main thread only.
class Tfrm_lockscreen : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_lockscreen(QWidget* parent = nullptr);

    // The password to expect, in the scrambled form the session keeps.
    void SetScrambledPassword(const std::string& scrambled) { scrambledPassword_ = scrambled; }
    // The scrambler that unscrambles it; it outlives the window. Without one a fresh scrambler
    // does, which answers alike since a scrambler holds no state.
    void SetMystery(const TMystery* mystery) { mystery_ = mystery; }
    // True once the right password was typed.
    bool Unlocked() const { return unlocked_; }

    TOvEdit* edt_password = nullptr;
    QPushButton* btn_unlock = nullptr;

public slots:
    // Closes the window when the typed password opens the lock (OpensLock); otherwise says
    // "密码错误!" and gives the focus back to the edit.
    void btn_unlockClick();
    // Only an unlock ends the dialog; Esc and every other way to reject are ignored.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string scrambledPassword_;
    const TMystery* mystery_ = nullptr;
    bool unlocked_ = false;
};

// True when the typed password opens a lock kept with the expected one: typed exactly as the
// login takes it, or, where the expected password has no blanks at its ends, typed with blanks
// around it.
bool OpensLock(const std::string& typed, const std::string& expected);

// Locks the screen until the operator types the password whose scrambled form is given: creates
// the lock screen without an owner, runs it modally and destroys it. The scrambler is the
// session's; without one a fresh scrambler unscrambles the password.
void ShowLockScreen(const std::string& ScrambledPassword, const TMystery* mystery = nullptr);
