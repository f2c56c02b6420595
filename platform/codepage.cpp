// Windows code pages of the font character sets, over iconv: the double-byte rules and the
// code-to-Unicode tables the font layer reads per character.
#include "platform/codepage_table.h"
#include "platform/gdi_text.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Code pages 1361 and 10000 get names of their own. Every other number becomes CP followed by it,
// so 932 is opened as CP932. A name iconv does not know makes the Converter fail ok().
std::string IconvName(UINT codePage) {
    switch (codePage) {
    case 1361:
        return "JOHAB";
    case 10000:
        return "MACINTOSH";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// RAII iconv descriptor.
class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, which ok() tests. A failed descriptor is never
    // closed, and each caller checks ok() before converting.
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// One character's bytes to a code point; 0 when the bytes are not exactly one character.
char32_t DecodeOne(Converter& conv, const char* bytes, std::size_t length) {
    // Resets the descriptor's shift state, so that what an earlier character left behind cannot
    // change this one's decoding.
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    char32_t out[4] = {};
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof(out);
    // A conversion error, or input left unconsumed, means the bytes are not one whole character.
    if (iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return 0;
    // Code pages with combining marks hold a base character back until the next one: flush it.
    iconv(conv.get(), nullptr, nullptr, &outPtr, &outLeft);
    // More than one code point, such as a base and a separate mark, also gives 0.
    std::size_t produced = (sizeof(out) - outLeft) / sizeof(char32_t);
    return produced == 1 ? out[0] : 0;
}

// Encodes c in one to four bytes chosen by its range. For example, U+00E9 becomes C3 A9 and U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// Feeds CodePageTable::Get and the double-byte checks. The CJK pages, 1361 and 10000 are the ones
// IconvName and IsDoubleByteCodePage treat specially.
UINT CodePageOfCharset(DWORD charSet) {
    switch (charSet) {
    case MAC_CHARSET:
        return 10000;
    case SHIFTJIS_CHARSET:
        return 932;
    case HANGUL_CHARSET:
        return 949;
    case JOHAB_CHARSET:
        return 1361;
    case GB2312_CHARSET:
        return 936;
    case CHINESEBIG5_CHARSET:
        return 950;
    case GREEK_CHARSET:
        return 1253;
    case TURKISH_CHARSET:
        return 1254;
    case VIETNAMESE_CHARSET:
        return 1258;
    case HEBREW_CHARSET:
        return 1255;
    case ARABIC_CHARSET:
        return 1256;
    case BALTIC_CHARSET:
        return 1257;
    case RUSSIAN_CHARSET:
        return 1251;
    case THAI_CHARSET:
        return 874;
    case EASTEUROPE_CHARSET:
        return 1250;
    case OEM_CHARSET:
        return 437;
    default: // ANSI, DEFAULT, SYMBOL and unknown sets: the Western ANSI code page
        return 1252;
    }
}

// Only these five pages mix single bytes with lead-trail pairs and get a 65536-entry table.
bool IsDoubleByteCodePage(UINT codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// Lead ranges per double-byte page. Any other page has no leads, so each of its bytes is one
// character. For example, 0x82 leads under 932 but 0xA0 does not.
bool IsDBCSLeadByteEx(UINT codePage, BYTE b) {
    switch (codePage) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    case 1361:
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return false;
    }
}

namespace {

// Whether the byte can follow a lead byte as its trail; any other byte after a lead leaves the
// lead alone (a line end or a bracket after a stray lead stays itself).
bool IsTrailByte(UINT codePage, BYTE b) {
    // The lowest trail of any page is 0x31 (page 1361), which is where the constructor's trail
    // loop starts. Control bytes are never trails.
    switch (codePage) {
    case 932:
        return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    case 936:
        return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
    case 949:
        return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    case 950:
        return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    case 1361:
        return (b >= 0x31 && b <= 0x7E) || (b >= 0x81 && b <= 0xFE);
    default:
        return false;
    }
}

} // namespace

// Builds the whole table up front, indexed by the code NextChar returns. Entries stay 0 for bytes
// and pairs that iconv does not decode to exactly one code point.
CodePageTable::CodePageTable(UINT codePage)
    : codePage_(codePage), doubleByte_(IsDoubleByteCodePage(codePage)) {
    unicode_.assign(doubleByte_ ? 65536 : 256, 0);
    Converter conv("UTF-32LE", IconvName(codePage));
    // Without a converter only ASCII decodes: every byte from 0x80 stays 0 and later turns into
    // U+FFFD.
    if (!conv.ok()) {
        for (int c = 0; c < 128; ++c)
            unicode_[c] = static_cast<char32_t>(c); // ASCII at least
        return;
    }
    for (unsigned c = 0; c < 256; ++c) {
        // Lead bytes keep 0. Alone they are no character, and NextChar yields them singly only at
        // the end of the text or before a non-trail.
        if (doubleByte_ && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(c))) continue;
        char byte = static_cast<char>(c);
        // Byte 0 maps to 0 directly. AppendCodePageChar tells it apart from an undecodable code by
        // the code itself being 0.
        unicode_[c] = c == 0 ? 0 : DecodeOne(conv, &byte, 1);
    }
    if (!doubleByte_) return;
    // Each lead is paired with each valid trail. For example, under 932 the bytes 82 A0 land at
    // 0x82 * 256 + 0xA0 = 0x82A0.
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(lead))) continue;
        for (unsigned trail = 0x31; trail < 256; ++trail) {
            if (!IsTrailByte(codePage, static_cast<BYTE>(trail))) continue;
            char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unicode_[lead * 256 + trail] = DecodeOne(conv, bytes, 2);
        }
    }
}

// The map owns each table through unique_ptr, so returned references stay valid as other pages are
// added. The lock is held while a table is built, so first uses of different pages wait for each
// other and no page is built twice.
const CodePageTable& CodePageTable::Get(UINT codePage) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<CodePageTable>> tables;
    std::lock_guard lock(mutex);
    auto& slot = tables[codePage];
    if (!slot) slot = std::make_unique<CodePageTable>(codePage);
    return *slot;
}

// pos must be below length. For example, under 932 the bytes 82 A0 give code 0x82A0 and length 2,
// while 82 followed by 0A gives code 0x82 and length 1, leaving the line end for the next call.
std::size_t CodePageTable::NextChar(const char* text, std::size_t length, std::size_t pos, UINT* code) const {
    BYTE b = static_cast<BYTE>(text[pos]);
    if (doubleByte_ && IsDBCSLeadByteEx(codePage_, b) && pos + 1 < length &&
        IsTrailByte(codePage_, static_cast<BYTE>(text[pos + 1]))) {
        *code = b * 256u + static_cast<BYTE>(text[pos + 1]);
        return 2;
    }
    *code = b;
    return 1;
}

// Returns the length of the well-formed UTF-8 sequence that starts text, or 0 when text is empty,
// cut short or malformed.
std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || length > text.size()) return 0;
    // Keeps the lead's payload bits: 0x7F >> 2 = 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Each length has a smallest code it may carry, which rejects overlong forms. For example, C0
    // 80 decodes to 0, which is below 0x80, so the result is 0.
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

namespace {

// Whether the text, shorter than the sequence its first byte leads, is the start of a well-formed
// one, which the bytes that follow it may complete.
bool IsCutUtf8Sequence(std::string_view text) {
    // Reached only where Utf8SequenceLength gave 0 for a non-empty text, so text[0] exists.
    const auto lead = static_cast<unsigned char>(text[0]);
    // Leads C0, C1 and F5 and above get length 0, so the size check returns false for them at any
    // size.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (text.size() >= length) return false;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        // The second byte's narrower ranges keep out overlong forms, surrogates and codes past
        // U+10FFFF.
        const unsigned low = k == 1 && lead == 0xE0 ? 0xA0 : k == 1 && lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = k == 1 && lead == 0xED ? 0x9F : k == 1 && lead == 0xF4 ? 0x8F : 0xBF;
        if (next < low || next > high) return false;
    }
    // For example, E2 82 at the end of the text is cut, since it is two of three bytes and 82 lies
    // within 80..BF. ED A0 is not cut, since A0 exceeds ED's ceiling of 9F.
    return true;
}

// Appends the character of the code page at pos; returns its byte length.
std::size_t AppendCodePageChar(const CodePageTable& table, std::string_view text, std::size_t pos,
                               std::string& out) {
    UINT code = 0;
    const std::size_t length = table.NextChar(text.data(), text.size(), pos, &code);
    const char32_t c = table.ToUnicode(code);
    // A nonzero code the table cannot decode becomes U+FFFD, while a 0 byte stays U+0000.
    AppendUtf8(out, c == 0 && code != 0 ? U'\uFFFD' : c);
    return length;
}

} // namespace

// Every byte goes through the table, ASCII included; empty text gives an empty string.
std::string CodePageToUtf8(UINT codePage, std::string_view text) {
    const CodePageTable& table = CodePageTable::Get(codePage);
    std::string out;
    for (std::size_t pos = 0; pos < text.size();)
        pos += AppendCodePageChar(table, text, pos, out);
    return out;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string MessageToUtf8(UINT codePage, std::string_view text) {
    // Text that is UTF-8 throughout, including empty text, is returned unchanged.
    if (IsUtf8(text)) return std::string(text);
    const CodePageTable& table = CodePageTable::Get(codePage);
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        // Otherwise each position is read as UTF-8 when a well-formed sequence starts there, and
        // through the code page when not. For example, caf followed by E9 under 1252 keeps caf. E9
        // is shorter than the three bytes its lead announces, so it is decoded to U+00E9.
        if (const std::size_t length = Utf8SequenceLength(text.substr(pos))) {
            out.append(text.substr(pos, length));
            pos += length;
        } else {
            pos += AppendCodePageChar(table, text, pos, out);
        }
    }
    return out;
}

namespace {

// Atomic, so the source can be swapped while other threads read it; null selects 1252.
std::atomic<UINT (*)()> messageCodePageSource{nullptr};

} // namespace

void SetMessageCodePageSource(UINT (*source)()) {
    messageCodePageSource = source;
}

// Calls the source on each use, so its answer may change between messages.
UINT MessageCodePage() {
    UINT (*const source)() = messageCodePageSource;
    return source ? source() : 1252;
}

std::string MessageToUtf8(std::string_view text) {
    // Asks for the code page only when the text is not all UTF-8.
    if (IsUtf8(text)) return std::string(text);
    return MessageToUtf8(MessageCodePage(), text);
}

namespace {

// The walk of MessageToUtf8 up to the first character the text's end cuts; the code page is asked
// for at the first byte that is not UTF-8.
template <typename CodePage> std::size_t WholeLength(std::string_view text, CodePage&& codePage) {
    // The table is looked up at the first byte that is not UTF-8, so UTF-8 text never calls the
    // code page source. For example, ab E2 82 returns 2, leaving the cut sequence for later bytes
    // to complete.
    const CodePageTable* table = nullptr;
    UINT page = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::string_view rest = text.substr(pos);
        if (const std::size_t length = Utf8SequenceLength(rest)) {
            pos += length;
            continue;
        }
        if (IsCutUtf8Sequence(rest)) return pos;
        if (table == nullptr) {
            page = codePage();
            table = &CodePageTable::Get(page);
        }
        // A double-byte lead as the last byte may still receive its trail, so it is left out too.
        if (rest.size() == 1 && table->DoubleByte() && IsDBCSLeadByteEx(page, static_cast<BYTE>(rest[0])))
            return pos;
        UINT code = 0;
        // Steps over one code page character exactly as AppendCodePageChar would.
        pos += table->NextChar(text.data(), text.size(), pos, &code);
    }
    return text.size();
}

} // namespace

std::size_t WholeMessageLength(UINT codePage, std::string_view text) {
    return WholeLength(text, [codePage] { return codePage; });
}

std::size_t WholeMessageLength(std::string_view text) {
    // The lambda defers MessageCodePage until WholeLength meets a byte that is not UTF-8.
    return WholeLength(text, [] { return MessageCodePage(); });
}

// Clears out first and fills it in 256-byte pieces. Returns false, with out holding what was
// converted so far, when the page has no converter or the input cannot be converted or finished,
// even when the input is empty.
bool Utf8ToCodePage(UINT codePage, std::string_view utf8, std::string& out) {
    out.clear();
    Converter conv(IconvName(codePage), "UTF-8");
    if (!conv.ok()) return false;
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char buffer[256];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof(buffer);
        std::size_t r = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the buffer filled: its bytes are already appended, so the loop goes on.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

} // namespace platform
