#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// One conversation with an SMTP server over libcurl: connect (greeting, EHLO, STARTTLS whenever
// the server offers it, with the server's certificate and name checked, then authentication),
// send mails over that connection, disconnect (QUIT). Every call blocks until the server has
// answered; one thread at a time may use an object, and it may be a different thread each call.
class SmtpSession {
public:
    struct Account {
        std::string host;  // a host name or an IP address, nothing more
        int port = 25;
        std::string userName;
        std::string password;  // never put into an error text
        bool loginAuthentication = true;  // authenticate with AUTH LOGIN; false lets the server choose
        // A PEM file of the certificates to trust instead of the system's store; empty: the system's.
        std::string trustedCertificates;
    };

    SmtpSession();
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Opens the connection and authenticates, closing an open one first. Throws SmtpError when
    // the server cannot be reached, the TLS handshake or its checks fail, or the login is refused.
    void connect(const Account& account);
    // Sends the mail text (Internet mail form, CRLF line ends) from the sender to the recipients
    // over the connection (opened again with the same account if the server has closed it).
    // Throws SmtpError when not connected, or when the server refuses the sender, a recipient or
    // the text.
    void send(const std::string& from, const std::vector<std::string>& recipients, const std::string& text);
    // Says goodbye and closes the connection; nothing happens when none is open.
    void disconnect();
    bool connected() const { return connected_; }

private:
    // Sets the options every request shares and runs it; throws SmtpError on failure.
    void perform(const char* step, const std::vector<std::string>& recipients);

    void* curl_ = nullptr;  // CURL*
    Account account_;
    bool connected_ = false;
};

// A failure of an SMTP step; the text names the step and libcurl's reason, never a password.
class SmtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
