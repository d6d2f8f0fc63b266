// The login dialog as the session shows it, the browse list of used hosts, and the splash window;
// Enter on the dialog, the password character of every password edit, and Qt's Chinese texts.
#include <fstream>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include "client/controls/ovedit.h"
#include "client/controls/qt_translations.h"
#include "client/forms/application.h"
#include "client/desktop/chgpassword_frm.h"
#include "client/desktop/lockscreen_frm.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/transtion_frm.h"
#include "platform/registry.h"
#include "tests/client/desktop/desktop_fixture.h"

// Every test starts with a new session whose startup settings are loaded; a failed load stops the
// test in SetUp, before its body runs.
class LoginDialogTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(newSession().LoadStartupSettings());
    }
    // A reference into the session's own settings: the tests preset it before a dialog opens and
    // read it afterwards to see what was saved.
    TDesktop& desktopSettings() { return session->Register().Desktop(); }
};

// On the server machine the host edit is disabled, the stored host is shown with its blanks, and
// OK leaves it untouched. The typed password is kept scrambled, and unscrambling it gives back
// "pw".
TEST_F(LoginDialogTest, OnTheServerMachineTheHostIsShownButLockedAndSavedUnchanged) {
    desktopSettings().SetRemoteHost(" saved-host ");
    desktopSettings().SetLoginName("clerk");
    // The handler runs inside the dialog's modal loop, so it is registered before the call that
    // opens the dialog, and it must close the dialog for that call to return.
    whenModal<Tfrm_login>([](Tfrm_login* dialog) {
        EXPECT_FALSE(dialog->edt_server->isEnabled());
        EXPECT_EQ(dialog->GetServer(), " saved-host ");
        EXPECT_EQ(dialog->GetLoginName(), "clerk");
        EXPECT_EQ(dialog->windowTitle(), QString("用户登录"));
        dialog->edt_password->setText("pw");
        dialog->btn_Ok->click();
    });
    ASSERT_TRUE(session->ShowLoginDialog());
    EXPECT_EQ(desktopSettings().GetRemoteHost(), " saved-host ");
    EXPECT_EQ(session->Mystery().UnscramblePassword(session->Password()), "pw");
}

// Each edit is captioned as the help page names its field, the caption left of the edit.
TEST_F(LoginDialogTest, EveryFieldCarriesTheCaptionTheHelpPageNames) {
    // The dialog is shown because a label of a hidden window never counts as visible.
    Tfrm_login dialog;
    dialog.show();
    const struct {
        TOvEdit* edit;
        const char* caption;
    } fields[] = {{dialog.edt_server, "服务器"}, {dialog.edt_name, "用户名"}, {dialog.edt_password, "口令"}};
    for (const auto& field : fields) {
        TOvLabel* label = field.edit->_EditLabel();
        EXPECT_EQ(label->Caption(), QString::fromUtf8(field.caption)) << field.edit->objectName().toStdString();
        EXPECT_TRUE(label->isVisible()) << field.caption;
        // The label must end at or before the edit's left edge. A label spanning 10..60 beside an
        // edit starting at 64 passes; any overlap fails.
        EXPECT_LE(label->geometry().right(), field.edit->geometry().left()) << field.caption;
        EXPECT_GE(label->geometry().left(), 0) << field.caption;
    }
}

TEST_F(LoginDialogTest, OnAClientMachineTheHostCanBeTypedAndIsSavedAsTyped) {
    orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
    // Removing the product's Console key is what turns this machine into a client; the assert
    // stops a stale key from leaving the server setup in place.
    ASSERT_TRUE(registry.deleteKey(session->Register().ProductPath() + "\\Console"));
    whenModal<Tfrm_login>([](Tfrm_login* dialog) {
        EXPECT_TRUE(dialog->edt_server->isEnabled());
        dialog->SetServer(" server-2 ");
        dialog->SetLoginName(" admin ");
        dialog->btn_Ok->click();
    });
    ASSERT_TRUE(session->ShowLoginDialog());
    // The host is saved with its blanks; the connection trims it later. The name waits for the
    // server's acceptance before the settings keep it.
    EXPECT_EQ(desktopSettings().GetRemoteHost(), " server-2 ");
    // Unlike the host, the name comes back trimmed: " admin " is kept as "admin".
    EXPECT_EQ(desktopSettings().GetLoginName(), "admin");
    // An empty password is accepted and kept scrambled.
    EXPECT_EQ(session->Password(), session->Mystery().ScramblePassword(""));
}

// With an empty name, OK shows exactly one message, the dialog stays open and the focus returns to
// the name. Rejecting then makes ShowLoginDialog return false.
TEST_F(LoginDialogTest, AnEmptyNameIsRefusedWithTheEditsWarningAndTheDialogStaysOpen) {
    desktopSettings().SetLoginName("");
    whenModal<Tfrm_login>([this](Tfrm_login* dialog) {
        dialog->btn_Ok->click();
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].caption, "提示");
        EXPECT_EQ(shown()[0].text, "用户名：不允许为空！");
        EXPECT_EQ(dialog->focusWidget(), dialog->edt_name);
        dialog->reject();
    });
    EXPECT_FALSE(session->ShowLoginDialog());
}

TEST_F(LoginDialogTest, AltF4LeavesTheDialogOpenWhileEscAndTheCloseBoxCancelIt) {
    // Each round first checks that Alt+F4 does nothing, then cancels by the way under test.
    for (const char* way : {"Esc", "close box"}) {
        SCOPED_TRACE(way);
        // Reset every round, so the check after the second round does not rest on the first.
        desktopSettings().SetLoginName("before");
        whenModal<Tfrm_login>([way](Tfrm_login* dialog) {
            dialog->edt_name->setFocus();
            QTest::keyClick(dialog->edt_name, Qt::Key_F4, Qt::AltModifier);
            EXPECT_TRUE(dialog->isVisible());
            if (std::string(way) == "Esc") {
                QTest::keyClick(dialog->edt_name, Qt::Key_Escape);
            } else {
                // A changed name is typed before closing, to show that closing throws it away.
                dialog->SetLoginName("typed");
                dialog->close();
            }
        });
        EXPECT_FALSE(session->ShowLoginDialog());
        // A cancelled dialog saves nothing.
        EXPECT_EQ(desktopSettings().GetLoginName(), "before");
    }
}

// Used hosts are collapsed regardless of case and the newest spelling is kept in front. alpha,
// beta, ALPHA gives ALPHA:5135 followed by beta, two entries in all.
TEST_F(LoginDialogTest, BrowsingOffersTheHostsUsedBeforeAndTakesATypedOne) {
    desktopSettings().AddUsedHost("alpha:5135");
    desktopSettings().AddUsedHost("beta");
    desktopSettings().AddUsedHost("ALPHA:5135");  // used again: first, and once
    Tfrm_login dialog;
    dialog.SetUsedHosts(desktopSettings().GetUsedHosts());
    dialog.SetServer("old");
    whenModal<QDialog>([](QDialog* browser) {
        EXPECT_EQ(browser->objectName(), QString("dlg_browse_server"));
        auto* hosts = browser->findChild<QComboBox*>("cmb_hosts");
        ASSERT_NE(hosts, nullptr);
        ASSERT_EQ(hosts->count(), 2);
        EXPECT_EQ(hosts->itemText(0), QString("ALPHA:5135"));
        EXPECT_EQ(hosts->itemText(1), QString("beta"));
        // A host that is not in the list is typed into the combo; accepting takes the edit text,
        // not a list item.
        hosts->setEditText("gamma");
        browser->accept();
    });
    // Calls the browse button's handler directly; it opens the browse dialog modally and returns
    // once the handler closes it.
    dialog.edt_server_EditButtons0_OnClick();
    EXPECT_EQ(dialog.GetServer(), "gamma");

    // A rejected browse keeps the host from the previous round, "gamma".
    whenModal<QDialog>([](QDialog* browser) { browser->reject(); });
    dialog.edt_server_EditButtons0_OnClick();
    EXPECT_EQ(dialog.GetServer(), "gamma");
}

// With no cover file, and with a file that is not an image, the splash simply has no picture. A
// real 40×30 JPEG is loaded at its own size.
TEST_F(LoginDialogTest, TheSplashShowsTheCoverPictureWhenThereIsOneAndIgnoresABadOne) {
    const std::filesystem::path images = folder() / "install" / "Desktop" / "Image";
    EXPECT_TRUE(Tfrm_Transtion(desktopSettings().GetInstallPath()).Picture().isNull());

    std::filesystem::create_directories(images);
    std::ofstream(images / "Cover.jpg") << "not a picture";
    EXPECT_TRUE(Tfrm_Transtion(desktopSettings().GetInstallPath()).Picture().isNull());

    QImage cover(40, 30, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    ASSERT_TRUE(cover.save(QString::fromStdString((images / "Cover.jpg").string()), "JPG"));
    Tfrm_Transtion splash(desktopSettings().GetInstallPath());
    EXPECT_EQ(splash.Picture().size(), QSize(40, 30));
    splash.show();
    EXPECT_TRUE(splash.isVisible());
    // HideFading leaves the window hidden and its opacity back at exactly 1.0, so the next show is
    // not drawn faded.
    splash.HideFading();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.windowOpacity(), 1.0);
}

// Enter in the name moves to the password. Enter in the password only moves the focus to OK
// without accepting, and Enter on the focused OK logs in.
TEST_F(LoginDialogTest, EnterStepsFromTheNameToThePasswordToTheMarkedButtonWhichThenLogsIn) {
    desktopSettings().SetLoginName("admin");
    whenModal<Tfrm_login>([](Tfrm_login* dialog) {
        dialog->edt_name->setFocus();
        QTest::keyClick(dialog->edt_name, Qt::Key_Return);
        EXPECT_EQ(dialog->focusWidget(), dialog->edt_password);
        type(dialog->edt_password, "pw");
        QTest::keyClick(dialog->edt_password, Qt::Key_Return);
        // The step alone: the button now has the focus, and the dialog is still open.
        EXPECT_EQ(dialog->focusWidget(), dialog->btn_Ok);
        EXPECT_TRUE(dialog->isVisible());
        // The style draws the focus mark on the button, as after Tab.
        QStyleOption option;
        option.initFrom(dialog->btn_Ok);
        EXPECT_TRUE(option.state & QStyle::State_HasFocus);
        EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
        QTest::keyClick(dialog->btn_Ok, Qt::Key_Return);
        // If Enter did not close the dialog, it is rejected so that ShowLoginDialog returns and
        // the assert below fails instead of hanging.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter on the focused button did not log in";
            dialog->reject();
        }
    });
    ASSERT_TRUE(session->ShowLoginDialog());
    EXPECT_EQ(session->Mystery().UnscramblePassword(session->Password()), "pw");
}

TEST_F(LoginDialogTest, PasswordsShowAsStarsInEveryPasswordEdit) {
    Tfrm_login login;
    Tfrm_lockscreen lock;
    Tchgpw_frm change(*session);
    // All five password edits on the three forms are checked the same way.
    for (TOvEdit* edit : {login.edt_password, lock.edt_password, change.edt_oldps, change.edt_newps, change.edt_Renewps}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        type(edit, "pw中");
        EXPECT_EQ(edit->text(), QString("pw中"));
        // One star per character, the Chinese one included: three characters give "***", while
        // text() keeps the real input.
        EXPECT_EQ(edit->displayText(), QString("***"));
    }
}

TEST_F(LoginDialogTest, QtsOwnDialogsSpeakChineseOnceItsTranslationsAreLoaded) {
    // The translations are loaded before the button box is made, and loading must succeed.
    ASSERT_TRUE(orvex::client::LoadQtTranslations());
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QString("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
}
