// The text library's font: creation parameters, the metrics of the selected font, and the two
// script-specific objects it chooses: a renderer (measure and draw) and a word-break rule.
#pragma once

#include "platform/gdi_text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTextFont;

// What the renderers' Advances produce: per-byte advances (ABC widths) or placement results.
struct CTextAdvances {
    std::vector<int> m_PerByte;    // ABC renderer: one advance per byte
    std::vector<char> m_OutString; // placement renderer, sized for the byte count
    std::vector<platform::UINT> m_Order;
    std::vector<int> m_Widths; // per glyph
    std::vector<char> m_Class;
    std::vector<platform::WORD> m_Glyphs;
    int m_GlyphCount = 0;
};

class CTextRenderer {
public:
    explicit CTextRenderer(CTextFont* p_Font) : m_Font(p_Font) {}
    virtual ~CTextRenderer() = default;
    CTextRenderer(const CTextRenderer&) = delete;
    CTextRenderer& operator=(const CTextRenderer&) = delete;

    // Reads what the renderer needs of the font selected in p_Dc (called when the font changes).
    virtual bool Prepare(platform::HDC p_Dc) = 0;
    // Width and height of p_Count characters (-1: all) from character p_Start of the text of
    // p_Bytes bytes, the justification extra being spread over its break characters.
    virtual bool Measure(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int* p_Width, int* p_Height,
                         int p_Extra, int p_Start, int p_Count) = 0;
    virtual bool Advances(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int p_Extra,
                          bool p_RightToLeft, CTextAdvances& p_Out) = 0;
    // Draws the first p_Count characters of the text at (p_X, p_Y), the cell's top left.
    virtual bool Draw(platform::HDC p_Dc, const char* p_Text, int p_Count, int p_X, int p_Y,
                      bool p_RightToLeft, int p_Extra) = 0;

protected:
    CTextFont* m_Font;
};

// Western and most other scripts: advances from the ABC widths of every code.
class CTextRendererABC : public CTextRenderer {
public:
    using CTextRenderer::CTextRenderer;
    bool Prepare(platform::HDC p_Dc) override;
    bool Measure(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int* p_Width, int* p_Height,
                 int p_Extra, int p_Start, int p_Count) override;
    bool Advances(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int p_Extra, bool p_RightToLeft,
                  CTextAdvances& p_Out) override;
    bool Draw(platform::HDC p_Dc, const char* p_Text, int p_Count, int p_X, int p_Y, bool p_RightToLeft,
              int p_Extra) override;

    int GetCodeCount() const { return static_cast<int>(m_Widths.size()); }
    // Times the table was built (for tests: it is rebuilt only when the font changes).
    int GetBuildCount() const { return m_Builds; }

private:
    std::vector<platform::ABC> m_Widths; // 256 codes, or 65536 for a double-byte font
    int m_Builds = 0;
};

// East Asian, right-to-left and complex scripts: GDI character placement.
class CTextRendererPlacement : public CTextRenderer {
public:
    using CTextRenderer::CTextRenderer;
    bool Prepare(platform::HDC p_Dc) override;
    bool Measure(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int* p_Width, int* p_Height,
                 int p_Extra, int p_Start, int p_Count) override;
    bool Advances(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int p_Extra, bool p_RightToLeft,
                  CTextAdvances& p_Out) override;
    bool Draw(platform::HDC p_Dc, const char* p_Text, int p_Count, int p_X, int p_Y, bool p_RightToLeft,
              int p_Extra) override;

private:
    void Size(CTextAdvances& p_Out, int p_Bytes, bool p_RightToLeftClass) const;
    platform::DWORD m_LanguageFlags = 0;
};

class CWordBreak {
public:
    explicit CWordBreak(CTextFont* p_Font) : m_Font(p_Font) {}
    virtual ~CWordBreak() = default;
    CWordBreak(const CWordBreak&) = delete;
    CWordBreak& operator=(const CWordBreak&) = delete;
    // p_End is one past the character that does not fit. Returns the break point (the line ends
    // before it) and, in p_Skip, the number of characters after it that the next line skips;
    // p_Start when the line has no break.
    virtual const char* FindBreak(const char* p_Start, const char* p_End, int* p_Skip) = 0;

protected:
    CTextFont* m_Font;
};

class CTextFont {
public:
    CTextFont();
    ~CTextFont();
    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    // CreateFontA with the parameters below; the caller owns the handle.
    platform::HFONT Create();
    // Selects p_Font into p_Dc and makes it the font of later layouts; returns the object that
    // was selected before (the font stays selected).
    platform::HGDIOBJ Select(platform::HDC p_Dc, platform::HFONT p_Font);
    // Makes a TrueType file's faces available to this process. Nothing is copied into a system
    // directory and nothing is written to a registry; p_ValueName is only checked.
    static bool InstallFontFile(const char* p_Path, bool p_Register, const char* p_ValueName);

    // Byte length of the character at p_Text (2 for a double-byte character of this font).
    int CharLength(const char* p_Text) const;
    // Number of characters in p_Bytes bytes.
    int CharCount(const char* p_Text, int p_Bytes) const;
    // Byte offsets of the characters of p_Bytes bytes, followed by p_Bytes.
    std::vector<int> CharOffsets(const char* p_Text, int p_Bytes) const;

    // Creation parameters.
    std::int32_t m_Height = 12, m_Width = 9, m_Escapement = 0, m_Orientation = 0, m_Weight = 400;
    std::uint32_t m_Italic = 0, m_Underline = 0, m_StrikeOut = 0, m_CharSet = platform::DEFAULT_CHARSET,
                  m_OutPrecision = 0, m_ClipPrecision = 0, m_Quality = platform::ANTIALIASED_QUALITY,
                  m_PitchAndFamily = platform::VARIABLE_PITCH;
    const char* m_Face = "Arial";

    unsigned char m_BreakChar = ' ';
    unsigned char m_SecondBlank = '\t';
    unsigned char m_EndChar = 0;
    std::int32_t m_LineEndMode = 1; // 0: CR, 1: LF, 2: CR LF
    unsigned char m_ScriptClass = 0;
    std::int32_t m_TextHeight = 0;
    std::unique_ptr<CWordBreak> m_WordBreak;
    unsigned char m_RightToLeft = 0;
    unsigned char m_ComplexScript = 0; // Thai: blanks only break, are not shown, no justification
    unsigned char m_DoubleByte = 0;
    platform::HFONT m_CurrentFont = nullptr;
    std::int32_t m_AveCharWidth = 0;
    std::unique_ptr<CTextRenderer> m_Renderer;
    platform::UINT m_CodePage = 1252; // of the selected font's character set

private:
    std::uint64_t m_CurrentSerial = 0; // tells a new font apart from a deleted one at the same address
};

// Spreads p_Extra pixels over the positions of p_Count break characters: each gets the running
// share (single precision) truncated, the fraction carried to the next one.
void SpreadJustification(int p_Extra, int p_Count, int* p_Shares);
