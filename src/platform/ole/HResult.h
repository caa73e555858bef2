#pragma once

#include <cstdint>

// Automation result codes that the program tests by value.
using HRESULT = std::int32_t;

namespace HResult {
constexpr HRESULT Ok = 0;
constexpr HRESULT Disconnected = static_cast<HRESULT>(0x80010108); // RPC_E_DISCONNECTED
constexpr HRESULT ServerUnavailable = static_cast<HRESULT>(0x800706BA); // RPC_S_SERVER_UNAVAILABLE
constexpr HRESULT CallRejected = static_cast<HRESULT>(0x80010001); // RPC_E_CALL_REJECTED
// A call the server did not answer within its time limit: the server
// counts as not answering from then on.
constexpr HRESULT Timeout = static_cast<HRESULT>(0x8001011F); // RPC_E_TIMEOUT
// A save that ran past its time limit: whether it finished is not known.
constexpr HRESULT Pending = static_cast<HRESULT>(0x8000000A); // E_PENDING
// A file that may not be written (write-protected, or in use elsewhere).
constexpr HRESULT AccessDenied = static_cast<HRESULT>(0x80070005); // E_ACCESSDENIED
constexpr HRESULT UnknownName = static_cast<HRESULT>(0x80020006); // DISP_E_UNKNOWNNAME
constexpr HRESULT TypeMismatch = static_cast<HRESULT>(0x80020005); // DISP_E_TYPEMISMATCH
constexpr HRESULT BadParamCount = static_cast<HRESULT>(0x8002000E); // DISP_E_BADPARAMCOUNT
constexpr HRESULT Exception = static_cast<HRESULT>(0x80020009); // DISP_E_EXCEPTION
constexpr HRESULT InvalidClassString = static_cast<HRESULT>(0x800401F3); // CO_E_CLASSSTRING
constexpr HRESULT NotRunning = static_cast<HRESULT>(0x800401E3); // MK_E_UNAVAILABLE
constexpr HRESULT NullObject = static_cast<HRESULT>(0x80004003); // E_POINTER
constexpr HRESULT Fail = static_cast<HRESULT>(0x80004005); // E_FAIL
} // namespace HResult
