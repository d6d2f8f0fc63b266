#include "client/help/ovemail.h"

#include <ctime>
#include <exception>
#include <stdexcept>
#include <thread>

#include <QEventLoop>
#include <QMetaObject>
#include <QWidget>

#include "client/help/inputuserinfo.h"
#include "client/help/smtp_session.h"

TOvEmail::TOvEmail(QObject* owner) : QObject(owner), smtp_(std::make_unique<SmtpSession>()) {}

// A call cannot still run here: every call waits for its worker before it returns.
TOvEmail::~TOvEmail() = default;

void TOvEmail::runOffThread(const std::function<void()>& call) {
    // The worker uses the one SMTP session; a second call while the loop below runs would share it.
    if (busy_) throw std::runtime_error("邮件组件正忙");
    busy_ = true;
    // An Abort() meant the call before; this one runs.
    smtp_->clearCancel();
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so a worker that ends before the loop starts still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    busy_ = false;
    if (failure) std::rethrow_exception(failure);
}

void TOvEmail::Connect() {
    if (!credentialsKnown_ && !AskCredentials(host_)) return;
    SmtpSession::Account account;
    account.host = host_;
    account.port = port_;
    account.userName = userName_;
    account.password = password_;
    account.loginAuthentication = useLogin_;
    account.loginInClearAllowed = loginInClear_;
    account.answerWithinSeconds = answerWithinSeconds_;
    runOffThread([this, account] { smtp_->connect(account); });
}

bool TOvEmail::AskCredentials(const std::string& host) {
    TfrmInputUserInfo prompt(qobject_cast<QWidget*>(parent()));
    prompt.SetHost(host);
    prompt.SetUserName(userName_);
    if (prompt.exec() != QDialog::Accepted) return false;
    userName_ = prompt.UserName();
    password_ = prompt.Password();
    return true;
}

void TOvEmail::Send() {
    const MailMessage message = message_;
    runOffThread([this, message] {
        const std::string text = ComposeMail(message, std::time(nullptr));
        smtp_->send(message.From, message.Recipients, text);
    });
}

void TOvEmail::Disconnect() {
    if (!smtp_->connected()) return;
    // QUIT waits for the server's answer like every other call.
    runOffThread([this] { smtp_->disconnect(); });
}

bool TOvEmail::Connected() const { return smtp_->connected(); }

void TOvEmail::Abort() {
    if (busy_) smtp_->cancel();
}
