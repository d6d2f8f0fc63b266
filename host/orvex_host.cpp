// orvex-host: serves the objects of the registered server libraries to remote clients.
//
//   orvex-host [--listen ADDRESS:PORT] [--certificate FILE --private-key FILE] [--lease SECONDS]
//
// Options override the settings under HKEY_LOCAL_MACHINE\SOFTWARE\Orvex Information
// Technology\Remoting (see platform/com/remoting_settings.h). Port 0 picks a free port. The
// registry hive folder is $ORVEX_REGISTRY, as for every program of the system: the host finds the
// libraries through HKEY_CLASSES_ROOT there, and the server libraries read their own settings
// from HKEY_CURRENT_USER there. SIGTERM or SIGINT stops the host cleanly.
#include <grpcpp/grpcpp.h>
#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "host/com_host_service.h"
#include "host/connection_listener.h"
#include "host/host_log.h"
#include "platform/ado/database_notices.h"
#include "platform/ado/statement_stop.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "platform/com/remoting_settings.h"
#include "platform/registry.h"
#include "shared/g_register.h"

namespace {

constexpr int kLargeBlockBytes = 1 << 20;
// What a stop allows from the signal: a second for the calls under way to end by themselves;
// then their statements are stopped, and their answers have until three seconds after the signal
// to leave; the stop ends at the latest two seconds later, once the objects are released.
constexpr auto kCallsOwnEnd = std::chrono::seconds(1);
constexpr auto kAnswersLimit = std::chrono::seconds(3);
constexpr auto kStopLimit = std::chrono::seconds(5);

// Ends the process at the stop's limit whatever still runs: a statement the database cannot stop
// (one call of a function that never looks at an interruption) would hold the stop, and the
// process's exit, for as long as it runs. A database left in the middle of a write is as after a crash: its journal undoes it.
void endAtTheStopLimit() {
    std::thread([] {
        std::this_thread::sleep_for(kStopLimit);
        hostLog("the stop had not ended " + std::to_string(kStopLimit.count()) + " s after it began: ending now");
        hostLogFlushRepeats(true);
        std::_Exit(0);
    }).detach();
}

int usage() {
    std::cerr << "usage: orvex-host [--listen ADDRESS:PORT] [--certificate FILE --private-key FILE] "
                 "[--lease SECONDS]\n";
    return 2;
}

// The SQLite files the installation's products name, looked at as the host starts: one the host
// may read but not write fails every login, and is named in the log now rather than at the first
// call that meets it (which then says nothing more of it).
void warnOfUnwritableDatabases() {
    try {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        if (!registry.openKey("software\\Orvex Information Technology", false)) return;
        for (const std::string& product : registry.subKeyNames()) {
            TOvRegister settings;
            if (!settings.LoadServerSettings(product)) continue;
            const auto parsed = orvex::ado::ConnectionString::parse(settings.Console().GetDBconnStr());
            if (orvex::codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite"))
                orvex::ado::warnOfUnwritableSqliteFile(parsed.value("Data Source"));
        }
    } catch (const std::exception& e) {
        hostLog(std::string("the products' database settings could not be read: ") + e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    orvex::com::releaseGrpcLockChecks();
    // The threads that serve calls live on (see CallPool), each with its own malloc arena, and a
    // large answer is built in the arena of whichever thread serves it. Memory a large answer
    // freed goes back to the system at once, so the arenas do not each keep the largest answer
    // they ever built.
    // (Fixed thresholds: the allocator's own would rise with the first large block freed.)
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
    // What clients' statements make the database say goes into the log cut and counted.
    orvex::ado::setNoticeSink(hostLogDatabaseNotice);
    // What the database layer finds wrong with a database as it opens it goes into the log, once.
    orvex::ado::setWarningSink([](std::string_view text) { hostLog(std::string(text)); });
    // A database the servers cannot reach is said to the callers without its address; the
    // address and the driver's reason come here, on one line, counted past a few a minute.
    orvex::ado::setFailureSink([](std::string_view kind, std::string_view text) {
        std::string line(text);
        for (char& c : line)
            if (c == '\n' || c == '\t' || c == '\r') c = ' ';
        hostLogRepeated(std::string(kind), std::string(kind) + ": " + line);
    });
    orvex::com::HostSettings settings;
    try {
        settings = orvex::com::loadHostSettings();
    } catch (const std::exception& e) {
        std::cerr << "orvex-host: cannot read the settings: " << e.what() << "\n";
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--listen") {
            settings.listen = value;
        } else if (option == "--certificate") {
            settings.certificateFile = value;
        } else if (option == "--private-key") {
            settings.privateKeyFile = value;
        } else if (option == "--lease") {
            char* end = nullptr;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || seconds < 1 || seconds > 86400) return usage();
            settings.leaseSeconds = static_cast<unsigned>(seconds);
        } else {
            return usage();
        }
    }
    if (settings.certificateFile.empty() != settings.privateKeyFile.empty()) {
        std::cerr << "orvex-host: TLS needs both a certificate and a private key\n";
        return 2;
    }

    // Signals are taken by a wait below, never by a handler, so every thread started from here on
    // leaves them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials();
    if (!settings.certificateFile.empty()) {
        try {
            grpc::SslServerCredentialsOptions tls;
            tls.pem_key_cert_pairs.push_back({orvex::com::readWholeFile(settings.privateKeyFile),
                                              orvex::com::readWholeFile(settings.certificateFile)});
            credentials = grpc::SslServerCredentials(tls);
        } catch (const std::exception& e) {
            std::cerr << "orvex-host: " << e.what() << "\n";
            return 1;
        }
    }

    // A host serves many connections, each a descriptor, beside database sessions, libraries and
    // files, for which 256 descriptors stay free.
    const std::size_t descriptorLimit = raiseDescriptorLimit();
    const std::size_t room = descriptorLimit > 256 ? descriptorLimit - 256 : 0;
    const std::size_t maxConnections = std::min<std::size_t>(settings.maxConnections, std::max<std::size_t>(16, room));
    std::unique_ptr<ConnectionListener> listener;
    try {
        listener = std::make_unique<ConnectionListener>(settings.listen, maxConnections);
    } catch (const std::exception& e) {
        std::cerr << "orvex-host: " << e.what() << "\n";
        return 1;
    }

    HostBounds bounds;
    bounds.lease = std::chrono::seconds(settings.leaseSeconds);
    bounds.maxCallBytes = std::size_t{settings.maxCallMegabytes} << 20;
    bounds.unreadAnswerBytes = std::size_t{settings.unreadAnswerMegabytes} << 20;
    bounds.decodingBytes = std::size_t{settings.decodingMegabytes} << 20;
    bounds.answerBytes = std::size_t{settings.answerMegabytes} << 20;
    bounds.callWait = std::chrono::seconds(settings.callWaitSeconds);
    ComHostService service(bounds);
    grpc::ServerBuilder builder;
    // The host accepts the connections itself (see ConnectionListener) and hands them over.
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor =
        builder.experimental().AddExternalConnectionAcceptor(
            grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, credentials);
    service.addTo(builder);
    // A larger request is refused by the transport before the service sees it.
    builder.SetMaxReceiveMessageSize(static_cast<int>(settings.maxMessageMegabytes << 20));
    builder.SetMaxSendMessageSize(orvex::com::kMaxMessageBytes);
    // Clients ping while idle so a dead connection shows; the host pings too, to find clients
    // that vanished without closing their connection. A connection that does not even finish its
    // handshake is dropped soon, so it holds no place among the host's connections.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 60000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
    builder.AddChannelArgument(GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS, 20000);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server) {
        std::cerr << "orvex-host: cannot start serving on " << settings.listen << "\n";
        return 1;
    }
    service.startServing();
    listener->start(std::move(acceptor));
    const int port = listener->port();
    const std::string address = settings.listen.substr(0, settings.listen.rfind(':'));
    hostLog("listening on " + address + ":" + std::to_string(port) +
            (settings.certificateFile.empty() ? "" : " (TLS)") + ", lease " + std::to_string(settings.leaseSeconds) +
            " s, requests up to " + std::to_string(settings.maxMessageMegabytes) + " MiB, calls up to " +
            std::to_string(settings.maxCallMegabytes) + " MiB decoded, unread answers up to " +
            std::to_string(settings.unreadAnswerMegabytes) + " MiB per client, calls wait up to " +
            std::to_string(settings.callWaitSeconds) + " s to start, " + std::to_string(maxConnections) +
            " connections (descriptor limit " + std::to_string(descriptorLimit) + ")");
    warnOfUnwritableDatabases();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    hostLog(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    endAtTheStopLimit();
    const auto stopBegan = std::chrono::steady_clock::now();
    // The connections stay served while the calls under way end: a call that comes meanwhile is
    // told that the server is stopping, and is not carried out, rather than cut off by the
    // transport in its own words. Calls under way get a moment to finish; then every statement
    // still running is stopped in the database, so no call can hold the stop up (a runaway query
    // would, for hours).
    service.refuseCalls();
    listener->stop();
    if (!service.waitForCallsUnderWay(stopBegan + kCallsOwnEnd)) {
        hostLog("stopping the statements still running");
        orvex::ado::stopAllStatements();
        if (!service.waitForCallsUnderWay(stopBegan + kAnswersLimit))
            hostLog("calls still under way " + std::to_string(kAnswersLimit.count()) + " s after the signal: ending them");
    }
    // Every answer has left (or its time is up): the transport now ends what it still holds, the
    // clients' attach streams among it, at once.
    server->Shutdown(std::chrono::system_clock::now());
    service.stopServing();
    service.releaseAll();
    hostLogFlushRepeats(true);
    hostLog("stopped");
    return 0;
}
