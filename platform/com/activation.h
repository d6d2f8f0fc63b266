#pragma once

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/type_library.h"
#include "platform/export.h"

namespace orvex::com {

// The port orvex-host listens on when a host name gives none.
inline constexpr int kDefaultHostPort = 5135;

// True when the host names this computer: empty, or the computer's name in any letter case.
ORVEX_EXPORT bool isLocalComputer(const std::string& host);

// Creates an object of the class and returns its IUnknown, as the platform's multi-interface
// creation call with a server name does: in-process when the host names this computer, otherwise
// on orvex-host at "host[:port]". Throws ComError with the failure code and text when the host
// cannot be reached, the class is not registered there or its library cannot be loaded.
ORVEX_EXPORT ComPtr<IUnknown> CreateRemote(const CLSID& clsid, const std::string& host);

// The same for a class named by its ProgID in this computer's registration records.
ORVEX_EXPORT ComPtr<IUnknown> CreateRemote(const std::string& progId, const std::string& host);

// Makes the interfaces of a type library callable on remote objects: a client registers the type
// library of each server it uses before it creates objects on a host. A proxy factory makes the
// interface's proxy over a remote object (returned with one reference).
class RemoteObject;
using ProxyFactory = IUnknown* (*)(RemoteObject& object);
ORVEX_EXPORT void registerProxy(const InterfaceInfo& info, ProxyFactory factory);

// The remote half of an object on orvex-host: its identity on the client. Proxies call through it.
class ORVEX_EXPORT RemoteObject : public IUnknown {
public:
    // Calls the method by dispatch identifier with every argument in declaration order; output
    // arguments are written back into args and the return value into result. A transport failure
    // answers RPC_S_SERVER_UNAVAILABLE when the call never reached the host, RPC_S_CALL_FAILED when
    // it may have; the host's failures come as its status.
    virtual HRESULT invoke(const InterfaceInfo& info, DISPID dispid, std::vector<Variant>& args, Variant& result) = 0;

protected:
    ~RemoteObject() = default;
};

// The text of the failure of the last remote call, interface query or activation on this thread
// (the host's reason where it gave one); empty when it succeeded. Each of them clears it first,
// and reading it clears it.
ORVEX_EXPORT std::string takeErrorText();

}  // namespace orvex::com
