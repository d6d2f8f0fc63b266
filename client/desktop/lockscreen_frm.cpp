#include "client/desktop/lockscreen_frm.h"

#include <exception>

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "shared/g_mystery.h"
#include "shared/utl_public.h"

namespace {

// Alt+F4 with no other modifier: the platform's "close window" chord.
bool isAltF4(const QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return event->key() == Qt::Key_F4 && mods == Qt::AltModifier;
}

}  // namespace

bool OpensLock(const std::string& typed, const std::string& expected) {
    // The password exactly as typed, as the login and 修改密码 take it (blanks at its ends
    // included); and, for a password without such blanks, the same typed with blanks around it.
    return typed == expected || utl_public::VarToTrimmedText(typed) == expected;
}

Tfrm_lockscreen::Tfrm_lockscreen(QWidget* parent)
    // Title and minimise box only: without the close hint nothing on the frame offers to close it.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
    setObjectName(QStringLiteral("frm_lockscreen"));
    setWindowTitle(QStringLiteral("锁定"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(333, 84);

    edt_password = new TOvEdit(this);
    edt_password->setObjectName(QStringLiteral("edt_password"));
    edt_password->setGeometry(112, 30, 130, 25);
    edt_password->_EditLabel()->setCaption(QStringLiteral("请输入登陆密码:"));
    edt_password->setToolTip(QStringLiteral("请输入登陆密码"));
    edt_password->setPasswordChar(QLatin1Char('*'));
    // Enter must unlock rather than step to the next field, and Alt+F4 and Esc must be caught
    // before the edit sees them.
    edt_password->installEventFilter(this);

    btn_unlock = new QPushButton(QStringLiteral("解锁(&U)"), this);
    btn_unlock->setObjectName(QStringLiteral("btn_unlock"));
    btn_unlock->setGeometry(250, 30, 75, 25);
    btn_unlock->setDefault(true);
    connect(btn_unlock, &QPushButton::clicked, this, &Tfrm_lockscreen::btn_unlockClick);

    orvex::client::CentreOnMainForm(this);
}

void Tfrm_lockscreen::btn_unlockClick() {
    try {
        const std::string typed = edt_password->text().toStdString();
        // The scrambler holds no state, so without the session's a fresh one with the same keys answers alike.
        const std::string expected = mystery_ ? mystery_->UnscramblePassword(scrambledPassword_)
                                              : TMystery().UnscramblePassword(scrambledPassword_);
        if (OpensLock(typed, expected)) {
            unlocked_ = true;
            accept();
            return;
        }
        utl_public::ShowInfoBox("密码错误!", orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
        edt_password->setFocus();
    } catch (const std::exception& error) {
        orvex::client::HandleException(error);
    }
}

void Tfrm_lockscreen::reject() {
    if (unlocked_) QDialog::reject();
}

void Tfrm_lockscreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edt_password->setFocus();
}

void Tfrm_lockscreen::keyPressEvent(QKeyEvent* event) {
    if (isAltF4(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrm_lockscreen::closeEvent(QCloseEvent* event) {
    // A window manager's close (or Alt+F4 handled by it) must not unlock.
    if (!unlocked_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool Tfrm_lockscreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt_password && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isAltF4(key)) return true;
        // Esc does nothing here: the lock has no cancel, and the typed password stays.
        if (key->key() == Qt::Key_Escape) return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btn_unlock->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowLockScreen(const std::string& ScrambledPassword, const TMystery* mystery) {
    Tfrm_lockscreen form;
    form.SetScrambledPassword(ScrambledPassword);
    form.SetMystery(mystery);
    form.exec();
}
