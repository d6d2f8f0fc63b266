// The password dialog against the real server in this process: a change the server takes (and
// the next login and the lock screen then want), the server's refusal of a wrong old password,
// new passwords that do not agree (refused before any call), empty ones (sent), cancelling, and a
// failure of the call reported without closing the dialog.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "client/controls/ovedit.h"
#include "client/desktop/chgpassword_frm.h"
#include "client/desktop/lockscreen_frm.h"
#include "tests/client/desktop/desktop_fixture.h"

namespace ui = orvex::ui;

namespace {

// The message the dialog itself shows when the two new passwords differ; the mismatch and Enter
// tests expect exactly this text, once for each press of OK.
const char* const kMismatch = "两次新密码输入不一致,请重新输入新密码";
// The information message after a change the server took; it is also expected when both new
// passwords are empty, because those count as equal.
const char* const kChanged = "密码修改成功";
// The refusal for a wrong old password; the tests expect it only once the server has been asked.
const char* const kWrongOld = "输入的旧密码不对,请重新输入!";

// The texts typed, in order, into the old, new and repeated new edits; an empty QString types
// nothing and leaves that edit empty.
struct Typed {
    QString oldps, newps, renewps;
};

class ChgPasswordTest : public DesktopTest {
protected:
    // Runs the dialog as the desktop does: exec(), and on acceptance the session keeps the new
    // password. While it is open, types the texts and runs the action; a dialog still open after
    // that is cancelled, so that a failing test does not hang.
    int runDialog(const Typed& typed, const std::function<void(Tchgpw_frm*)>& action, std::string* newPassword = nullptr) {
        // Armed before exec() because exec() blocks; the callback runs inside exec()'s own event
        // loop once this dialog is the active modal widget.
        whenModal<Tchgpw_frm>([&](Tchgpw_frm* dialog) {
            type(dialog->edt_oldps, typed.oldps);
            type(dialog->edt_newps, typed.newps);
            type(dialog->edt_Renewps, typed.renewps);
            action(dialog);
            // After a refused OK the dialog is still open, and this click ends exec() with
            // Rejected.
            if (dialog->isVisible()) dialog->btn_cancel->click();
        });
        // Built on the fixture's current session, so a test must call loggedIn or newSession
        // before runDialog.
        Tchgpw_frm dialog(*session);
        const int result = dialog.exec();
        // Only acceptance hands the new password to the desktop instance; lockScreenTakes reads it
        // back from there, so a refused or cancelled dialog leaves the lock screen's password as
        // it was.
        if (result == QDialog::Accepted) TOvDeskTop::Instance()->SetPasswordText(dialog.NewPassword());
        // Read whatever the result, so tests can check it is empty after a refusal or cancel and
        // scrambled after acceptance.
        if (newPassword) *newPassword = dialog.NewPassword();
        return result;
    }

    static void pressOk(Tchgpw_frm* dialog) { dialog->btn_ok->click(); }

    // Whether the server takes the login now, in a new session (which replaces the current one).
    bool serverAccepts(const std::string& password) {
        // Replaces the session, so a TOvDeskTop& a test got from loggedIn no longer refers to the
        // live one; every test calls this after its last use of that reference.
        TOvDeskTop& desk = newSession();
        EXPECT_TRUE(desk.LoadStartupSettings());
        desk.Register().Desktop().SetLoginName("admin");
        desk.SetPasswordText(desk.Mystery().ScramblePassword(password));
        EXPECT_TRUE(desk.ConnectServer());
        EXPECT_TRUE(desk.LoadSystemInfo());
        // The same steps as loggedIn, but the login result is returned rather than expected true,
        // so a refused password gives false.
        return desk.LoginOperator();
    }

    // Whether the lock screen with the session's kept password opens for the typed text.
    bool lockScreenTakes(const QString& typed) {
        bool stillOpen = false;
        whenModal<Tfrm_lockscreen>([&](Tfrm_lockscreen* lock) {
            type(lock->edt_password, typed);
            lock->btn_unlock->click();
            // An unlock that closes the lock screen means the text was taken; if it is still
            // visible, done(Rejected) ends its modal loop so that ShowLockScreen returns.
            stillOpen = lock->isVisible();
            if (stillOpen) lock->done(QDialog::Rejected);
        });
        // The lock screen checks against the password the desktop instance keeps, which runDialog
        // changes only on acceptance.
        ShowLockScreen(TOvDeskTop::Instance()->Password());
        return !stillOpen;
    }
};

}  // namespace

TEST_F(ChgPasswordTest, ShowsItsFieldsAndTexts) {
    loggedIn();
    Tchgpw_frm dialog(*session);
    EXPECT_EQ(dialog.objectName(), "chgpw_frm");
    EXPECT_EQ(dialog.windowTitle(), "修改密码");
    EXPECT_EQ(dialog.size(), QSize(400, 184));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    const std::pair<TOvEdit*, QString> edits[] = {
        {dialog.edt_oldps, "原密码"}, {dialog.edt_newps, "新密码"}, {dialog.edt_Renewps, "确认新密码"}};
    for (const auto& [edit, caption] : edits) {
        EXPECT_EQ(edit->_EditLabel()->Caption(), caption);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << caption.toStdString();
        EXPECT_TRUE(edit->font().bold()) << caption.toStdString();
    }
    EXPECT_EQ(dialog.btn_ok->text(), "确认");
    EXPECT_EQ(dialog.btn_cancel->text(), "取消");
    auto* memo = dialog.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), "   设置当前操作员进入系统的密码,改变密码时必须\n\n输入旧的密码,再连续输入两次新密码,并确认。");
    EXPECT_FALSE(memo->isEnabled());
    // Before any OK the dialog holds no new password.
    EXPECT_TRUE(dialog.NewPassword().empty());
}

TEST_F(ChgPasswordTest, AChangeTheServerTakesIsWhatTheNextLoginAndTheLockScreenWant) {
    TOvDeskTop& desk = loggedIn();
    const std::string oldKept = desk.Password();
    std::string newPassword;
    // "secret" is the fixture's admin password, so the server takes the change from it to "新口令9".
    EXPECT_EQ(runDialog({"secret", "新口令9", "新口令9"}, pressOk, &newPassword), QDialog::Accepted);
    // The dialog keeps the scrambled form that loggedIn also passes to SetPasswordText, not the
    // typed text.
    EXPECT_EQ(newPassword, desk.Mystery().ScramblePassword("新口令9"));
    EXPECT_NE(desk.Password(), oldKept);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kChanged);
    EXPECT_EQ(messages[0].caption, "信息");
    EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONINFORMATION);

    EXPECT_FALSE(lockScreenTakes("secret"));
    EXPECT_TRUE(lockScreenTakes("新口令9"));

    // Each call opens a fresh session; the old password is now refused with the login error, and
    // the new one is taken.
    EXPECT_FALSE(serverAccepts("secret"));
    EXPECT_EQ(shownTexts().back(), "用户密码输入错误！");
    EXPECT_TRUE(serverAccepts("新口令9"));
}

TEST_F(ChgPasswordTest, AWrongOldPasswordShowsTheServersTextAndKeepsTheDialogOpen) {
    TOvDeskTop& desk = loggedIn();
    const std::string kept = desk.Password();
    bool openAfter = false;
    // A non-empty start value, so the empty check below can only pass if the dialog actually
    // cleared it.
    std::string newAfter = "unset";
    const int result = runDialog({"wrong", "abc", "abc"}, [&](Tchgpw_frm* dialog) {
        pressOk(dialog);
        openAfter = dialog->isVisible();
        newAfter = dialog->NewPassword();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_TRUE(newAfter.empty());
    EXPECT_EQ(result, QDialog::Rejected);
    // Exactly one message: the refusal, and no success message after it.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kWrongOld});
    EXPECT_EQ(desk.Password(), kept);
    // The server still takes the old password, so nothing changed there.
    EXPECT_TRUE(serverAccepts("secret"));
}

TEST_F(ChgPasswordTest, NewPasswordsThatDifferAreRefusedBeforeAnyServerCall) {
    // The old password is wrong too: had the server been asked, its refusal would show.
    const Typed cases[] = {
        {"wrong", "abc", "abd"},
        {"wrong", "abc", ""},
        {"wrong", "", "abc"},
        {"wrong", "abc", "abc "},  // compared exactly, blanks included
        {"wrong", "口令", "口今"},
    };
    loggedIn();
    for (const auto& c : cases) {
        // Cleared for each case, so the single expected message is this case's own.
        recorder->clear();
        bool openAfter = false;
        QWidget* focusAfter = nullptr;
        QWidget* newEdit = nullptr;
        const int result = runDialog(c, [&](Tchgpw_frm* dialog) {
            pressOk(dialog);
            openAfter = dialog->isVisible();
            focusAfter = QApplication::focusWidget();
            newEdit = dialog->edt_newps;
        });
        const std::string name = (c.newps + " / " + c.renewps).toStdString();
        EXPECT_EQ(result, QDialog::Rejected) << name;
        EXPECT_TRUE(openAfter) << name;
        // After the mismatch the focus goes back to the new-password edit for retyping.
        EXPECT_EQ(focusAfter, newEdit) << name;
        const auto messages = shown();
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].text, kMismatch) << name;
        EXPECT_EQ(messages[0].caption, "信息") << name;
        EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONINFORMATION) << name;
    }
    // No case reached the server: the admin password is unchanged.
    EXPECT_TRUE(serverAccepts("secret"));
}

TEST_F(ChgPasswordTest, EqualEmptyNewPasswordsAreSentAndTheServerDecides) {
    TOvDeskTop& desk = loggedIn();
    std::string newPassword;
    // Two empty texts pass the local equality check, and the server takes them.
    EXPECT_EQ(runDialog({"secret", "", ""}, pressOk, &newPassword), QDialog::Accepted);
    EXPECT_EQ(newPassword, desk.Mystery().ScramblePassword(""));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kChanged});
    EXPECT_TRUE(lockScreenTakes(""));
    EXPECT_TRUE(serverAccepts(""));
}

TEST_F(ChgPasswordTest, CancellingLeavesTheKeptPasswordAsItWas) {
    struct Case {
        const char* name;
        std::function<void(Tchgpw_frm*)> cancel;
    };
    // Esc is sent to a child widget rather than to the dialog, so it must reach the dialog to
    // cancel it, as a key the user presses would.
    const Case cases[] = {
        {"the cancel button", [](Tchgpw_frm* dialog) { dialog->btn_cancel->click(); }},
        {"Esc", [](Tchgpw_frm* dialog) { QTest::keyClick(dialog->btn_ok, Qt::Key_Escape); }},
        {"closing the window", [](Tchgpw_frm* dialog) { dialog->close(); }},
    };
    TOvDeskTop& desk = loggedIn();
    const std::string kept = desk.Password();
    for (const auto& c : cases) {
        recorder->clear();
        bool closedByCancel = false;
        // A non-empty start value, so the empty check proves the cancelled dialog holds no new
        // password.
        std::string newPassword = "unset";
        const int result = runDialog({"secret", "abc", "abc"}, [&](Tchgpw_frm* dialog) {
            c.cancel(dialog);
            closedByCancel = !dialog->isVisible();
        }, &newPassword);
        EXPECT_TRUE(closedByCancel) << c.name;
        EXPECT_EQ(result, QDialog::Rejected) << c.name;
        EXPECT_TRUE(newPassword.empty()) << c.name;
        EXPECT_EQ(desk.Password(), kept) << c.name;
        // Cancelling shows no message at all.
        EXPECT_TRUE(shownTexts().empty()) << c.name;
    }
    // The old password still opens both the lock screen and the server.
    EXPECT_TRUE(lockScreenTakes("secret"));
    EXPECT_TRUE(serverAccepts("secret"));
}

TEST_F(ChgPasswordTest, EnterStepsThroughTheFieldsAndOnlyAFocusedButtonTakesIt) {
    loggedIn();
    std::vector<QWidget*> focusAfterEnter;
    std::vector<QWidget*> fields;
    bool openBeforeButton = false;
    // The two new passwords differ, so a press of OK shows the mismatch text, which makes the
    // press visible.
    const int result = runDialog({"secret", "abc", "abd"}, [&](Tchgpw_frm* dialog) {
        fields = {dialog->edt_newps, dialog->edt_Renewps, dialog->btn_ok};
        dialog->edt_oldps->setFocus();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focusAfterEnter.push_back(QApplication::focusWidget());
        }
        // After three Enters in the edits the dialog is open and nothing has been shown, so Enter
        // in an edit only moves the focus and never presses OK.
        openBeforeButton = dialog->isVisible() && shownTexts().empty();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // on btn_ok now
    });
    EXPECT_EQ(focusAfterEnter, fields);
    EXPECT_TRUE(openBeforeButton);
    // The fourth Enter, on the focused OK button, pressed it: the mismatch message below proves
    // it, and the refusal left the dialog for runDialog to cancel.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kMismatch});
}

TEST_F(ChgPasswordTest, AFailedCallIsReportedAndTheDialogStaysOpen) {
    // A session that never connected has no client object to call.
    newSession();
    bool openAfter = false;
    const int result = runDialog({"secret", "abc", "abc"}, [&](Tchgpw_frm* dialog) {
        pressOk(dialog);
        openAfter = dialog->isVisible();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(result, QDialog::Rejected);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    // Only the error icon and a non-empty text are checked; the wording comes from the failed
    // call.
    EXPECT_EQ(messages[0].flags, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_FALSE(messages[0].text.empty());
}
