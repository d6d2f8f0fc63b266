#pragma once

// The expansions a server's type library makes of its interface table (.def), one per concern,
// so that each server (Tessaly, Quillan) writes only its table and a few lines per file:
//   declaration  ORVEX_TLB_INTERFACE(I, IIDTEXT) ORVEX_TLB_METHOD(params, M) ORVEX_TLB_END_INTERFACE(I)
//   table entry  ORVEX_TLB_INFO(I, helpString) ORVEX_TLB_INFO_METHOD(I, M, dispid, slot, params)
//                ORVEX_TLB_INFO_END
//   proxy        ORVEX_TLB_PROXY(I) ORVEX_TLB_PROXY_METHOD(I, M, dispid, params) ORVEX_TLB_PROXY_END
// Parameter kinds are those of tlb/interface_macros.h. A file expanding the table entries also
// includes platform/com/dispatch_invoker.h; one expanding the proxies,
// platform/com/remote_interface.h and tlb/proxy_answer.h.

#include "platform/com/unknown.h"
#include "tlb/interface_macros.h"

// The C++ interface: a dual interface whose methods are pure virtual in slot order.
#define ORVEX_TLB_INTERFACE(I, IIDTEXT)                                        \
    class I : public ::orvex::com::IDispatch {                                 \
    public:                                                                    \
        static constexpr ::orvex::com::IID iid = ::orvex::com::guid(IIDTEXT); \
        static const ::orvex::com::InterfaceInfo& typeInfo();
#define ORVEX_TLB_METHOD(params, M) virtual ::orvex::com::HRESULT M(ORVEX_METHOD_PARAMETERS(params)) = 0;
#define ORVEX_TLB_END_INTERFACE(I) \
protected:                         \
    ~I() = default;                \
    }                              \
    ;

// The interface's entry in the type library's table, late binding included.
#define ORVEX_TLB_INFO(I, helpString)                                          \
    const ::orvex::com::InterfaceInfo& I::typeInfo() {                         \
        static const ::orvex::com::InterfaceInfo info{#I, I::iid, helpString, {
#define ORVEX_TLB_INFO_METHOD(I, M, dispid, slot, params) \
    {#M, dispid, slot, {ORVEX_METHOD_PARAM_INFOS(params)}, &::orvex::com::invokeMethod<&I::M>},
#define ORVEX_TLB_INFO_END \
    }                      \
    }                      \
    ;                      \
    return info;           \
    }

// The proxy of the interface on a remote object: packs the arguments, calls by dispatch
// identifier, checks the answer against the table (RPC_E_INVALID_DATA when it does not fit) and
// unpacks the outputs.
#define ORVEX_TLB_PROXY(I)                                                      \
    class I##Proxy final : public ::orvex::com::RemoteInterface<I> {           \
    public:                                                                    \
        using RemoteInterface::RemoteInterface;                                \
        static ::orvex::com::IUnknown* create(::orvex::com::RemoteObject& object) { \
            return static_cast<I*>(new I##Proxy(object));                      \
        }
#define ORVEX_TLB_PROXY_METHOD(I, M, dispid, params)                                                \
    ::orvex::com::HRESULT M(ORVEX_METHOD_PARAMETERS(params)) override {                             \
        std::vector<::orvex::Variant> args{ORVEX_PARAMS_EACH(ORVEX_WIRE_, params)::orvex::Variant(rstno), \
                                           ::orvex::Variant(), ::orvex::Variant()};                 \
        ::orvex::Variant answer;                                                                    \
        const ::orvex::com::HRESULT status = Invoke(dispid, args, answer);                          \
        if (::orvex::com::FAILED(status)) return status;                                            \
        if (!::orvex::tlb::answerFits(I::typeInfo(), dispid, args, answer))                         \
            return ::orvex::com::RPC_E_INVALID_DATA;                                                \
        std::size_t n = 0;                                                                          \
        ORVEX_PARAMS_EACH(ORVEX_BACK_, params)                                                       \
        rstno = static_cast<std::int32_t>(args[n].integer());                                       \
        rststr = args[n + 1].text();                                                                \
        rstrs = std::move(args[n + 2]);                                                             \
        result = static_cast<std::int32_t>(answer.integer());                                       \
        return status;                                                                              \
    }
#define ORVEX_TLB_PROXY_END \
    }                       \
    ;
