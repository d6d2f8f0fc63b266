/*
 * Reads the remoting settings from the LocalMachine registry and builds the client's gRPC
 * credentials from them; it also turns off abseil's lock-order check in release builds.
 * loadHostSettings starts from HostSettings' defaults and overwrites only the values it finds,
 * each bounded value through a range check. clientCredentials reads the trusted certificate
 * through readWholeFile, so a path that is set but cannot be read comes out as std::runtime_error.
 */
#include "platform/com/remoting_settings.h"

#include <absl/synchronization/mutex.h>
#include <grpcpp/security/credentials.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/registry.h"

namespace orvex::com {

void releaseGrpcLockChecks() {
#ifdef NDEBUG
    // Turning the check off while locks are held is safe: a lock taken with the check is then
    // released without it, and only the graph keeps a stale entry.
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
#endif
}

HostSettings loadHostSettings() {
    HostSettings settings;
    Registry registry(RegistryRoot::LocalMachine);
    if (!registry.openKey(kRemotingKey, false)) return settings;
    if (registry.valueExists("Listen")) settings.listen = registry.readString("Listen");
    settings.certificateFile = registry.readString("Certificate");
    settings.privateKeyFile = registry.readString("PrivateKey");
    if (registry.valueExists("LeaseSeconds")) settings.leaseSeconds = registry.readInteger("LeaseSeconds");
    // A bound of 0 or beyond its sane range keeps the default.
    const auto bounded = [&](const char* name, unsigned& value, unsigned most) {
        if (!registry.valueExists(name)) return;
        const unsigned given = registry.readInteger(name);
        // A value of 0 or above most is dropped rather than clamped; for example,
        // MaxMessageMegabytes 300 is above 256 and leaves the default 64.
        if (given > 0 && given <= most) value = given;
    };
    // kMaxMessageBytes >> 20 turns 256 MiB into 256, so a host never takes a message larger than a
    // client may send.
    bounded("MaxMessageMegabytes", settings.maxMessageMegabytes, kMaxMessageBytes >> 20);
    bounded("MaxCallMegabytes", settings.maxCallMegabytes, 1u << 16);
    bounded("UnreadAnswerMegabytes", settings.unreadAnswerMegabytes, 1u << 16);
    bounded("DecodingMegabytes", settings.decodingMegabytes, 1u << 16);
    bounded("AnswerMegabytes", settings.answerMegabytes, 1u << 16);
    bounded("CallWaitSeconds", settings.callWaitSeconds, 3600);
    bounded("MaxConnections", settings.maxConnections, 1u << 20);
    return settings;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    // Streaming the whole buffer reads the file in one piece, and binary mode keeps PEM bytes as
    // they are.
    content << in.rdbuf();
    return content.str();
}

std::shared_ptr<grpc::ChannelCredentials> clientCredentials() {
    Registry registry(RegistryRoot::LocalMachine);
    std::string trusted;
    if (registry.openKey(kRemotingKey, false)) trusted = registry.readString("TrustedCertificate");
    // An empty TrustedCertificate gives plaintext channels. Once it is set, an unreadable file
    // throws instead of falling back to plaintext.
    if (trusted.empty()) return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = readWholeFile(trusted);
    return grpc::SslCredentials(options);
}

}  // namespace orvex::com
