// Number reading and prefix tests over the scenario's texts.
#include "game/scenario_text.h"

#include <limits>

namespace scenario_text {

// Skips leading blanks, reads one optional sign, then decimal digits up to a non-digit, a NUL or
// p_End (a null p_End means the text ends only at its NUL). Text without digits gives 0. The
// result saturates: "99999999999" gives INT32_MAX, "-99999999999" gives INT32_MIN.
std::int32_t ReadInt(const char* p_Text, const char* p_End) {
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
    // The limit is 2^31 and not INT32_MAX, so "-2147483648" reaches exactly the limit and returns
    // INT32_MIN.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    while (more(p) && IsDigit(*p)) {
        // Accumulation stops once the limit is reached, so the 64-bit value cannot overflow
        // however many digits follow; those digits are still consumed.
        if (value < limit)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        return value >= limit ? std::numeric_limits<std::int32_t>::min() : std::int32_t(-value);
    return value >= limit ? std::numeric_limits<std::int32_t>::max() : std::int32_t(value);
}

// An empty prefix matches any text. The text ending, by NUL or by p_End, before the prefix does
// means no match.
bool StartsWith(const char* p_Text, const char* p_Prefix, const char* p_End, bool p_IgnoreCase) {
    for (; *p_Prefix != 0; ++p_Text, ++p_Prefix) {
        if (p_End != nullptr && p_Text >= p_End)
            return false;
        char c = *p_Text;
        if (c == 0)
            return false;
        if (p_IgnoreCase ? ToUpper(c) != ToUpper(*p_Prefix) : c != *p_Prefix)
            return false;
    }
    return true;
}

} // namespace scenario_text
