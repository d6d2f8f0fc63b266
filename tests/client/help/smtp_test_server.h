#pragma once

// A real SMTP server (aiosmtpd, tests/client/help/smtp_test_server.py) on 127.0.0.1 with a port
// of its own, offering AUTH LOGIN for one account, optionally STARTTLS with a certificate; and a
// self-signed certificate made with openssl for the TLS cases.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/com/host_process.h"

class SmtpTestServer : public ChildProcess {
public:
    struct Tls {
        std::string certificate, key;
    };
    // How the server behaves: as a mail server should, refusing every message at its end
    // ("550 5.7.1 Sender not allowed to relay"), taking connections without ever answering,
    // refusing at MAIL FROM, RCPT TO or the end of DATA with a line of each step's own, or
    // offering STARTTLS and refusing it ("454 4.7.0 TLS not available"). Without a certificate
    // the server offers no STARTTLS, as a greeting whose offer was struck on the way. With a delay
    // every answer comes that many seconds late.
    enum class Manner { Serving, RefusingMail, Silent, RefusingAtMail, RefusingAtRcpt, RefusingAtData, StartTlsRefused };
    SmtpTestServer(const std::string& user, const std::string& password, const Tls& tls = {},
                   Manner manner = Manner::Serving, double delaySeconds = 0)
        : ChildProcess(arguments(user, password, tls, manner, delaySeconds)) {
        const std::string port = waitFor("^listening ([0-9]+)$");
        if (port.empty()) throw std::runtime_error("the SMTP server did not start: " + output());
        port_ = std::stoi(port);
    }
    int port() const { return port_; }

    // The event lines printed so far that start with the word ("connected", "auth", "mail" ...).
    std::vector<std::string> events(const std::string& word) {
        std::vector<std::string> found;
        const std::string all = output();
        std::size_t start = 0;
        while (start < all.size()) {
            const std::size_t end = all.find('\n', start);
            const std::string line = all.substr(start, end - start);
            if (line == word || line.rfind(word + " ", 0) == 0) found.push_back(line);
            start = end == std::string::npos ? all.size() : end + 1;
        }
        return found;
    }

    // A port on loopback where nothing listens: bound, then let go.
    static int refusedPort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no free port");
        close(fd);
        return ntohs(address.sin_port);
    }

    // A self-signed certificate for the subject alternative name ("IP:127.0.0.1",
    // "DNS:other.example"), with its key, in the folder.
    static Tls makeCertificate(const std::filesystem::path& folder, const std::string& altName) {
        Tls tls{(folder / "smtp-cert.pem").string(), (folder / "smtp-key.pem").string()};
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=orvex-test -addext "
                                    "subjectAltName=" + altName + " -keyout '" + tls.key + "' -out '" +
                                    tls.certificate + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
        return tls;
    }

private:
    static std::vector<std::string> arguments(const std::string& user, const std::string& password, const Tls& tls,
                                              Manner manner, double delaySeconds) {
        std::vector<std::string> argv{ORVEX_SYSTEM_PYTHON, ORVEX_SMTP_TEST_SERVER, "--user", user, "--password", password};
        if (!tls.certificate.empty()) argv.insert(argv.end(), {"--cert", tls.certificate, "--key", tls.key});
        if (manner == Manner::RefusingMail) argv.push_back("--refuse-mail");
        if (manner == Manner::Silent) argv.push_back("--silent");
        if (manner == Manner::RefusingAtMail) argv.insert(argv.end(), {"--refuse-at", "mail"});
        if (manner == Manner::RefusingAtRcpt) argv.insert(argv.end(), {"--refuse-at", "rcpt"});
        if (manner == Manner::RefusingAtData) argv.insert(argv.end(), {"--refuse-at", "data"});
        if (manner == Manner::StartTlsRefused) argv.push_back("--starttls-refused");
        if (delaySeconds > 0) argv.insert(argv.end(), {"--delay", std::to_string(delaySeconds)});
        return argv;
    }
    int port_ = 0;
};

// A server on loopback that accepts one connection and answers it only when released (or after
// 5 s), and then with a refusal: a call to it blocks until the test lets it go.
class SlowSmtpServer {
public:
    SlowSmtpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the slow server cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int peer = accept(listener_, nullptr, nullptr);
            if (peer >= 0) ++connections_;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!released_ && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const char refusal[] = "554 no service here\r\n";
            if (peer >= 0) {
                (void)!write(peer, refusal, sizeof refusal - 1);
                close(peer);
            }
        });
    }
    ~SlowSmtpServer() {
        release();
        thread_.join();
        close(listener_);
    }
    SlowSmtpServer(const SlowSmtpServer&) = delete;
    SlowSmtpServer& operator=(const SlowSmtpServer&) = delete;

    int port() const { return port_; }
    void release() { released_ = true; }
    int connections() const { return connections_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> released_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};
