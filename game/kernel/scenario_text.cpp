// Number reading and line splitting over the scenario's texts.
#include "game/kernel/scenario_text.h"

#include "framework/linecursor.h"

#include <cstring>
#include <limits>

namespace scenario_text {

std::int32_t ReadInt(const char* p_Text, const char* p_End) {
    // A bound of nullptr means only a zero byte ends the reading; with p_End given, either one
    // does.
    auto more = [&](const char* p) { return (p_End == nullptr || p < p_End) && *p != 0; };
    const char* p = p_Text;
    while (more(p) && IsBlank(*p))
        ++p;
    bool negative = false;
    if (more(p) && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    // Digits stop being added once the value reaches 2^31, so the 64-bit sum cannot overflow:
    // "99999999999" stops at 9999999999 and saturates to the 32-bit maximum.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    while (more(p) && IsDigit(*p)) {
        if (value < limit) value = value * 10 + (*p - '0');
        ++p;
    }
    // "-2147483648" reaches exactly limit, so it gives the 32-bit minimum rather than the maximum.
    if (negative) return value >= limit ? std::numeric_limits<std::int32_t>::min() : std::int32_t(-value);
    return value >= limit ? std::numeric_limits<std::int32_t>::max() : std::int32_t(value);
}

std::string_view LineAt(const char* p_Pos, const char* p_End, const char** p_Next) {
    CLineCursor cursor(std::string_view(p_Pos, std::size_t(p_End - p_Pos)), CLineCursor::Ends::LoneCr);
    std::string_view line;
    cursor.Next(line);
    const char* next = p_Pos + cursor.Position();
    if (!line.empty()) {
        // A zero byte inside the returned line cuts the line there and leaves next on that zero
        // byte, not past the line end.
        if (const void* zero = std::memchr(line.data(), 0, line.size())) {
            next = static_cast<const char*>(zero);
            line = line.substr(0, std::size_t(next - p_Pos));
        }
    }
    if (p_Next != nullptr) *p_Next = next;
    return line;
}

} // namespace scenario_text
