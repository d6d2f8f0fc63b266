/*
 * Turns status codes into their hexadecimal form and into the platform's message texts, and builds
 * ComError exceptions from them.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace orvex::com {

std::string hresultHex(HRESULT status) {
    char text[11];
    // The cast to unsigned prints a failure as its full bit pattern, so E_FAIL, which is negative
    // as a signed value, gives "0x80004005". Ten characters plus the terminator fill the buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(status));
    return text;
}

std::string hresultText(HRESULT status) {
    switch (status) {
        case S_OK: return "The operation completed successfully";
        // S_FALSE is a success code as well and shares S_OK's text.
        case S_FALSE: return "The operation completed successfully";
        case E_NOTIMPL: return "Not implemented";
        case E_NOINTERFACE: return "No such interface supported";
        case E_POINTER: return "Invalid pointer";
        case E_FAIL: return "Unspecified error";
        case E_UNEXPECTED: return "Catastrophic failure";
        case E_ACCESSDENIED: return "Access is denied";
        case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation";
        case E_INVALIDARG: return "The parameter is incorrect";
        case DISP_E_UNKNOWNNAME: return "Unknown name";
        case DISP_E_MEMBERNOTFOUND: return "Member not found";
        case DISP_E_TYPEMISMATCH: return "Type mismatch";
        case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
        case DISP_E_BADINDEX: return "Invalid index";
        case CLASS_E_NOAGGREGATION: return "Class does not support aggregation (or class object is remote)";
        case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
        case REGDB_E_CLASSNOTREG: return "Class not registered";
        case CO_E_CLASSSTRING: return "Invalid class string";
        case CO_E_OBJNOTCONNECTED: return "Object is not connected to server";
        case CO_E_SERVER_EXEC_FAILURE: return "Server execution failed";
        case CO_E_SERVER_STOPPING: return "Object server is stopping when OLE service contacts it";
        case RPC_E_DISCONNECTED: return "The object invoked has disconnected from its clients";
        case RPC_E_INVALID_DATA: return "The data in the call is invalid";
        case RPC_E_SERVERFAULT: return "The server threw an exception";
        case RPC_E_SERVERCALL_RETRYLATER: return "The message filter indicated that the application is busy";
        case RPC_S_SERVER_UNAVAILABLE: return "The RPC server is unavailable";
        case RPC_S_CALL_FAILED: return "The remote procedure call failed";
        case CO_E_ERRORINDLL: return "Error in the DLL";
        case ERROR_MOD_NOT_FOUND_HR: return "The specified module could not be found";
        // Any code not listed, success or failure, falls back to its hexadecimal form, such as
        // "Error 0x80040155".
        default: return "Error " + hresultHex(status);
    }
}

// Without a text of its own, the message is the platform text from hresultText, so
// ComError(REGDB_E_CLASSNOTREG).what() reads "Class not registered".
ComError::ComError(HRESULT status) : ComError(status, hresultText(status)) {}

// The message goes to std::runtime_error, which returns it from what(). The status is kept apart
// for code().
ComError::ComError(HRESULT status, const std::string& text) : std::runtime_error(text), code_(status) {}

}  // namespace orvex::com
