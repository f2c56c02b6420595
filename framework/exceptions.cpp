// The throw functions of the DirectX failures.
#include "framework/exceptions.h"

#include "platform/ddraw_results.h"

namespace Pelmar {

namespace {

// Every row carrying the code rewrites the text, so the last such row decides it.
std::string FormatText(std::span<const platform::ResultName> p_Table, const char* p_Prefix,
                       const char* p_Context, std::int32_t p_HResult) {
    std::string text;
    for (const platform::ResultName& row : p_Table) {
        if (row.code != p_HResult) continue;
        text = std::string(p_Prefix) + " (" + row.name + ") : " + (p_Context ? p_Context : "") + "\n";
    }
    return text;
}

} // namespace

std::string DirectDrawExceptionText(const char* p_Context, std::int32_t p_HResult) {
    return FormatText(platform::DirectDrawResultNames(), "Direct Draw", p_Context, p_HResult);
}

std::string DirectInputExceptionText(const char* p_Context, std::int32_t p_HResult) {
    return FormatText(platform::DirectInputResultNames(), "Direct Input", p_Context, p_HResult);
}

void ThrowDirectDrawException(const char* p_Context, std::int32_t p_HResult) {
    throw CDirectDrawException(DirectDrawExceptionText(p_Context, p_HResult), p_HResult);
}

void ThrowDirectInputException(const char* p_Context, std::int32_t p_HResult) {
    throw CDirectInputException(DirectInputExceptionText(p_Context, p_HResult), p_HResult);
}

} // namespace Pelmar
