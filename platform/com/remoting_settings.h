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
//   MaxMessageMegabytes the largest request the host takes (default 64: the largest file a client
//                       sends is a layout or report template)
//   MaxCallMegabytes    what the arguments of one call may decode to in the host's memory
//                       (default 512); a call past it fails before anything large is built
//   UnreadAnswerMegabytes  what the host keeps of one client's answers that the client has not
//                       read yet (default 256); past it, the client's further calls are refused
//   DecodingMegabytes   what the arguments of all calls under way may decode to at once
//                       (default 1024); a call past it fails before anything large is built
//   AnswerMegabytes     the memory the host gives clients' query answers at once, being read and
//                       waiting to be sent, every copy it holds of them counted (default 1024);
//                       past it, queries wait for room, then fail
//   CallWaitSeconds     how long a call waits for one of the host's threads, and for its object
//                       while an earlier call of the object runs (default 10); a call that has
//                       not started by then is refused
//   MaxConnections      connections the host keeps open at once (default 4096; never more than
//                       the descriptor limit leaves after 256 for database sessions and files)
//   TrustedCertificate  on a client: a PEM file of the certificate (or its authority) that hosts
//                       present; when set, the client speaks TLS only
namespace orvex::com {

inline constexpr const char* kRemotingKey = "SOFTWARE\\Orvex Information Technology\\Remoting";
// The largest message a client sends or takes, and the largest answer a host sends.
inline constexpr int kMaxMessageBytes = 256 << 20;
inline constexpr int kActivationTimeoutSeconds = 30;

struct HostSettings {
    std::string listen = "127.0.0.1:5135";
    std::string certificateFile;
    std::string privateKeyFile;
    unsigned leaseSeconds = 360;
    unsigned maxMessageMegabytes = 64;
    unsigned maxCallMegabytes = 512;
    unsigned unreadAnswerMegabytes = 256;
    unsigned decodingMegabytes = 1024;
    unsigned answerMegabytes = 1024;
    unsigned callWaitSeconds = 10;
    unsigned maxConnections = 4096;
};

// Reads the host's settings; absent values keep the defaults. Throws RegistryError.
ORVEX_EXPORT HostSettings loadHostSettings();

// The whole content of a file; throws std::runtime_error naming the file when it cannot be read.
ORVEX_EXPORT std::string readWholeFile(const std::string& path);

// Makes gRPC's locks plain locks in a release build: the abseil build gRPC uses records every
// lock a thread takes in a process-wide graph to find lock-order cycles, which costs on every
// call and on every thread's end. A debug build keeps the check. Safe to call at any time, from
// any thread, as often as wanted.
ORVEX_EXPORT void releaseGrpcLockChecks();

// The credentials a client uses towards hosts: TLS with the trusted certificate when one is set,
// else none.
std::shared_ptr<grpc::ChannelCredentials> clientCredentials();

}  // namespace orvex::com
