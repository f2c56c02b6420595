// Code-to-Unicode table of one Windows code page (font layer internals).
#pragma once

#include "platform/gdi_text.h"

#include <cstddef>
#include <vector>

namespace platform {

class CodePageTable {
public:
    explicit CodePageTable(UINT codePage);

    // The shared table of a code page, built on first use.
    static const CodePageTable& Get(UINT codePage);

    bool DoubleByte() const { return doubleByte_; }

    // The code point of a code (a byte, or lead x 256 + trail); 0 when it is no character.
    char32_t ToUnicode(UINT code) const { return code < unicode_.size() ? unicode_[code] : 0; }

    // The code of the character at pos and its byte length: a lead byte stands alone at the end
    // or before a byte that cannot be its trail.
    std::size_t NextChar(const char* text, std::size_t length, std::size_t pos, UINT* code) const;

private:
    UINT codePage_;
    bool doubleByte_;
    std::vector<char32_t> unicode_;
};

} // namespace platform
