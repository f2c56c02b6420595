// Menu art painted procedurally into sprite pictures.
#include "tools/writers/menu_art.h"

#include "framework/draw2d.h"
#include "tools/writers/picture_paint.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

namespace {

// The alpha byte of a fully opaque pixel; the 24-bit colours below are ORed with it.
constexpr std::uint32_t Opaque = 0xFF000000u;

// Fills the half-open rectangle x0 .. x1 - 1 by y0 .. y1 - 1.
void Fill(SprPicture& p, int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            PutPixel(p, x, y, c);
}

// Draws a one-pixel outline along all four edges.
void Border(SprPicture& p, std::uint32_t c) {
    for (int x = 0; x < p.Width; ++x) {
        PutPixel(p, x, 0, c);
        PutPixel(p, x, p.Height - 1, c);
    }
    for (int y = 0; y < p.Height; ++y) {
        PutPixel(p, 0, y, c);
        PutPixel(p, p.Width - 1, y, c);
    }
}

// The characters of a label given in UTF-8; a byte that starts no valid sequence is taken as a
// Latin-1 character (text already in the code page the game reads).
std::vector<unsigned> CodePoints(const std::string& p_Text) {
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i < p_Text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(p_Text[i]);
        const auto next = i + 1 < p_Text.size() ? static_cast<unsigned char>(p_Text[i + 1]) : 0u;
        // Only two-byte UTF-8 sequences are decoded: C3 A9 gives 0xE9. A longer sequence, or a
        // lone byte of 0x80 and above, goes through byte by byte.
        if ((lead & 0xE0) == 0xC0 && (next & 0xC0) == 0x80) {
            codes.push_back((lead & 0x1Fu) << 6 | (next & 0x3Fu));
            ++i;
        } else {
            codes.push_back(lead);
        }
    }
    return codes;
}

// The accents of Latin-1's letters, drawn over the built-in font's base letter (which has none):
// two rows of five pixels, doubled as the font's rows are, above the letter; the cedilla under it.
enum class Accent { None, Grave, Acute, Circumflex, Tilde, Diaeresis, Ring, Cedilla };
Accent AccentOf(unsigned p_Code) {
    // Multiplication and division signs have no accent.
    if (p_Code < 0xC0 || p_Code > 0xFF || p_Code == 0xD7 || p_Code == 0xF7) return Accent::None;
    // The letters of 0xC0 to 0xDF and 0xE0 to 0xFF carry the same accents.
    static constexpr Accent Row[32] = {
        Accent::Grave, Accent::Acute, Accent::Circumflex, Accent::Tilde, Accent::Diaeresis, Accent::Ring,
        Accent::None,  Accent::Cedilla, Accent::Grave, Accent::Acute, Accent::Circumflex, Accent::Diaeresis,
        Accent::Grave, Accent::Acute, Accent::Circumflex, Accent::Diaeresis, Accent::None, Accent::Tilde,
        Accent::Grave, Accent::Acute, Accent::Circumflex, Accent::Tilde, Accent::Diaeresis, Accent::None,
        Accent::None,  Accent::Grave, Accent::Acute, Accent::Circumflex, Accent::Diaeresis, Accent::Acute,
        Accent::None,  Accent::Diaeresis};
    if (p_Code == 0xDF) return Accent::None; // sharp s
    // Indexes the table by the low five bits, so 0xE9 and 0xC9 both land on entry 9, acute.
    return Row[(p_Code - 0xC0) & 0x1F];
}
// The two rows of the accent's design; null for none.
const std::array<const char*, 2>* AccentRows(Accent p_Accent) {
    static constexpr std::array<const char*, 2> Rows[] = {
        {".#...", "..#.."}, {"...#.", "..#.."}, {"..#..", ".#.#."}, {".#..#", "#.##."},
        {".....", ".#.#."}, {"..#..", ".#.#."}, {"..#..", ".#..."}};
    // Rows lists the designs in Accent order starting from Grave, hence the index less one.
    return p_Accent == Accent::None ? nullptr : &Rows[static_cast<int>(p_Accent) - 1];
}

// The label in the built-in 8x16 font, centred, with the accents of its letters.
void Label(SprPicture& p, const std::string& p_Text, std::uint32_t c) {
    const std::vector<unsigned> codes = CodePoints(p_Text);
    const int w = int(codes.size()) * CBuiltinFont::Advance;
    const int x0 = (p.Width - w) / 2, y0 = (p.Height - CBuiltinFont::Height) / 2;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Codes above 0xFF are drawn as '?'.
        const std::uint8_t code = codes[i] <= 0xFF ? std::uint8_t(codes[i]) : std::uint8_t('?');
        const int x = x0 + int(i) * CBuiltinFont::Advance;
        const Accent accent = AccentOf(code);
        // Codes 0xE0 and up count as small letters.
        const bool small = code >= 0xE0;
        // A small letter's accent takes the place of its top rows (the dot of the i); a capital's
        // sits above the cell, the cedilla below the letter.
        for (int row = accent != Accent::None && accent != Accent::Cedilla && small ? 4 : 0;
             row < CBuiltinFont::Height; ++row) {
            // Each glyph takes 16 bytes, one per row, with the leftmost pixel in the top bit.
            const std::uint8_t bits = BuiltinFont.m_Glyphs[code * 16 + row];
            for (int bit = 0; bit < 8; ++bit)
                if (bits & (0x80 >> bit)) PutPixel(p, x + bit, y0 + row, c);
        }
        const std::array<const char*, 2>* rows = AccentRows(accent);
        if (rows == nullptr) continue;
        // The cedilla goes on rows 14 and 15 of the cell. A small letter's accent covers rows 0 ..
        // 3, whose glyph rows were skipped. A capital's accent takes the four rows above the cell.
        const int top = accent == Accent::Cedilla ? y0 + 14 : small ? y0 : y0 - 4;
        for (int row = 0; row < 4; ++row) {
            if (accent == Accent::Cedilla && row >= 2) break; // the cell's last two rows
            for (int column = 0; column < 5; ++column)
                if ((*rows)[accent == Accent::Cedilla ? row : row / 2][column] == '#')
                    PutPixel(p, x + 1 + column, top + row, c);
        }
    }
}

// Computes a + (b - a) x num / den for each channel, truncated, with alpha forced opaque. A den of
// zero or less counts as 1. Mix(0x000000, 0x0000FF, 1, 2) gives a low byte of 127.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int num, int den) {
    std::uint32_t out = Opaque;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= std::uint32_t(ca + (cb - ca) * num / std::max(den, 1)) << shift;
    }
    return out;
}

} // namespace

std::string MenuSprDirectory(int p_Width) {
    // Width 800 gives "menu/spr_800/32bits/".
    return "menu/spr_" + std::to_string(p_Width) + "/32bits/";
}

int MenuArtScale(int p_Size, int p_Width) {
    // Widths 640 and 800 scale by their ratio to 1024; any other width keeps the size. Size 100 at
    // width 640 gives 62, and the result is never less than 1.
    const double scale = p_Width == 640 ? 0.625 : p_Width == 800 ? 0.78125 : 1.0;
    return std::max(1, int(p_Size * scale));
}

std::vector<SprPicture> PaintMenuBackground(int p_Width, int p_Height, std::uint32_t p_Top,
                                            std::uint32_t p_Bottom) {
    SprPicture p = BlankPicture(p_Width, p_Height, 0);
    // Row 0 takes p_Top and the last row takes p_Bottom. A one-row picture has den 0 and takes
    // p_Top.
    for (int y = 0; y < p_Height; ++y)
        Fill(p, 0, y, p_Width, y + 1, Mix(p_Top, p_Bottom, y, p_Height - 1));
    return {p};
}

std::vector<SprPicture> PaintMenuButton(int p_Width, int p_Height, const std::string& p_Label) {
    static const struct {
        std::uint32_t face, edge, text;
    } looks[4] = {{0x304860, 0x90A8C0, 0xE0E0E0},
                  {0x4870A0, 0xC0D8F0, 0xFFFFFF},
                  {0x203040, 0x6080A0, 0xFFE080},
                  {0x383838, 0x606060, 0x808080}};
    std::vector<SprPicture> frames;
    // Makes one frame per look, in table order: face fill, edge border, label.
    for (const auto& look : looks) {
        SprPicture p = BlankPicture(p_Width, p_Height, Opaque | look.face);
        Border(p, Opaque | look.edge);
        Label(p, p_Label, Opaque | look.text);
        frames.push_back(std::move(p));
    }
    return frames;
}

std::vector<SprPicture> PaintMenuAnimation(int p_Width, int p_Height, int p_Frames) {
    std::vector<SprPicture> frames;
    for (int i = 0; i < p_Frames; ++i) {
        SprPicture p = BlankPicture(p_Width, p_Height, Opaque | 0x202838);
        Border(p, Opaque | 0x8090A0);
        // Frame i fills (width - 2) x i / (frames - 1) columns inside the border, so the last
        // frame fills the full inner width. A single frame fills none.
        const int fill = p_Frames > 1 ? (p_Width - 2) * i / (p_Frames - 1) : 0;
        Fill(p, 1, 1, 1 + fill, p_Height - 1, Mix(0x2060C0, 0xC0E040, i, p_Frames - 1));
        frames.push_back(std::move(p));
    }
    return frames;
}

std::vector<SprPicture> PaintMenuSlider(int p_Width, int p_Height, int p_Frames) {
    std::vector<SprPicture> frames;
    const int knob = std::max(2, p_Height / 2);
    for (int i = 0; i < p_Frames; ++i) {
        SprPicture p = BlankPicture(p_Width, p_Height, Opaque | 0x181818);
        // The track is two rows high, centred vertically.
        Fill(p, 0, p_Height / 2 - 1, p_Width, p_Height / 2 + 1, Opaque | 0x707070);
        // The knob, max(2, height / 2) wide, moves from x = 0 to x = width - knob across the
        // frames.
        const int x = p_Frames > 1 ? (p_Width - knob) * i / (p_Frames - 1) : 0;
        Fill(p, x, 0, x + knob, p_Height, Opaque | 0xE0C060);
        frames.push_back(std::move(p));
    }
    return frames;
}

std::vector<SprPicture> PaintListLabel(int p_Width, int p_Height, const std::string& p_Label) {
    static const std::uint32_t colours[5] = {0xFFFFFF, 0xA0A0A0, 0xA0A0A0, 0x606060, 0x606060};
    std::vector<SprPicture> frames;
    // Makes five label frames on a transparent background, then a sixth frame that is blank except
    // for one opaque black pixel at (0, 0).
    for (const std::uint32_t c : colours) {
        SprPicture p = BlankPicture(p_Width, p_Height, 0);
        Label(p, p_Label, Opaque | c);
        frames.push_back(std::move(p));
    }
    SprPicture hidden = BlankPicture(p_Width, p_Height, 0);
    PutPixel(hidden, 0, 0, Opaque);
    frames.push_back(std::move(hidden));
    return frames;
}

void SaveMenuSprite(const std::string& p_DatasRoot, const std::string& p_Name, int p_Width,
                    const std::vector<SprPicture>& p_Pictures) {
    const std::string path = p_DatasRoot + "/" + MenuSprDirectory(p_Width) + p_Name + ".spr";
    // Creates the directory tree first so the file can be written into it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SaveBytes(path, WriteSpriteFile(p_Pictures));
}

} // namespace tools
