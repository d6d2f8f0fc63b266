#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/export.h"

namespace orvex::com {

// A status code with the platform's values: bit 31 set means failure.
using HRESULT = std::int32_t;

constexpr HRESULT hr(std::uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
inline constexpr HRESULT E_POINTER = hr(0x80004003);
inline constexpr HRESULT E_FAIL = hr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = hr(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hr(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hr(0x80020006);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000E);
inline constexpr HRESULT DISP_E_BADINDEX = hr(0x8002000B);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = hr(0x800401F3);
inline constexpr HRESULT CO_E_OBJNOTCONNECTED = hr(0x800401FD);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = hr(0x80080005);
inline constexpr HRESULT CO_E_SERVER_STOPPING = hr(0x80004018);
inline constexpr HRESULT RPC_E_DISCONNECTED = hr(0x80010108);
inline constexpr HRESULT RPC_E_INVALID_DATA = hr(0x8001000F);
inline constexpr HRESULT RPC_E_SERVERFAULT = hr(0x80010105);
inline constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = hr(0x8001010A);
inline constexpr HRESULT RPC_S_SERVER_UNAVAILABLE = hr(0x800706BA);  // HRESULT_FROM_WIN32(1722)
inline constexpr HRESULT RPC_S_CALL_FAILED = hr(0x800706BE);         // HRESULT_FROM_WIN32(1726)
inline constexpr HRESULT ERROR_MOD_NOT_FOUND_HR = hr(0x8007007E);     // HRESULT_FROM_WIN32(126)
inline constexpr HRESULT CO_E_ERRORINDLL = hr(0x800401F9);

constexpr bool SUCCEEDED(HRESULT status) { return status >= 0; }
constexpr bool FAILED(HRESULT status) { return status < 0; }

// The platform's text of a status code ("Class not registered"); "Unspecified error" style texts
// for the codes above, and the code in hexadecimal for any other.
ORVEX_EXPORT std::string hresultText(HRESULT status);

// "0x80040154" for a status code.
ORVEX_EXPORT std::string hresultHex(HRESULT status);

// A failed COM status raised as an exception: the code and a text (the platform's text of the
// code unless a more precise one is given, such as the host's reason).
class ORVEX_EXPORT ComError : public std::runtime_error {
public:
    explicit ComError(HRESULT status);
    ComError(HRESULT status, const std::string& text);
    HRESULT code() const { return code_; }

private:
    HRESULT code_;
};

// Raises ComError when the status is a failure.
inline void check(HRESULT status) {
    if (FAILED(status)) throw ComError(status);
}

}  // namespace orvex::com
