// Font layer internals: font objects, their realisation over fontconfig and FreeType, and the
// per-font caches of glyph metrics, glyph coverage and ABC widths.
#pragma once

#include "platform/codepage_table.h"
#include "platform/gdi_text.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// A glyph as drawn: its advance and its coverage bitmap relative to the pen on the baseline.
struct GlyphImage {
    int advance = 0;
    int left = 0;  // first column of ink from the pen
    int top = 0;   // rows of ink above the baseline
    int width = 0; // columns of ink
    int rows = 0;
    std::vector<std::uint8_t> coverage; // width x rows, 0..255
};

class RealizedFont {
public:
    RealizedFont(const FontDescription& desc, std::uint64_t generation);
    ~RealizedFont();
    RealizedFont(const RealizedFont&) = delete;
    RealizedFont& operator=(const RealizedFont&) = delete;

    const TEXTMETRICA& Metrics() const { return metrics_; }
    const CodePageTable& Table() const { return *table_; }
    std::uint64_t Generation() const { return generation_; }
    bool FellBack() const { return fellBack_; }

    // Glyph index of a code of the code page; 0 (the missing glyph) for no character.
    std::uint32_t GlyphOfCode(UINT code);
    const GlyphImage& Glyph(std::uint32_t glyphIndex);
    ABC AbcOfCode(UINT code);

private:
    struct Face;
    std::shared_ptr<Face> face_;
    void* size_ = nullptr; // FT_Size of this font
    TEXTMETRICA metrics_;
    const CodePageTable* table_;
    std::uint64_t generation_;
    bool fellBack_ = false;
    bool emboldenSynth_ = false;
    bool obliqueSynth_ = false;
    bool mono_ = false;
    std::unordered_map<std::uint32_t, GlyphImage> glyphs_;
};

// Every font-layer call holds this lock: FreeType and the caches are shared.
std::recursive_mutex& FontLock();

// The realised font of a font object (cached per description, found again after a font file
// was added when the first match had fallen back).
RealizedFont& Realize(FontObject& font);

void FontLog(const std::string& line);

} // namespace platform
