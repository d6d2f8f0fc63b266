// The support mail's parts against a real SMTP server on loopback (aiosmtpd): the wire form of a
// message, the SMTP session with AUTH LOGIN and STARTTLS with its certificate checks, and the
// mail component with its credentials prompt and its calls off the main thread.
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "client/help/inputuserinfo.h"
#include "client/help/mail_message.h"
#include "client/help/ovemail.h"
#include "client/help/smtp_session.h"
#include "tests/client/desktop/desktop_fixture.h"
#include "tests/client/help/smtp_test_server.h"

namespace {

const char* const kUser = "support";
const char* const kPassword = "Mail-Secret 7";

MailMessage supportMail() {
    MailMessage message;
    message.From = "support@orvex.example";
    message.Recipients = {"support@orvex.example"};
    message.Subject = "发布日期:2026-12-13澄岳ERP问题提交";
    message.Body = {"打印预览时报表空白。", "第二行 with ASCII", ".a line that starts with a dot"};
    return message;
}

// The account of a test server without TLS, which the settings name as taking logins in clear.
SmtpSession::Account account(int port, const std::string& password = kPassword) {
    SmtpSession::Account account;
    account.host = "127.0.0.1";
    account.port = port;
    account.userName = kUser;
    account.password = password;
    account.loginInClearAllowed = true;
    return account;
}

// What the client sent unencrypted, by the server's log: the command words, and "password" once
// the password came in any form.
std::vector<std::string> sentInClear(SmtpTestServer& server) {
    std::vector<std::string> sent = server.events("clear");
    if (!server.events("password-in-clear").empty()) sent.push_back("password");
    return sent;
}

}  // namespace

TEST(MailMessageTest, HeadersAndBodyReadBackAsWritten) {
    MailMessage message = supportMail();
    message.MessageId = "0123456789abcdef0123456789abcdef@orvex.example";
    const std::string text = ComposeMail(message, 0);
    EXPECT_EQ(text.rfind("Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"
                         "Message-ID: <0123456789abcdef0123456789abcdef@orvex.example>\r\n"
                         "From: <support@orvex.example>\r\nTo: <support@orvex.example>\r\nSubject: =?UTF-8?B?",
                         0),
              0u)
        << text;
    // Without an id of its own a message gets a new one in the sender's domain, each time.
    const std::string first = ComposeMail(supportMail(), 0), second = ComposeMail(supportMail(), 0);
    const std::regex id("Message-ID: <[0-9a-f]{32}@orvex\\.example>\r\n");
    std::smatch one, two;
    ASSERT_TRUE(std::regex_search(first, one, id)) << first;
    ASSERT_TRUE(std::regex_search(second, two, id)) << second;
    EXPECT_NE(one.str(), two.str());
    EXPECT_EQ(NewMessageId("a@b\r\nBcc: x").substr(32), "@orvex.invalid");
    EXPECT_NE(text.find("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"),
              std::string::npos);
    // Every line is short and plain ASCII, whatever the subject and the question hold.
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 78u);
        for (std::size_t i = start; i < end; ++i) EXPECT_TRUE(text[i] >= 0x20 && text[i] < 0x7F) << text;
    }
}

TEST(MailMessageTest, ALineBreakInTheSubjectCannotAddAHeader) {
    MailMessage message = supportMail();
    message.Subject = "hello\r\nBcc: someone@else.example";
    const std::string text = ComposeMail(message, 0);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
}

TEST(MailMessageTest, UnusableAddressesAreRefused) {
    for (const char* address : {"", "a@b.example\r\nRCPT TO:<x@y.example>", "a>@b.example", "<a@b.example"}) {
        SCOPED_TRACE(address);
        MailMessage message = supportMail();
        message.From = address;
        EXPECT_THROW(ComposeMail(message, 0), EMailAddressError);
        message = supportMail();
        message.Recipients = {address};
        EXPECT_THROW(ComposeMail(message, 0), EMailAddressError);
    }
}

class SmtpSessionTest : public TempRegistry {};

TEST_F(SmtpSessionTest, LogsInWithAuthLoginAndSendsOverTheSameConnection) {
    SmtpTestServer server(kUser, kPassword);
    SmtpSession session;
    session.connect(account(server.port()));
    EXPECT_TRUE(session.connected());
    MailMessage message = supportMail();
    message.MessageId = NewMessageId(message.From);
    session.send(message.From, message.Recipients, ComposeMail(message, std::time(nullptr)));
    session.disconnect();
    EXPECT_FALSE(session.connected());

    ASSERT_FALSE(server.waitFor("^(quit)$").empty()) << server.output();
    EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN support ok tls=no"});
    EXPECT_EQ(server.events("connected").size(), 1u) << server.output();
    const std::vector<std::string> mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u) << server.output();
    // Read back by Python's own mail parser.
    EXPECT_EQ(mails[0],
              "mail {\"from\": \"support@orvex.example\", \"rcpt\": [\"support@orvex.example\"], "
              "\"header_from\": \"support@orvex.example\", \"header_to\": \"support@orvex.example\", "
              "\"subject\": \"发布日期:2026-12-13澄岳ERP问题提交\", "
              "\"body\": \"打印预览时报表空白。\\r\\n第二行 with ASCII\\r\\n.a line that starts with a dot\", "
              "\"message_id\": \"<" + message.MessageId + ">\", \"tls\": false}");
}

TEST_F(SmtpSessionTest, FailuresAreErrorsThatNeverNameThePassword) {
    SmtpTestServer server(kUser, kPassword);
    struct Case {
        const char* what;
        SmtpSession::Account account;
        SmtpError::Kind kind;
        const char* serverReply;
    };
    SmtpSession::Account badHost = account(server.port());
    badHost.host = "127.0.0.1/evil?x";
    SmtpSession::Account emptyHost = account(server.port());
    emptyHost.host = "";
    const Case cases[] = {
        {"wrong password", account(server.port(), "Wrong-Secret 9"), SmtpError::Kind::LoginRefused,
         "535 5.7.8 Authentication credentials invalid"},
        {"refused port", account(SmtpTestServer::refusedPort()), SmtpError::Kind::Unreachable, ""},
        {"host with a path", badHost, SmtpError::Kind::Other, ""},
        {"empty host", emptyHost, SmtpError::Kind::Other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSession session;
        try {
            session.connect(c.account);
            ADD_FAILURE() << "connected";
        } catch (const SmtpError& error) {
            EXPECT_EQ(std::string(error.what()).find("Secret"), std::string::npos) << error.what();
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.serverReply(), c.serverReply);
        }
        EXPECT_FALSE(session.connected());
        EXPECT_THROW(session.send("a@b.example", {"a@b.example"}, "Subject: x\r\n\r\nx\r\n"), SmtpError);
    }
    // The server's lines reach the test through a pipe: wait for the one that matters.
    ASSERT_FALSE(server.waitFor("^(auth .*)$").empty()) << server.output();
    EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN support refused tls=no"});
}

TEST_F(SmtpSessionTest, StartTlsIsUsedWhenOfferedAndTheCertificateIsChecked) {
    struct Case {
        const char* what;
        const char* altName;
        bool trusted;
        bool sends;
    };
    const Case cases[] = {
        {"trusted certificate for 127.0.0.1", "IP:127.0.0.1", true, true},
        {"certificate nobody vouches for", "IP:127.0.0.1", false, false},
        {"trusted certificate for another name", "DNS:other.example", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmtpTestServer::Tls tls = SmtpTestServer::makeCertificate(folder(), c.altName);
        SmtpTestServer server(kUser, kPassword, tls);
        SmtpSession::Account tlsAccount = account(server.port());
        tlsAccount.loginInClearAllowed = false;
        if (c.trusted) tlsAccount.trustedCertificates = tls.certificate;
        SmtpSession session;
        if (!c.sends) {
            EXPECT_THROW(session.connect(tlsAccount), SmtpError);
            EXPECT_TRUE(server.events("auth").empty()) << server.output();
            continue;
        }
        session.connect(tlsAccount);
        const MailMessage message = supportMail();
        session.send(message.From, message.Recipients, ComposeMail(message, std::time(nullptr)));
        session.disconnect();
        ASSERT_FALSE(server.waitFor("^(quit)$").empty()) << server.output();
        EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN support ok tls=yes"});
        EXPECT_NE(server.events("mail")[0].find("\"tls\": true"), std::string::npos) << server.output();
    }
}

// A server that refuses STARTTLS, or offers none (as a greeting whose offer was struck on the way),
// gets no login: the connection ends after EHLO and STARTTLS, nothing of the password crosses in
// clear, and the refusal says why. Only an account that says the server takes logins in clear
// sends one to it.
TEST_F(SmtpSessionTest, ThePasswordGoesOnlyOverTlsUnlessTheServerIsSaidToTakeItInClear) {
    struct Case {
        const char* what;
        SmtpTestServer::Manner manner;
        bool clearAllowed;
        const char* refusal;  // nullptr: the login goes
        std::vector<std::string> sentInClear;
    };
    const Case cases[] = {
        {"STARTTLS offered and refused (454)", SmtpTestServer::Manner::StartTlsRefused, false,
         "454 4.7.0 TLS not available", {"clear EHLO", "clear STARTTLS"}},
        {"no STARTTLS offered", SmtpTestServer::Manner::Serving, false, "", {"clear EHLO"}},
        {"STARTTLS refused, the server said to take logins in clear", SmtpTestServer::Manner::StartTlsRefused, true,
         nullptr, {"clear EHLO", "clear STARTTLS", "clear AUTH", "clear <data>", "clear <data>", "clear NOOP", "clear QUIT", "password"}},
        {"no STARTTLS, the server said to take logins in clear", SmtpTestServer::Manner::Serving, true, nullptr,
         {"clear EHLO", "clear AUTH", "clear <data>", "clear <data>", "clear NOOP", "clear QUIT", "password"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpTestServer server(kUser, kPassword, {}, c.manner);
        SmtpSession::Account clear = account(server.port());
        clear.loginInClearAllowed = c.clearAllowed;
        SmtpSession session;
        if (c.refusal) {
            try {
                session.connect(clear);
                ADD_FAILURE() << "connected";
            } catch (const SmtpError& error) {
                EXPECT_EQ(error.kind(), SmtpError::Kind::NoEncryption) << error.what();
                EXPECT_EQ(error.serverReply(), c.refusal) << error.what();
            }
            EXPECT_FALSE(session.connected());
        } else {
            session.connect(clear);
            session.disconnect();
        }
        ASSERT_FALSE(server.waitFor("^(disconnected)$").empty()) << server.output();
        EXPECT_EQ(sentInClear(server), c.sentInClear) << server.output();
        EXPECT_EQ(server.events("auth").size(), c.refusal ? 0u : 1u) << server.output();
    }
}

// A correct server that takes 3 seconds over each answer, the greeting too: every answer comes
// within the account's 10 seconds and each call within its 30, so the mail goes.
TEST_F(SmtpSessionTest, AServerThatAnswersEachCommandAfterThreeSecondsGetsTheMail) {
    SmtpTestServer server(kUser, kPassword, {}, SmtpTestServer::Manner::Serving, 3);
    SmtpSession session;
    const SmtpSession::Account slow = account(server.port());
    ASSERT_EQ(slow.answerWithinSeconds, 10);
    session.connect(slow);
    const MailMessage message = supportMail();
    session.send(message.From, message.Recipients, ComposeMail(message, std::time(nullptr)));
    session.disconnect();
    ASSERT_FALSE(server.waitFor("^(disconnected)$", std::chrono::seconds(60)).empty()) << server.output();
    EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN support ok tls=no"});
    EXPECT_EQ(server.events("mail").size(), 1u) << server.output();
}

class OvEmailTest : public DesktopTest {};

TEST_F(OvEmailTest, UnknownCredentialsAreAskedForFirst) {
    SmtpTestServer server(kUser, kPassword);
    TOvEmail mail;
    mail.SetHost("127.0.0.1");
    mail.SetPort(server.port());
    mail.SetUserName(kUser);
    mail.SetLoginInClearAllowed(true);
    bool prompted = false;
    whenModal<TfrmInputUserInfo>([&](TfrmInputUserInfo* prompt) {
        prompted = true;
        EXPECT_EQ(prompt->windowTitle(), QStringLiteral("电子邮件"));
        EXPECT_EQ(prompt->lbl_host->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(prompt->edtusername->text(), QStringLiteral("support"));
        // The user name is there: the password is what is left to type.
        EXPECT_EQ(QApplication::focusWidget(), prompt->edtpassword);
        type(prompt->edtpassword, QString::fromUtf8(kPassword));
        prompt->btnok->click();
    });
    mail.Connect();
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(mail.Connected());
    mail.Disconnect();
    ASSERT_FALSE(server.waitFor("^(quit)$").empty()) << server.output();
    EXPECT_EQ(server.events("auth"), std::vector<std::string>{"auth LOGIN support ok tls=no"});
}

TEST_F(OvEmailTest, ACancelledPromptNeitherConnectsNorChangesTheAccount) {
    SmtpTestServer server(kUser, kPassword);
    TOvEmail mail;
    mail.SetHost("127.0.0.1");
    mail.SetPort(server.port());
    mail.SetUserName("first");
    whenModal<TfrmInputUserInfo>([&](TfrmInputUserInfo* prompt) {
        prompt->edtusername->setText(QStringLiteral("second"));
        prompt->btncancel->click();
    });
    mail.Connect();
    EXPECT_FALSE(mail.Connected());
    EXPECT_EQ(mail.UserName(), "first");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.events("connected").empty()) << server.output();
}

TEST_F(OvEmailTest, TheMessageLoopRunsWhileTheServerIsSlowToAnswer) {
    SlowSmtpServer server;
    TOvEmail mail;
    mail.SetHost("127.0.0.1");
    mail.SetPort(server.port());
    mail.SetCredentialsKnown(true);
    bool timerFired = false;
    // The server answers only once this timer of the main thread has run.
    QTimer::singleShot(50, [&] {
        timerFired = true;
        EXPECT_TRUE(mail.Busy());
        // A second call while the first one runs is refused, not run on the same session.
        EXPECT_THROW(mail.Connect(), std::runtime_error);
        server.release();
    });
    EXPECT_THROW(mail.Connect(), std::runtime_error);
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(mail.Busy());
    EXPECT_EQ(server.connections(), 1);
}
