#pragma once

#include <memory>
#include <string>

#include <grpcpp/security/credentials.h>

#include "platform/export.h"

// Settings of remote activation, under HKEY_LOCAL_MACHINE\SOFTWARE\Orvex Information Technology\Remoting:
//   Listen              the host's address and port (default "127.0.0.1:5135": this computer only)
//   Certificate, PrivateKey   PEM files; when both are set the host speaks TLS only
//   LeaseSeconds        how long the host keeps the objects of a client it no longer hears from
//                       (default 360)
//   TrustedCertificate  on a client: a PEM file of the certificate (or its authority) that hosts
//                       present; when set, the client speaks TLS only
namespace orvex::com {

inline constexpr const char* kRemotingKey = "SOFTWARE\\Orvex Information Technology\\Remoting";
inline constexpr int kMaxMessageBytes = 256 << 20;
inline constexpr int kActivationTimeoutSeconds = 30;

struct HostSettings {
    std::string listen = "127.0.0.1:5135";
    std::string certificateFile;
    std::string privateKeyFile;
    unsigned leaseSeconds = 360;
};

// Reads the host's settings; absent values keep the defaults. Throws RegistryError.
ORVEX_EXPORT HostSettings loadHostSettings();

// The whole content of a file; throws std::runtime_error naming the file when it cannot be read.
ORVEX_EXPORT std::string readWholeFile(const std::string& path);

// The credentials a client uses towards hosts: TLS with the trusted certificate when one is set,
// else none.
std::shared_ptr<grpc::ChannelCredentials> clientCredentials();

}  // namespace orvex::com
