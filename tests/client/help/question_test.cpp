// "我有问题" and "关于" opened from the desktop's help menu on a logged-in single-user installation,
// the question mailed to a real SMTP server on loopback (aiosmtpd) with the account of the
// product's settings.
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "client/controls/ovedit.h"
#include "client/controls/ovmemo.h"
#include "client/controls/qt_ui_service.h"
#include "client/desktop/desktop.h"
#include "client/help/ovemail.h"
#include "client/help/question_frm.h"
#include "platform/registry.h"
#include "shared/g_mystery.h"
#include "shared/utl_public.h"
#include "tests/client/desktop/desktop_fixture.h"
#include "tests/client/help/smtp_test_server.h"

namespace {

namespace ui = orvex::ui;

// The one account every test server accepts for AUTH LOGIN; the fixture writes it as the settings'
// user, so the login succeeds unless a case changes the password.
const char* const kMailUser = "support";
// Contains the word "Secret", as does the wrong password in the refusal cases; those cases search
// every shown text for that word to prove no password reaches the user.
const char* const kMailPassword = "Mail-Secret 7";
// Kept as UTF-8 bytes and turned into a QString with fromUtf8 at each use, so the memo's text can
// be compared with it after a failed send.
const char* const kQuestion = "打印预览时报表空白。";

// What the user reads when nobody listens at the mail server's port.
std::string unreachable(int port) {
    // The form's text is compared with this byte for byte, so the port must be the one the form
    // was set to, not the server's.
    return "连接网络失败：无法连接邮件服务器 127.0.0.1:" + std::to_string(port) +
           "。请检查网络；邮件服务器的名称或端口不对时，请在本机运行 orvex-install --smtp-server <邮件服务器> 重新设置。";
}

}  // namespace

// Each test starts from the base fixture's logged-in installation with mail settings that point at
// loopback; the port is not in the settings and is set on each form with SetPort, because every
// test server takes a port of its own.
class QuestionTest : public DesktopTest {
protected:
    // The base SetUp runs first, so these values are written after whatever it prepared and are
    // the ones the form reads.
    void SetUp() override {
        DesktopTest::SetUp();
        // Only the host is stored; a test that starts no server and never sets a port would try
        // the form's default port 25.
        setProductValue("SmtpServer", "127.0.0.1");
        setProductValue("UserID", kMailUser);
        // The settings keep the mail password scrambled, as they keep the login password.
        setProductValue("LoginKey", TMystery().ScramblePassword(kMailPassword));
        // The test servers offer no TLS: the settings say that this one takes logins in clear.
        setProductValue("SmtpLoginInClear", "127.0.0.1");
    }
    // The desktop is destroyed before the base fixture's teardown, so it never outlives the
    // logged-in state it was built from.
    void TearDown() override {
        desktop.reset();
        DesktopTest::TearDown();
    }
    // ASSERT_TRUE inside a void helper returns only from the helper: when the key cannot be opened
    // the write is skipped and the test goes on with that failure recorded. The key argument is
    // appended straight after the product name, so a subkey must start with a backslash, e.g.
    // "\\Console" for the support address.
    static void setProductValue(const char* name, const std::string& value, const char* key = "") {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        ASSERT_TRUE(registry.openKey(std::string("software\\Orvex Information Technology\\") + kProduct + key, true));
        registry.writeString(name, value);
    }
    // Stored in the member so that TearDown, or a loop's desktop.reset(), destroys it; calling
    // this again replaces and destroys the previous desktop.
    Tfrm_DeskTop& started() {
        desktop = std::make_unique<Tfrm_DeskTop>(loggedIn());
        desktop->show();
        EXPECT_TRUE(desktop->InitAfterLogin());
        return *desktop;
    }
    // Opens the question window from the menu and runs the action in it; returns when it is gone.
    void inQuestionWindow(std::function<void(Tfrm_Question*)> action) {
        // whenModal must be registered before the menu action is triggered, because trigger() does
        // not return until the modal window has closed.
        Tfrm_DeskTop& window = started();
        bool opened = false;
        whenModal<Tfrm_Question>([&](Tfrm_Question* form) {
            opened = true;
            action(form);
            // If the action left the window open, closing it here lets the modal loop end;
            // otherwise trigger() would block the test.
            if (form->isVisible()) form->close();
        });
        window.findChild<QAction*>(QStringLiteral("N_Question"))->trigger();
        EXPECT_TRUE(opened);
        // The form is looked up among the desktop's children after trigger() returns, so an empty
        // list means the window deleted itself on close.
        EXPECT_TRUE(window.findChildren<Tfrm_Question*>().isEmpty()) << "the window is freed after it closed";
    }
    // Focus comes first so the typed keys reach the memo, where its byte limit applies to each key
    // as it is typed.
    static void write(Tfrm_Question* form, const QString& text) {
        form->mmo_content->setFocus();
        type(form->mmo_content, text);
    }
    // Empty when the form is idle; it holds the connecting text only while a send is under way.
    static QString status(Tfrm_Question* form) { return form->StatusBar1->currentMessage(); }
    // With ORVEX_SHOTS=<folder> (under xvfb-run), the next error message is also shown in the
    // program's own box over the window, and the screen with it is saved as <folder>/<name>.png.
    void shootNextError(const std::string& name) {
        const char* folder = std::getenv("ORVEX_SHOTS");
        if (folder == nullptr || *folder == '\0') return;
        const QString path = QString::fromStdString(std::string(folder) + "/" + name + ".png");
        recorder->onShown([this, path](const ui::RecordingUiService::Shown& shown) {
            // Confirmations and information boxes pass by; only an error box is shot.
            if (shown.kind != ui::DialogKind::mtError) return;
            recorder->onShown(nullptr);
            QTimer::singleShot(300, [path] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    EXPECT_TRUE(box->screen()->grabWindow(0).save(path));
                    box->close();
                }
            });
            QtUiService().messageDialog(shown.text, shown.kind, shown.buttons);
        });
    }

    std::unique_ptr<Tfrm_DeskTop> desktop;
};

// Besides the labels, this pins the mail component's defaults: port 25, a 10 s bound on each
// answer, and the LOGIN mechanism.
TEST_F(QuestionTest, OpensFromTheHelpMenuWithTheReleaseSubject) {
    inQuestionWindow([&](Tfrm_Question* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("我有问题"));
        EXPECT_EQ(form->size(), QSize(468, 273));
        EXPECT_FALSE(form->edt_subject->isEnabled());
        EXPECT_EQ(form->edt_subject->text(), QStringLiteral("发布日期:2026-12-13澄岳ERP问题提交"));
        EXPECT_EQ(form->edt_subject->_EditLabel()->text(), QStringLiteral("主题"));
        EXPECT_EQ(form->mmo_content->_EditLabel()->text(), QStringLiteral("便笺内容"));
        EXPECT_EQ(form->btn_Ok->text(), QStringLiteral("发送"));
        EXPECT_EQ(form->btn_Cancel->text(), QStringLiteral("退出"));
        EXPECT_EQ(form->OvEmail1->Port(), 25);
        EXPECT_EQ(form->OvEmail1->AnswerWithinSeconds(), 10);
        EXPECT_TRUE(form->OvEmail1->UseLoginAuthentication());
        // Esc closes the window wherever the focus is.
        form->mmo_content->setFocus();
        // The key goes to the memo, not the form, to show that Esc works even with focus inside a
        // multi-line edit.
        QTest::keyClick(form->mmo_content, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    });
}

// Worked example: 130 characters at two bytes each would be 260 bytes, so only 125 are kept (125 ×
// 2 = 250). A single-byte "a" is then refused too, because the 250 bytes are already used.
TEST_F(QuestionTest, TheQuestionTakesAtMost250Bytes) {
    inQuestionWindow([&](Tfrm_Question* form) {
        write(form, QString(130, QChar(0x95EE)));  // 问: two bytes each
        EXPECT_EQ(form->mmo_content->toPlainText(), QString(125, QChar(0x95EE)));
        type(form->mmo_content, QStringLiteral("a"));
        EXPECT_EQ(form->mmo_content->toPlainText().size(), 125);
    });
}

// An empty memo is rejected before any confirmation, so exactly one message is shown. A cancelled
// confirmation leaves the status empty and the window open.
TEST_F(QuestionTest, AnEmptyQuestionOrACancelledQuestionNeverConnects) {
    SmtpTestServer server(kMailUser, kMailPassword);
    inQuestionWindow([&](Tfrm_Question* form) {
        form->OvEmail1->SetPort(server.port());
        form->btn_Ok->click();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, "便笺内容：不允许为空！");

        recorder->clear();
        write(form, QString::fromUtf8(kQuestion));
        recorder->answer(ui::mrCancel);
        form->btn_Ok->click();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, "是否立即提交您的问题?");
        EXPECT_EQ(shown()[0].buttons, ui::mbOK | ui::mbCancel);
        EXPECT_TRUE(status(form).isEmpty());
        EXPECT_TRUE(form->isVisible());
    });
    // Gives the server time to print a connection event, if one had come, before the absence of
    // "connected" is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.events("connected").empty()) << server.output();
}

TEST_F(QuestionTest, WithoutAMailAccountTheQuestionSaysWhatIsMissingAndHowToSetIt) {
    SmtpTestServer server(kMailUser, kMailPassword);
    struct Case {
        const char* behaviour;
        const char* name;
        const char* key;
    };
    // Each case clears one setting; the support address lives under the Console subkey.
    for (const Case& c : {Case{"no mail server", "SmtpServer", ""}, Case{"no support address", "Email", "\\Console"}}) {
        SCOPED_TRACE(c.behaviour);
        recorder->clear();
        setProductValue(c.name, "", c.key);
        inQuestionWindow([&](Tfrm_Question* form) {
            write(form, QString::fromUtf8(kQuestion));
            form->OvEmail1->SetPort(server.port());
            form->btn_Ok->click();
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_TRUE(shown()[0].text.starts_with("没有设置提交问题所用的邮件帐户")) << shown()[0].text;
            EXPECT_NE(shown()[0].text.find("orvex-install --smtp-server"), std::string::npos) << shown()[0].text;
            EXPECT_TRUE(form->isVisible());
        });
        // Both values are restored after every case, so the second case has only its own setting
        // missing.
        setProductValue("SmtpServer", "127.0.0.1");
        setProductValue("Email", "support@orvex.example", "\\Console");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.events("connected").empty()) << server.output();
}

// The first click fails against a port where nothing listens; the second, to the live server, must
// still work, so the failure leaves the form ready to send again.
TEST_F(QuestionTest, ARefusedConnectionIsReportedAndTheQuestionCanBeSentAgain) {
    SmtpTestServer server(kMailUser, kMailPassword);
    std::vector<std::string> statusWhileShown;
    inQuestionWindow([&](Tfrm_Question* form) {
        // Records the status bar at the moment each message is shown, to prove when the connecting
        // text is set and cleared.
        recorder->onShown([&](const ui::RecordingUiService::Shown&) { statusWhileShown.push_back(status(form).toStdString()); });
        write(form, QString::fromUtf8(kQuestion));
        form->OvEmail1->SetPort(SmtpTestServer::refusedPort());
        form->btn_Ok->click();
        // Two messages: the confirmation, then the connection error.
        ASSERT_EQ(shown().size(), 2u);
        EXPECT_EQ(shown()[1].text, unreachable(form->OvEmail1->Port()));
        EXPECT_EQ(shown()[1].kind, ui::DialogKind::mtError);
        EXPECT_EQ(shown()[1].buttons, ui::mbOK);
        EXPECT_TRUE(status(form).isEmpty());
        EXPECT_TRUE(form->isVisible());

        // The same question, now to the running server.
        form->OvEmail1->SetPort(server.port());
        form->btn_Ok->click();
    });
    // Worked trace: the first confirmation sees "", the connection error is shown while the
    // connecting text is still up, then the second confirmation and "提交完毕" (sent) both see "".
    EXPECT_EQ(statusWhileShown, (std::vector<std::string>{"", "正在连接.....", "", ""}));
    ASSERT_EQ(shownTexts().size(), 4u);
    EXPECT_EQ(shownTexts()[2], "是否立即提交您的问题?");
    EXPECT_EQ(shownTexts()[3], "提交完毕");
    // Waiting for the server's quit line makes sure the mail event has been printed before it is
    // counted.
    ASSERT_FALSE(server.waitFor("^(quit)$").empty()) << server.output();
    EXPECT_EQ(server.events("mail").size(), 1u) << server.output();
}

// The form is built directly rather than from the menu, so its port can be set before ShowModal,
// and ShowModal's result can be checked.
TEST_F(QuestionTest, TheQuestionGoesFromTheSupportAddressToItself) {
    SmtpTestServer server(kMailUser, kMailPassword);
    int result = ui::mrNone;
    Tfrm_DeskTop& window = started();
    Tfrm_Question* form = new Tfrm_Question(session->Register(), session->GlobalParams(), &window);
    form->OvEmail1->SetPort(server.port());
    bool ran = false;
    whenModal<Tfrm_Question>([&](Tfrm_Question* shownForm) {
        ran = true;
        write(shownForm, QStringLiteral("第一行"));
        // Return in the memo makes a line break, which reaches the mail as CRLF between the two
        // lines.
        QTest::keyClick(shownForm->mmo_content, Qt::Key_Return);
        type(shownForm->mmo_content, QStringLiteral("第二行"));
        shownForm->btn_Ok->click();
    });
    result = form->ShowModal();
    // The test made the form with new, so it deletes it after ShowModal has returned.
    delete form;
    EXPECT_TRUE(ran);
    // mrOk shows the window closes on its own after a successful send.
    EXPECT_EQ(result, ui::mrOk);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, "提交完毕");
    EXPECT_EQ(shown()[1].kind, ui::DialogKind::mtInformation);

    ASSERT_FALSE(server.waitFor("^(quit)$").empty()) << server.output();
    EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN support ok tls=no"});
    const std::vector<std::string> mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u) << server.output();
    // Who asks, from where and on which edition follow the question; the Message-ID is new and
    // in the support address's domain.
    const std::string body = "第一行\\r\\n第二行\\r\\n\\r\\n提问的操作员：系统管理员（登录名 admin）\\r\\n工作站：" +
                             utl_public::GetLocalHostName() + "\\r\\n版本：单机版";
    // The pattern fixes sender, recipient, headers and subject, leaves the body open, and requires
    // a Message-ID of 32 hex digits at the support address's domain.
    EXPECT_TRUE(std::regex_match(
        mails[0], std::regex("mail \\{\"from\": \"support@orvex\\.example\", \"rcpt\": \\[\"support@orvex\\.example\"\\], "
                             "\"header_from\": \"support@orvex\\.example\", \"header_to\": \"support@orvex\\.example\", "
                             "\"subject\": \"发布日期:2026-12-13澄岳ERP问题提交\", \"body\": \"(.*)\", "
                             "\"message_id\": \"<[0-9a-f]{32}@orvex\\.example>\", \"tls\": false\\}")))
        << mails[0];
    // The body is checked exactly here, because the regex above accepts any body.
    EXPECT_NE(mails[0].find("\"body\": \"" + body + "\""), std::string::npos) << mails[0];
    // The mail password shows nowhere.
    for (const std::string& text : shownTexts()) EXPECT_EQ(text.find(kMailPassword), std::string::npos);
}

TEST_F(QuestionTest, TheAccountThatOrvexInstallSetsSendsTheQuestion) {
    const char* const user = "helpdesk";
    const char* const password = "Pass 中文;9";
    SmtpTestServer server(user, password);
    // Cleared first, so the only permission to log in without TLS comes from the install program's
    // own flag.
    setProductValue("SmtpLoginInClear", "");
    // The account and address an administrator gives the installation, over the fixture's, with
    // the word that this server, without TLS, takes logins in clear.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(ORVEX_INSTALL_PROGRAM, {"--product", kProduct, "--smtp-server", "127.0.0.1", "--smtp-user", user,
                                          "--smtp-password", QString::fromUtf8(password), "--smtp-login-in-clear",
                                          "127.0.0.1", "--support-email", "help@orvex.example"});
    // A 30 s bound keeps a hung install program from hanging the test.
    ASSERT_TRUE(install.waitForFinished(30000));
    const std::string printed = install.readAll().toStdString();
    ASSERT_EQ(install.exitCode(), 0) << printed;
    // The install program's merged output and the saved settings file are both searched for the
    // plain password.
    EXPECT_EQ(printed.find(password), std::string::npos);
    std::stringstream hive;
    hive << std::ifstream(folder() / "HKEY_CURRENT_USER.reg").rdbuf();
    EXPECT_EQ(hive.str().find(password), std::string::npos) << "the settings keep the password scrambled";

    Tfrm_DeskTop& window = started();
    Tfrm_Question* form = new Tfrm_Question(session->Register(), session->GlobalParams(), &window);
    // Only the port comes from the test; the host, account and support address all come from what
    // the install program wrote.
    form->OvEmail1->SetPort(server.port());
    whenModal<Tfrm_Question>([&](Tfrm_Question* shownForm) {
        write(shownForm, QStringLiteral("安装后的第一个问题"));
        shownForm->btn_Ok->click();
    });
    EXPECT_EQ(form->ShowModal(), ui::mrOk);
    delete form;
    EXPECT_EQ(shownTexts().back(), "提交完毕");
    ASSERT_FALSE(server.waitFor("^(quit)$").empty()) << server.output();
    // The user comes from the install program's settings, not from the fixture's.
    EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN helpdesk ok tls=no"});
    const std::vector<std::string> mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u) << server.output();
    EXPECT_NE(mails[0].find("\"from\": \"help@orvex.example\", \"rcpt\": [\"help@orvex.example\"]"), std::string::npos)
        << mails[0];
}

TEST_F(QuestionTest, ASendThatFailsIsReportedAndTheWindowStays) {
    // A support address the mail cannot carry: there is nobody to send to.
    setProductValue("Email", "a>@b.example", "\\Console");
    SmtpTestServer server(kMailUser, kMailPassword);
    inQuestionWindow([&](Tfrm_Question* form) {
        write(form, QString::fromUtf8(kQuestion));
        form->OvEmail1->SetPort(server.port());
        form->btn_Ok->click();
        // The failure is reported after the confirmation, with the bad address quoted and the
        // setting that would correct it.
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{
                                    "是否立即提交您的问题?",
                                    "提交失败：支持地址“a>@b.example”不能用作邮件地址。请在本机运行 orvex-install "
                                    "--support-email <支持地址> 设置正确的支持地址。"}));
        EXPECT_EQ(shown()[1].kind, ui::DialogKind::mtError);
        EXPECT_TRUE(status(form).isEmpty());
        EXPECT_TRUE(form->isVisible());
        // After the failure the connection is closed; the server's quit line below confirms that.
        EXPECT_FALSE(form->OvEmail1->Connected());
    });
    EXPECT_FALSE(server.waitFor("^(quit)$").empty()) << "the connection is closed after the failure";
    EXPECT_TRUE(server.events("mail").empty());
}

// The slow server holds its answer, so the first click is still inside its send when the 50 ms
// timer fires from the event loop that the send keeps running.
TEST_F(QuestionTest, WhileTheMailIsOnItsWayTheWindowStaysAndSendsNothingMore) {
    SlowSmtpServer server;
    std::vector<bool> visibleDuringTheCall;
    inQuestionWindow([&](Tfrm_Question* form) {
        write(form, QString::fromUtf8(kQuestion));
        form->OvEmail1->SetPort(server.port());
        QTimer::singleShot(50, [&] {
            EXPECT_EQ(status(form), QStringLiteral("正在连接....."));
            // A second click during the call must start nothing: the window stays, and the server
            // sees only one connection.
            form->btn_Ok->click();
            visibleDuringTheCall.push_back(form->isVisible());
            // Releasing makes the server write its 554 refusal; without this it would answer after
            // its own 5 s.
            server.release();
        });
        form->btn_Ok->click();
        EXPECT_TRUE(form->isVisible());
    });
    EXPECT_EQ(visibleDuringTheCall, std::vector<bool>{true});
    // The server's refusal of the greeting, told with its own words.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"是否立即提交您的问题?",
                                                      "连接网络失败（服务器答复：554 no service here）。请检查网络和邮件服务器的"
                                                      "设置（orvex-install --smtp-server <邮件服务器>）。"}));
    EXPECT_EQ(server.connections(), 1);
}

// 退出, Esc or the close box while the mail server keeps silent: the call ends at once, no failure
// is told, and the window closes; the server sees the connection go.
TEST_F(QuestionTest, LeavingWhileTheServerIsSilentEndsTheCallAndTheWindow) {
    using Leave = std::function<void(Tfrm_Question*)>;
    // Three ways of leaving, each run against a fresh server that never answers.
    const std::pair<const char*, Leave> ways[] = {
        {"退出", [](Tfrm_Question* form) { QTest::mouseClick(form->btn_Cancel, Qt::LeftButton); }},
        {"Esc", [](Tfrm_Question* form) { QTest::keyClick(form->mmo_content, Qt::Key_Escape); }},
        {"the close box", [](Tfrm_Question* form) { form->close(); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        recorder->clear();
        // Made inside the loop, so each round has its own silent server and its own port.
        SmtpTestServer server(kMailUser, kMailPassword, {}, SmtpTestServer::Manner::Silent);
        QString statusWhenLeft;
        std::chrono::steady_clock::duration took{};
        inQuestionWindow([&](Tfrm_Question* form) {
            write(form, QString::fromUtf8(kQuestion));
            form->OvEmail1->SetPort(server.port());
            // Far longer than the test waits: only leaving can end the call.
            form->OvEmail1->SetAnswerWithinSeconds(600);
            // leave is copied into the timer's lambda, so the callable stays valid while the timer
            // is pending.
            QTimer::singleShot(300, [&, form, leave = leave] {
                statusWhenLeft = status(form);
                leave(form);
            });
            const auto start = std::chrono::steady_clock::now();
            form->btn_Ok->click();
            took = std::chrono::steady_clock::now() - start;
            EXPECT_FALSE(form->isVisible());
        });
        EXPECT_EQ(statusWhenLeft, QStringLiteral("正在连接....."));
        // An ended call returns long before the 600 s bound, so this separates leaving from timing
        // out.
        EXPECT_LT(took, std::chrono::seconds(60));
        // Only the confirmation is shown: leaving reports no failure.
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否立即提交您的问题?"});
        EXPECT_FALSE(server.waitFor("^(closed)$").empty()) << server.output();
        // The desktop of this round goes before its server does, and the next round starts a new
        // one.
        desktop.reset();
    }
}

// Each way the mail server turns the question down is told with the server's own answer, where it
// gave one, and with what to change; nothing is delivered, and the window stays with the question.
TEST_F(QuestionTest, EachRefusalIsToldWithTheServersAnswerAndWhatToChange) {
    // Each case pairs a server manner and the settings' password and clear-login host with the
    // exact text the user must read.
    struct Case {
        const char* behaviour;
        SmtpTestServer::Manner manner;
        const char* password;  // of the account the settings hold
        bool listening;
        std::function<std::string(int port)> told;
        const char* loginInClear = "127.0.0.1";  // the settings' SmtpLoginInClear
        double delay = 0;  // seconds before each answer of the server
        // The whole call may take three times this bound; e.g. within = 4 gives 12 s for the call.
        int within = 2;  // the account's bound on each answer; the call's is three times as long
    };
    // Builds the text for a server without usable TLS when the settings do not allow a clear login
    // there; how says which of the two ways TLS was missing.
    const auto noTls = [](const std::string& how) {
        return [how](int port) {
            return "连接网络失败：邮件服务器 127.0.0.1:" + std::to_string(port) + how +
                   "，邮件帐户的密码不能不加密发送，所以没有登录。请确认邮件服务器的名称（orvex-install --smtp-server "
                   "<邮件服务器>）；这台服务器确实只接受不加密的登录时，请在本机运行 orvex-install --smtp-login-in-clear "
                   "<邮件服务器> 后再提交。";
        };
    };
    // Shared by every refusal after login, with the server's own reply line inside.
    const auto mailRefused = [](const std::string& reply) {
        return [reply](int port) {
            return "提交失败：邮件服务器 127.0.0.1:" + std::to_string(port) + " 拒绝了这封邮件（服务器答复：" + reply +
                   "）。请检查支持地址（orvex-install --support-email <支持地址>），以及邮件帐户能否以该地址发信。";
        };
    };
    // The two noTls cases use an empty or foreign clear-login host, so the client must stop before
    // AUTH.
    const Case cases[] = {
        {"the sender refused at MAIL FROM", SmtpTestServer::Manner::RefusingAtMail, kMailPassword, true,
         mailRefused("550 5.7.1 sender rejected by policy")},
        {"the recipient refused at RCPT TO", SmtpTestServer::Manner::RefusingAtRcpt, kMailPassword, true,
         mailRefused("550 5.1.1 mailbox unavailable")},
        {"the text refused at the end of DATA", SmtpTestServer::Manner::RefusingAtData, kMailPassword, true,
         mailRefused("554 5.6.0 message content rejected")},
        {"STARTTLS refused (454)", SmtpTestServer::Manner::StartTlsRefused, kMailPassword, true,
         noTls(" 拒绝了加密连接（服务器答复：454 4.7.0 TLS not available）"), ""},
        {"no STARTTLS offered", SmtpTestServer::Manner::Serving, kMailPassword, true,
         noTls(" 不提供加密连接(STARTTLS)"), ""},
        {"no STARTTLS, another server said to take logins in clear", SmtpTestServer::Manner::Serving, kMailPassword,
         true, noTls(" 不提供加密连接(STARTTLS)"), "mail.other.example"},
        {"the login refused (535)", SmtpTestServer::Manner::Serving, "Wrong-Secret 9", true,
         [](int port) {
             return "邮件服务器 127.0.0.1:" + std::to_string(port) +
                    " 拒绝登录（服务器答复：535 5.7.8 Authentication credentials invalid）。请在本机运行 orvex-install "
                    "--smtp-user <用户名> --smtp-password <密码> 设置正确的邮件帐户后再提交。";
         }},
        {"the message refused (550)", SmtpTestServer::Manner::RefusingMail, kMailPassword, true,
         [](int port) {
             return "提交失败：邮件服务器 127.0.0.1:" + std::to_string(port) +
                    " 拒绝了这封邮件（服务器答复：550 5.7.1 Sender not allowed to relay）。请检查支持地址（orvex-install "
                    "--support-email <支持地址>），以及邮件帐户能否以该地址发信。";
         }},
        {"a server that never answers", SmtpTestServer::Manner::Silent, kMailPassword, true,
         [](int port) {
             return "连接网络失败：邮件服务器 127.0.0.1:" + std::to_string(port) +
                    " 在 2 秒内没有应答。请稍后再试；一直如此时，请检查网络和邮件服务器的设置（orvex-install --smtp-server "
                    "<邮件服务器>）。";
         }},
        {"nobody listening", SmtpTestServer::Manner::Serving, kMailPassword, false,
         [](int port) { return unreachable(port); }},
        // Six answers of 2.5 s each make the login; each is well within its 4 s, all six not within 12.
        {"each answer within its 4 seconds, the login not within the call's 12", SmtpTestServer::Manner::Serving,
         kMailPassword, true,
         [](int port) {
             return "连接网络失败：邮件服务器 127.0.0.1:" + std::to_string(port) +
                    " 应答太慢，12 秒内没有完成。请稍后再试；一直如此时，请检查网络和邮件服务器的设置（orvex-install "
                    "--smtp-server <邮件服务器>）。";
         },
         "127.0.0.1", 2.5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        recorder->clear();
        // Set again in every case, because the login-refused case writes a wrong password and the
        // next case must not inherit it.
        setProductValue("LoginKey", TMystery().ScramblePassword(c.password));
        setProductValue("SmtpLoginInClear", c.loginInClear);
        SmtpTestServer server(kMailUser, kMailPassword, {}, c.manner, c.delay);
        // The nobody-listening case still starts a server, but sends to a port where nothing
        // listens.
        const int port = c.listening ? server.port() : SmtpTestServer::refusedPort();
        // The shot is taken for the one serving, listening case whose stored password differs.
        if (c.manner == SmtpTestServer::Manner::Serving && c.listening && c.password != kMailPassword)
            shootNextError("question-login-refused");
        if (c.manner == SmtpTestServer::Manner::StartTlsRefused) shootNextError("question-starttls-refused");
        std::chrono::steady_clock::duration took{};
        inQuestionWindow([&](Tfrm_Question* form) {
            write(form, QString::fromUtf8(kQuestion));
            form->OvEmail1->SetPort(port);
            form->OvEmail1->SetAnswerWithinSeconds(c.within);
            const auto start = std::chrono::steady_clock::now();
            // Timed from the click to its return, which comes after the error box has been
            // answered.
            form->btn_Ok->click();
            took = std::chrono::steady_clock::now() - start;
            EXPECT_TRUE(form->isVisible());
            // After a failure the question stays in the memo, so it can be sent again unchanged.
            EXPECT_EQ(form->mmo_content->toPlainText(), QString::fromUtf8(kQuestion));
            EXPECT_TRUE(status(form).isEmpty());
        });
        ASSERT_EQ(shown().size(), 2u) << testing::PrintToString(shownTexts());
        EXPECT_EQ(shown()[1].text, c.told(port));
        EXPECT_EQ(shown()[1].kind, ui::DialogKind::mtError);
        // Neither the right password nor the wrong one may appear in any message.
        for (const std::string& text : shownTexts()) EXPECT_EQ(text.find("Secret"), std::string::npos);
        // The bound holds: the silent server is given up after its two seconds, not minutes later.
        EXPECT_LT(took, std::chrono::seconds(60));
        if (c.manner == SmtpTestServer::Manner::Silent) {
            // A silent server is given up only after the two seconds its case allows.
            EXPECT_GE(took, std::chrono::seconds(2));
        }
        EXPECT_TRUE(server.events("mail").empty()) << server.output();
        // Without TLS nothing of the login went.
        if (std::string(c.loginInClear) != "127.0.0.1") {
            EXPECT_TRUE(server.events("auth").empty()) << server.output();
            EXPECT_TRUE(server.events("password-in-clear").empty()) << server.output();
        }
        // Destroys this case's desktop before its server goes out of scope; the next case builds a
        // new one.
        desktop.reset();
    }
}
