#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct sockaddr;

// A failure of an SMTP step; the text names the step and libcurl's reason, never a password.
class SmtpError : public std::runtime_error {
public:
    enum class Kind {
        Unreachable,    // no connection: the name is unknown, or nobody listens there
        NoAnswer,       // the connection or an answer took longer than the account's bound
        TooSlow,        // every answer came within its bound, but the call not within its own
        Secure,         // the encrypted connection failed, or its certificate or name did not check
        NoEncryption,   // the server offers no encrypted connection, or refused it: no login was sent
        LoginRefused,   // the server refused the user name or the password
        MailRefused,    // the server refused the sender, a recipient or the message
        Cancelled,      // cancel() ended the call
        Other,
    };
    explicit SmtpError(const std::string& text, Kind kind = Kind::Other, std::string serverReply = {})
        : std::runtime_error(text), kind_(kind), serverReply_(std::move(serverReply)) {}
    Kind kind() const { return kind_; }
    // The server's own answer that refused the step ("535 5.7.8 ..."), or empty when it gave none.
    const std::string& serverReply() const { return serverReply_; }

private:
    Kind kind_;
    std::string serverReply_;
};

// The server's last answer line of a call, and whether the goodbye (QUIT) has been sent, after
// which its answers are no longer the ones that count.
struct ServerReply {
    std::string line;
    bool quitting = false;
};

// One conversation with an SMTP server over libcurl: connect (greeting, EHLO, STARTTLS with the
// server's certificate and name checked, then authentication: the password goes only over TLS
// unless the account says the server takes logins in clear),
// send mails over that connection, disconnect (QUIT). Every call blocks until the server has
// answered, at most for the account's bounds, or until another thread cancels it; one thread at
// a time may make the calls, and it may be a different thread each call.
class SmtpSession {
public:
    struct Account {
        std::string host;  // a host name or an IP address, nothing more
        int port = 25;
        std::string userName;
        std::string password;  // never put into an error text
        bool loginAuthentication = true;  // authenticate with AUTH LOGIN; false lets the server choose
        // The server takes logins only in clear, by the installation's own word: without STARTTLS
        // on offer (or granted) the login goes unencrypted. Otherwise such a server is refused
        // before anything of the login is sent.
        bool loginInClearAllowed = false;
        // A PEM file of the certificates to trust instead of the system's store; empty: the system's.
        std::string trustedCertificates;
        // How long the connection and each answer of the server may take; a call as a whole takes
        // at most three times as long.
        int answerWithinSeconds = 10;
    };

    SmtpSession();
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Opens the connection and authenticates, closing an open one first. Throws SmtpError when
    // the server cannot be reached, offers or grants no TLS (unless the account allows a login in
    // clear), the TLS handshake or its checks fail, or the login is refused.
    void connect(const Account& account);
    // Sends the mail text (Internet mail form, CRLF line ends) from the sender to the recipients
    // over the connection (opened again with the same account if the server has closed it).
    // Throws SmtpError when not connected, or when the server refuses the sender, a recipient or
    // the text.
    void send(const std::string& from, const std::vector<std::string>& recipients, const std::string& text);
    // Says goodbye and closes the connection; nothing happens when none is open.
    void disconnect();
    bool connected() const { return connected_; }
    // From any thread: the running connect or send ends at once, failing with
    // SmtpError::Kind::Cancelled, its connection dropped without goodbye; so does every call
    // until clearCancel().
    void cancel();
    void clearCancel() { cancelled_ = false; }

private:
    // Sets the options every request shares and runs it; throws SmtpError on failure.
    void perform(const char* step, const std::vector<std::string>& recipients);

    // libcurl opens and closes the connection's sockets through these (its callbacks), so that
    // cancel() can shut an open one down from another thread, which ends any wait on it at once.
    friend struct SmtpSocketHooks;
    // Opens a socket and connects it within the account's bound; CURL_SOCKET_BAD when that fails.
    int openSocket(int family, int type, int protocol, const sockaddr* address, unsigned length);
    bool connectWithin(int socket, const sockaddr* address, unsigned length);
    int closeSocket(int socket);
    // The failure of a step from libcurl's result, classified.
    SmtpError failure(const char* step, int result, const char* reason) const;

    void* curl_ = nullptr;  // CURL*
    Account account_;
    bool connected_ = false;
    std::atomic<bool> cancelled_{false};
    std::mutex socketsMutex_;
    std::set<int> sockets_;
    // The server's last answer (its code and text) before the goodbye, taken from what it sent
    // during the call.
    ServerReply lastReply_;
    // Of the running call: when it began, and whether the connection outlasted its bound.
    std::chrono::steady_clock::time_point callStarted_;
    bool connectTimedOut_ = false;
};

