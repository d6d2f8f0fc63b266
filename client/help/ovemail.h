#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "client/help/mail_message.h"

class SmtpSession;

// The program's small mail component: one SMTP account (host, port 25, user name, password, LOGIN
// authentication), the message to send, and connect, send and disconnect. Each blocking SMTP call
// runs on a worker thread while the caller's thread keeps its message loop running, so windows
// keep painting; the calls themselves return when the server has answered, when its time is up,
// or when Abort() ends them. The component is used from the main thread, one call at a time
// (Busy() says one is running).
class TOvEmail : public QObject {
    Q_OBJECT
public:
    explicit TOvEmail(QObject* owner = nullptr);
    ~TOvEmail() override;

    const std::string& Host() const { return host_; }
    void SetHost(const std::string& value) { host_ = value; }
    int Port() const { return port_; }
    void SetPort(int value) { port_ = value; }
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& value) { userName_ = value; }
    void SetPassword(const std::string& value) { password_ = value; }
    bool UseLoginAuthentication() const { return useLogin_; }
    void SetUseLoginAuthentication(bool value) { useLogin_ = value; }
    // The server takes logins only in clear, as the installation's settings say of it; otherwise
    // a server without TLS is refused before the login (false).
    bool LoginInClearAllowed() const { return loginInClear_; }
    void SetLoginInClearAllowed(bool value) { loginInClear_ = value; }
    bool CredentialsKnown() const { return credentialsKnown_; }
    void SetCredentialsKnown(bool value) { credentialsKnown_ = value; }
    // How long the connection and each answer of the server may take (10 s); a call as a whole
    // takes at most three times as long.
    int AnswerWithinSeconds() const { return answerWithinSeconds_; }
    void SetAnswerWithinSeconds(int value) { answerWithinSeconds_ = value; }

    MailMessage& Message() { return message_; }

    // Unless the credentials are known, asks for them first; a cancelled prompt returns without
    // connecting. Then connects to Host on Port and logs in (closing an open connection first).
    // Throws std::runtime_error when the server cannot be reached or refuses the login.
    void Connect();
    // Shows the credentials prompt with the host and the current user name; on OK takes the user
    // name and the password typed and returns true; on Cancel returns false and changes nothing.
    bool AskCredentials(const std::string& host);
    // Sends the message over the connection. Throws std::runtime_error when the server refuses it,
    // or the message has no usable sender or recipient.
    void Send();
    // Closes the connection; nothing happens when none is open.
    void Disconnect();
    bool Connected() const;
    bool Busy() const { return busy_; }
    // Ends the running Connect or Send at once: it throws SmtpError of kind Cancelled, and the
    // connection is dropped. Nothing happens when no call runs.
    void Abort();

private:
    // Runs the call on a worker thread and the message loop here until it is done; rethrows its
    // exception.
    void runOffThread(const std::function<void()>& call);

    std::string host_;
    int port_ = 25;
    std::string userName_;
    std::string password_;
    bool useLogin_ = true;
    bool loginInClear_ = false;
    bool credentialsKnown_ = false;
    int answerWithinSeconds_ = 10;
    bool busy_ = false;
    MailMessage message_;
    std::unique_ptr<SmtpSession> smtp_;
};
