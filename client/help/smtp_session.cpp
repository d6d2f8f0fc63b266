#include "client/help/smtp_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The server's answers to NOOP and the like are not wanted.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

struct Upload {
    const std::string* text = nullptr;
    std::size_t offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t left = upload->text->size() - upload->offset;
    const std::size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->text->data() + upload->offset, n);
    upload->offset += n;
    return n;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The server's answer to the last command before the goodbye, as printable text: the answer
// that refused a step ("550 5.1.1 ..."), not the "221" that libcurl's QUIT draws after it. Of
// what is sent only the command word QUIT is looked at, never the login.
int keepReply(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* reply = static_cast<ServerReply*>(user);
    if (type == CURLINFO_HEADER_OUT && size >= 4 && std::string_view(data, 4) == "QUIT") reply->quitting = true;
    if (type != CURLINFO_HEADER_IN || size < 3 || reply->quitting) return 0;
    std::string line(data, std::min<std::size_t>(size, 300));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        reply->line = line;
    return 0;
}

SmtpError::Kind kindOf(CURLcode result, long serverCode, bool sending) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return SmtpError::Kind::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return SmtpError::Kind::NoAnswer;
        case CURLE_LOGIN_DENIED:
            return SmtpError::Kind::LoginRefused;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return SmtpError::Kind::Secure;
        case CURLE_USE_SSL_FAILED:
            return SmtpError::Kind::NoEncryption;
        default:
            // A refusal of the sender, a recipient or the text comes as the server's 4xx or 5xx.
            return sending && serverCode >= 400 ? SmtpError::Kind::MailRefused : SmtpError::Kind::Other;
    }
}

}  // namespace

// libcurl's socket callbacks, with access to the session that tracks its sockets.
struct SmtpSocketHooks {
    static curl_socket_t open(void* session, curlsocktype, curl_sockaddr* address) {
        return static_cast<SmtpSession*>(session)->openSocket(address->family, address->socktype, address->protocol,
                                                              &address->addr, address->addrlen);
    }
    // The sockets come connected (openSocket): libcurl must not connect them again.
    static int connected(void*, curl_socket_t, curlsocktype) { return CURL_SOCKOPT_ALREADY_CONNECTED; }
    static int close(void* session, curl_socket_t socket) { return static_cast<SmtpSession*>(session)->closeSocket(socket); }
};

SmtpSession::SmtpSession() { initialiseCurlOnce(); }

int SmtpSession::openSocket(int family, int type, int protocol, const sockaddr* address, unsigned length) {
    int socket = -1;
    {
        std::lock_guard<std::mutex> lock(socketsMutex_);
        // Cancelled before the connection began: none is made.
        if (cancelled_) return CURL_SOCKET_BAD;
        socket = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
        if (socket < 0) return CURL_SOCKET_BAD;
        sockets_.insert(socket);
    }
    // The connection has a bound of its own, the account's per answer; libcurl's connection bound
    // runs on through the greeting, EHLO and the login, and is the call's.
    if (connectWithin(socket, address, length)) return socket;
    closeSocket(socket);
    return CURL_SOCKET_BAD;
}

bool SmtpSession::connectWithin(int socket, const sockaddr* address, unsigned length) {
    if (::connect(socket, address, length) == 0) return true;
    if (errno != EINPROGRESS) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, account_.answerWithinSeconds));
    // In short waits, so that cancel() (which cannot wake a connecting socket) ends it soon.
    while (!cancelled_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            connectTimedOut_ = true;
            return false;
        }
        pollfd wait{socket, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        int error = 0;
        socklen_t size = sizeof error;
        return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    return false;
}

int SmtpSession::closeSocket(int socket) {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    sockets_.erase(socket);
    return ::close(socket);
}

void SmtpSession::cancel() {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    cancelled_ = true;
    // Shut down, not closed: the descriptor stays libcurl's until it closes it through closeSocket.
    for (const int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
}

SmtpSession::~SmtpSession() { disconnect(); }

void SmtpSession::connect(const Account& account) {
    disconnect();
    account_ = account;
    curl_ = curl_easy_init();
    if (!curl_) throw SmtpError("连接: 无法建立邮件会话");
    // NOOP after the login: the connection, the TLS and the authentication are then done, and
    // libcurl keeps the connection in this handle for the mail that follows.
    try {
        perform("NOOP", {});
    } catch (const SmtpError&) {
        // Whatever libcurl still holds of the failed attempt goes now, on the caller's thread.
        disconnect();
        throw;
    }
    connected_ = true;
}

void SmtpSession::send(const std::string& from, const std::vector<std::string>& recipients, const std::string& text) {
    if (!connected_) throw SmtpError("发送: 没有连接邮件服务器");
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_reset(curl);
    Upload upload{&text, 0};
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    perform(nullptr, recipients);
}

void SmtpSession::disconnect() {
    connected_ = false;
    if (!curl_) return;
    // Cleaning up the handle closes its cached connection, with QUIT.
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
}

void SmtpSession::perform(const char* command, const std::vector<std::string>& recipients) {
    CURL* curl = static_cast<CURL*>(curl_);
    if (command) curl_easy_reset(curl);
    const char* const step = command ? "连接" : "发送";

    // The host goes in as a host part only, so a setting cannot add a path, a user or a scheme.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, account_.host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, std::to_string(account_.port).c_str(), 0) != CURLUE_OK)
        throw SmtpError(std::string(step) + ": 邮件服务器的名称或端口无效");
    curl_easy_setopt(curl, CURLOPT_CURLU, url.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERNAME, account_.userName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account_.password.c_str());
    if (account_.loginAuthentication) curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    // STARTTLS before the login; the certificate and the host name are checked. A server that does
    // not offer it, or refuses it, gets no login (its offer may have been struck on the way),
    // unless the installation says that this server takes logins only in clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(account_.loginInClearAllowed ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account_.trustedCertificates.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, account_.trustedCertificates.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    if (command) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    // Bounded: the connection (openSocket) and every answer, and the call as a whole. libcurl's
    // connection bound covers the greeting, EHLO, STARTTLS and the login too, so it is the call's.
    const long within = std::max(1, account_.answerWithinSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 3 * within);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, within);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 3 * within);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &SmtpSocketHooks::open);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &SmtpSocketHooks::connected);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &SmtpSocketHooks::close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    lastReply_ = {};
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, keepReply);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &lastReply_);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    std::unique_ptr<curl_slist, SlistDeleter> rcpt;
    for (const std::string& recipient : recipients) {
        curl_slist* grown = curl_slist_append(rcpt.get(), ("<" + recipient + ">").c_str());
        if (!grown) throw SmtpError(std::string(step) + ": 内存不足");
        rcpt.release();
        rcpt.reset(grown);
    }
    if (rcpt) curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.get());

    char reason[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    connectTimedOut_ = false;
    callStarted_ = std::chrono::steady_clock::now();
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);
    if (result != CURLE_OK) throw failure(step, result, reason);
}

SmtpError SmtpSession::failure(const char* step, int result, const char* reason) const {
    const CURLcode code = static_cast<CURLcode>(result);
    const std::string text = std::string(step) + ": " + (reason[0] ? reason : curl_easy_strerror(code));
    if (cancelled_) return SmtpError(text, SmtpError::Kind::Cancelled);
    long serverCode = 0;
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_RESPONSE_CODE, &serverCode);
    SmtpError::Kind kind = kindOf(code, serverCode, std::string(step) == "发送");
    if (connectTimedOut_) kind = SmtpError::Kind::NoAnswer;
    // Each answer came within its bound, but the call as a whole did not end within its own.
    const auto whole = std::chrono::seconds(3 * std::max(1, account_.answerWithinSeconds));
    if (kind == SmtpError::Kind::NoAnswer && !connectTimedOut_ && std::chrono::steady_clock::now() - callStarted_ >= whole)
        kind = SmtpError::Kind::TooSlow;
    // Only a refusal carries the server's answer: after a silence the last answer refused nothing.
    const bool refused = serverCode >= 400 && kind != SmtpError::Kind::NoAnswer && kind != SmtpError::Kind::TooSlow;
    return SmtpError(text, kind, refused ? lastReply_.line : std::string());
}
