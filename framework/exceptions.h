// The framework's exceptions, and the two throw functions that turn a failing DirectX result
// code into an exception whose text names the code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Pelmar {

// A standard runtime error with a message.
struct CException : public std::runtime_error {
    explicit CException(const std::string& p_Message) : std::runtime_error(p_Message) {}
};

// The common base of the DirectX failures: the message and the failing call's result code.
struct CDirectXException : public CException {
    CDirectXException(const std::string& p_Message, std::int32_t p_HResult)
        : CException(p_Message), m_HResult(p_HResult) {}
    std::int32_t m_HResult;
};

// DirectDraw and Direct3D failures.
struct CDirectDrawException : public CDirectXException {
    using CDirectXException::CDirectXException;
};

// DirectInput failures.
struct CDirectInputException : public CDirectXException {
    using CDirectXException::CDirectXException;
};

// The text "Direct Draw (<name>) : <context>\n" with the code's symbolic name, or an empty text
// for a code that has no name; when several names share the code, the last one listed is used.
std::string DirectDrawExceptionText(const char* p_Context, std::int32_t p_HResult);
// The same with "Direct Input (<name>) : <context>\n".
std::string DirectInputExceptionText(const char* p_Context, std::int32_t p_HResult);

[[noreturn]] void ThrowDirectDrawException(const char* p_Context, std::int32_t p_HResult);
[[noreturn]] void ThrowDirectInputException(const char* p_Context, std::int32_t p_HResult);

} // namespace Pelmar
