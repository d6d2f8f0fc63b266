// The lock screen: unlocking with the kept password (blanks around it allowed), the refusal of a
// wrong one without a limit, and the ways of closing it that must not unlock.
#include <QApplication>
#include <QPushButton>

#include "client/controls/ovedit.h"
#include "client/desktop/lockscreen_frm.h"
#include "tests/client/desktop/desktop_fixture.h"

namespace ui = orvex::ui;

namespace {

class LockScreenTest : public DesktopTest {
protected:
    // Locks with the scrambled password and runs the action while the lock screen is open.
    // Returns true when the action unlocked it; otherwise the test forces it shut (done() passes by
    // the refusals) so that a failing test does not hang.
    bool lockAndRun(const std::string& scrambled, const std::function<void(Tfrm_lockscreen*)>& action) {
        bool stillOpen = false;
        whenModal<Tfrm_lockscreen>([&](Tfrm_lockscreen* lock) {
            action(lock);
            stillOpen = lock->isVisible();
            if (stillOpen) lock->done(QDialog::Rejected);
        });
        ShowLockScreen(scrambled);
        return !stillOpen;
    }

    static void unlockWith(Tfrm_lockscreen* lock, const QString& typed) {
        lock->edt_password->clear();
        type(lock->edt_password, typed);
        lock->btn_unlock->click();
    }
};

}  // namespace

TEST_F(LockScreenTest, UnlocksWithTheKeptPasswordTypedWithOrWithoutBlanks) {
    struct Case {
        const char* name;
        std::string kept;  // plain; the lock screen receives it scrambled
        QString typed;
        bool byEnter;  // Enter in the edit instead of the button
    };
    const Case cases[] = {
        {"exactly, by the button", "secret", "secret", false},
        {"blanks around, by the button", "secret", "  secret  ", false},
        {"blanks around, by Enter in the edit", "secret", " secret", true},
        {"a Chinese password with a blank after it", "锁定口令", "锁定口令 ", true},
    };
    TOvDeskTop& desk = newSession();
    for (const auto& c : cases) {
        recorder->clear();
        QString title, label;
        bool passwordHidden = false;
        const bool unlocked = lockAndRun(desk.Mystery().ScramblePassword(c.kept), [&](Tfrm_lockscreen* lock) {
            title = lock->windowTitle();
            label = lock->edt_password->_EditLabel()->Caption();
            passwordHidden = lock->edt_password->echoMode() == QLineEdit::Password;
            type(lock->edt_password, c.typed);
            if (c.byEnter)
                QTest::keyClick(lock->edt_password, Qt::Key_Return);
            else
                lock->btn_unlock->click();
        });
        EXPECT_TRUE(unlocked) << c.name;
        EXPECT_TRUE(shownTexts().empty()) << c.name;
        EXPECT_EQ(title, "锁定") << c.name;
        EXPECT_EQ(label, "请输入登陆密码:") << c.name;
        EXPECT_TRUE(passwordHidden) << c.name;
    }
    // ShowLockScreen destroys its window each time.
    for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_NE(widget->objectName(), "frm_lockscreen");
}

TEST_F(LockScreenTest, AWrongPasswordIsRefusedAsOftenAsItIsTyped) {
    TOvDeskTop& desk = newSession();
    std::vector<bool> openAfterWrong;
    std::vector<QWidget*> focusAfterWrong;
    QWidget* edit = nullptr;
    const bool unlocked = lockAndRun(desk.Mystery().ScramblePassword("secret"), [&](Tfrm_lockscreen* lock) {
        edit = lock->edt_password;
        // Case matters, blanks inside count, an empty edit is just wrong.
        for (const QString& wrong : {QString("SECRET"), QString("sec ret"), QString(), QString("secre"), QString("x")}) {
            unlockWith(lock, wrong);
            openAfterWrong.push_back(lock->isVisible());
            focusAfterWrong.push_back(QApplication::focusWidget());
        }
        unlockWith(lock, "secret");
    });
    EXPECT_TRUE(unlocked);
    EXPECT_EQ(openAfterWrong, std::vector<bool>(5, true));
    for (QWidget* focused : focusAfterWrong) EXPECT_EQ(focused, edit);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 5u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text, "密码错误!");
        EXPECT_EQ(message.caption, "信息");
        EXPECT_EQ(message.flags, ui::MB_OK | ui::MB_ICONINFORMATION);
    }
}

TEST_F(LockScreenTest, NoWayOfClosingButTheRightPasswordUnlocks) {
    TOvDeskTop& desk = newSession();
    struct Attempt {
        const char* name;
        std::function<void(Tfrm_lockscreen*)> act;
    };
    const Attempt attempts[] = {
        {"Alt+F4 in the edit", [](Tfrm_lockscreen* lock) { QTest::keyClick(lock->edt_password, Qt::Key_F4, Qt::AltModifier); }},
        {"Alt+F4 on the window", [](Tfrm_lockscreen* lock) { QTest::keyClick(lock, Qt::Key_F4, Qt::AltModifier); }},
        {"Esc in the edit", [](Tfrm_lockscreen* lock) { QTest::keyClick(lock->edt_password, Qt::Key_Escape); }},
        {"Esc on the button", [](Tfrm_lockscreen* lock) { QTest::keyClick(lock->btn_unlock, Qt::Key_Escape); }},
        {"the window manager's close", [](Tfrm_lockscreen* lock) { EXPECT_FALSE(lock->close()); }},
        {"reject", [](Tfrm_lockscreen* lock) { lock->reject(); }},
    };
    for (const auto& attempt : attempts) {
        bool openAfter = false;
        const bool unlocked = lockAndRun(desk.Mystery().ScramblePassword("secret"), [&](Tfrm_lockscreen* lock) {
            attempt.act(lock);
            openAfter = lock->isVisible() && !lock->Unlocked();
            unlockWith(lock, "secret");
        });
        EXPECT_TRUE(openAfter) << attempt.name;
        EXPECT_TRUE(unlocked) << attempt.name;
    }
    // The window offers no close box, only minimising (Qt adds its system-menu hint to any window
    // with a caption button, but without the close hint the menu cannot close it either).
    Tfrm_lockscreen lock;
    EXPECT_FALSE(lock.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(lock.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(lock.btn_unlock->isDefault());
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(LockScreenTest, EscLeavesTheTypedPasswordAsItIs) {
    TOvDeskTop& desk = newSession();
    QString afterEsc;
    const bool unlocked = lockAndRun(desk.Mystery().ScramblePassword("secret"), [&](Tfrm_lockscreen* lock) {
        type(lock->edt_password, "secr");
        QTest::keyClick(lock->edt_password, Qt::Key_Escape);
        afterEsc = lock->edt_password->text();
        type(lock->edt_password, "et");
        lock->btn_unlock->click();
    });
    EXPECT_EQ(afterEsc, QString("secr"));
    EXPECT_TRUE(unlocked);
    EXPECT_TRUE(shownTexts().empty());
}
