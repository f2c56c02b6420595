// Draws polygon fans through a rasteriser context into a 640x480 window. The fills scene (the
// default) has flat fans on the left, two z-buffered fans passing through each other in the
// middle and a wireframe on the right, in 16 bits. The textured scene draws, at the chosen
// depth, textured fans: affine, perspective, shaded, keyed, z-buffered crossing quads, 8-bit
// palettised ones and, at 15 and 16 bits, the eight blends over coloured bars. Escape or closing
// the window quits.
//
// --family draws through the routines of a processor class (portable, MMX, conditional-move, SSE
// or 3DNow!) instead of the portable ones. --blends draws, at 15 or 16 bits in a wider window,
// every blend as each family draws it: one row per family, one column per blend, the same shaded,
// z-tested fan over the same coloured bars in every cell, so that the families' differences show
// side by side. A family without a record for a blend shows "none" in its cell.
//
//   rastshow [--textured | --blends] [--depth 15|16|24|32] [--family c|mmx|pii|piii|k63d]
//            [--frames N] [--screenshot FILE.tga]
#include "framework/blit.h"
#include "framework/cpuinfo.h"
#include "framework/draw2d.h"
#include "framework/framework.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "raster/catalog.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"
#include "raster/texture8.h"
#include "tools/writers/tga_writer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Window size for the fills and textured scenes; the blends picture uses its own, larger size.
constexpr int kWidth = 640, kHeight = 480;
// The blends picture: a column of family names, then nine cells per row.
constexpr int kBlendCell = 96, kBlendLabels = 88, kBlendTop = 44;
// Nine 96-pixel cells after the 88-pixel labels fill 88+9*96=952 of the 960 columns. Five rows
// from 44 end at 524, leaving room for the caption drawn 20 pixels above the bottom.
constexpr int kBlendsWidth = 960, kBlendsHeight = 564;
constexpr std::uint32_t kScanEscape = 0x01;
// Both the direct texture and the 8-bit one are 64x64 texels, and TextureColour centres its rings
// at (32, 32).
constexpr int kTextureSide = 64;

// State shared through g_Show. OnInit fills it and sets g_Show before it installs the key callback
// and starts the frame task.
struct Show {
    CDirectDrawWindow window;
    CTask frameTask;
    // The routines draw into this memory surface, which StepFrame then blits to the window's back
    // surface, so its depth may differ from the window's.
    CMemorySurface frame; // the routines draw into memory of the chosen depth
    CMemorySurface zbuffer;
    CMemorySurface texture;                    // in the frame's own layout (16 or 32 bits)
    // Left empty at 24 and 32 bits; DrawTextured returns before the 8-bit cells in that case.
    std::unique_ptr<CRasterTexture8> texture8; // 15/16 bits only
    CRasterizer rasterizer;
    std::string screenshot;
    bool textured = false;
    bool blends = false;
    int width = kWidth, height = kHeight;
    int depth = 16;
    // Passed to SetCpuKind in OnInit. --family sets it from kFamilies, and 0 selects the portable
    // routines.
    std::uint32_t features = 0; // the processor whose routine family draws: portable by default
    long frameLimit = -1;
    long frames = 0;
} * g_Show;

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat f;
    f.SetById(p_Id);
    return f;
}

// 24 and 32 bits use 32-bit texels and have neither palettised textures nor the blends.
bool Deep() {
    return g_Show->depth >= 24;
}

// Saves the last presented frame as a top-down 24-bit TGA, blue, green, red per pixel. A zero
// width counts as nothing to save.
bool SaveScreenshot(const std::string& p_Path) {
    const platform::CapturedFrame frame = platform::LastPresentedFrame();
    if (frame.width == 0) return false;
    TgaImageSpec spec;
    spec.m_Width = static_cast<std::uint16_t>(frame.width);
    spec.m_Height = static_cast<std::uint16_t>(frame.height);
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frame.pixels.size() * 3);
    for (std::uint32_t p : frame.pixels) {
        bytes.push_back(static_cast<std::uint8_t>(p));
        bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        bytes.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    return TgaWriteFile(p_Path, spec, bytes);
}

// A regular polygon of p_Count corners around (p_X, p_Y), turned by p_Angle, at depth p_W; the
// texture's centre at the polygon's centre, and the intensity p_Inner there falling to p_Outer at
// every other corner.
void WriteFan(double p_X, double p_Y, double p_RadiusX, double p_RadiusY, int p_Count, double p_Angle,
              float p_W, float p_Inner = 1.0f, float p_Outer = 1.0f) {
    // The buffer is emptied and refilled with p_Count vertices in corner order; the caller draws
    // it with RasterVertexBuffer_Draw.
    RasterVertexBuffer_Reset();
    for (int i = 0; i < p_Count; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        // The corners are 2π/p_Count apart. u and v follow the angle less the turn, so the texture
        // turns with the polygon and spans -0.5 to 1.5.
        const double a = p_Angle + i * 6.283185307179586 / p_Count;
        vertex->x = static_cast<float>(p_X + p_RadiusX * std::cos(a));
        vertex->y = static_cast<float>(p_Y + p_RadiusY * std::sin(a));
        vertex->w = p_W;
        vertex->u = static_cast<float>(0.5 + std::cos(a - p_Angle));
        vertex->v = static_cast<float>(0.5 + std::sin(a - p_Angle));
        vertex->r = vertex->g = 1.0f;
        // Only b carries intensity: corners 0, 2, 4… get p_Inner and the others p_Outer. The
        // default 1, 1 gives an even polygon.
        vertex->b = i % 2 == 0 ? p_Inner : p_Outer;
    }
}

// A quad leaning in depth: w goes from p_Near on its left side to p_Far on its right side; the
// texture repeats p_Repeats times across it.
void WriteLeaningQuad(double p_Left, double p_Top, double p_Right, double p_Bottom, float p_Near, float p_Far,
                      float p_Repeats = 1.0f) {
    RasterVertexBuffer_Reset();
    const double xs[] = {p_Left, p_Right, p_Right, p_Left}, ys[] = {p_Top, p_Top, p_Bottom, p_Bottom};
    const float ws[] = {p_Near, p_Far, p_Far, p_Near};
    // u and v run from 0 to p_Repeats across the quad, so 3.0 repeats the texture three times each
    // way.
    const float us[] = {0, p_Repeats, p_Repeats, 0}, vs[] = {0, 0, p_Repeats, p_Repeats};
    for (int i = 0; i < 4; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        *vertex = RasterVertex{};
        vertex->x = static_cast<float>(xs[i]);
        vertex->y = static_cast<float>(ys[i]);
        vertex->w = ws[i];
        vertex->u = us[i];
        vertex->v = vs[i];
        vertex->b = 1.0f;
    }
}

// Rings and stripes with black holes (the opacity key) in a checker of 8 x 8 texels.
std::uint32_t TextureColour(int p_X, int p_Y) {
    // The texture is a checker of 8x8 tiles: where (column + row) % 4 is 3 the texel is 0, the key
    // colour. For example, (24, 0) gives tile 3+0, so it is keyed.
    if (((p_X / 8) + (p_Y / 8)) % 4 == 3) return 0;
    const int dx = p_X - 32, dy = p_Y - 32;
    // Red is the squared distance from (32, 32) times 4, kept to 8 bits; green grows with x and
    // blue falls with y. At (0, 0): 2048*4=8192, whose low byte is 0, so the colour is 0xFF0000FF.
    const auto ring = static_cast<std::uint32_t>(dx * dx + dy * dy) * 4 & 0xFF;
    return 0xFF000000u | ring << 16 | static_cast<std::uint32_t>(p_X * 4) << 8 |
           static_cast<std::uint32_t>(255 - p_Y * 4);
}

void BuildTextures(Show& p_Show) {
    const CPixelFormat& format = p_Show.frame.m_PixelFormat;
    p_Show.texture.Create(kTextureSide, kTextureSide, Deep() ? Named(PIXFMT_A8R8G8B8) : format);
    p_Show.texture.Allocate();
    const CPixelFormat& texelFormat = p_Show.texture.m_PixelFormat;
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x) {
            const std::uint32_t colour = TextureColour(x, y);
            // Key texels are stored as 0 unconverted, so the key stays exactly zero in every texel
            // format.
            const std::uint32_t pixel = colour == 0 ? 0 : MakePixel(texelFormat, colour);
            // At deep depths texels are 32-bit A8R8G8B8; otherwise they are 16-bit in the frame's
            // own format. Either way a row is kTextureSide texels wide.
            if (Deep())
                reinterpret_cast<std::uint32_t*>(p_Show.texture.m_Pixels)[y * kTextureSide + x] = pixel;
            else
                reinterpret_cast<std::uint16_t*>(p_Show.texture.m_Pixels)[y * kTextureSide + x] =
                    static_cast<std::uint16_t>(pixel);
        }
    if (Deep()) return;
    // A rainbow palette over diagonal bands.
    p_Show.texture8 = std::make_unique<CRasterTexture8>(kTextureSide, kTextureSide, format);
    // A 256-entry rainbow: each channel is a cosine around the circle, green and blue offset by
    // 2.1 and 4.2 radians, roughly thirds of a turn.
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        const double a = i * 6.283185307179586 / 256;
        const auto channel = [&](double p_Phase) {
            return static_cast<std::uint32_t>(127.5 + 127.5 * std::cos(a + p_Phase));
        };
        colours[static_cast<std::size_t>(i)] =
            0xFF000000u | channel(0) << 16 | channel(2.1) << 8 | channel(4.2);
    }
    p_Show.texture8->SetColours(colours);
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x)
            p_Show.texture8->Texels()[y * kTextureSide + x] = static_cast<std::uint8_t>((x + y) * 4);
}

void DrawFills(Show& p_Show, double t) {
    CRasterizer& r = p_Show.rasterizer;
    // Three flat fans with 5, 8 and 11 corners and radii 80, 70 and 60, each spinning faster than
    // the last.
    r.Select(RASTER_FLAT);
    const std::uint32_t flatColours[] = {0xFFE04030, 0xFF30C060, 0xFF3070E0};
    for (int i = 0; i < 3; ++i) {
        r.SetColor(flatColours[i]);
        WriteFan(110, 110 + i * 130, 80 - i * 10, 55, 5 + i * 3, t * (0.6 + 0.3 * i), 1.0f);
        RasterVertexBuffer_Draw();
    }

    // Two quads leaning opposite ways cross along a vertical line that moves with time.
    const double lean = 0.25 * std::sin(t);
    // The two quads lean opposite ways: lean moves w by ±0.25 at their sides, so their depths
    // cross along a line that slides as t changes.
    r.Select(RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER);
    r.SetColor(0xFFF0C040);
    WriteLeaningQuad(230, 120, 410, 360, static_cast<float>(0.5 + lean), static_cast<float>(0.5 - lean));
    RasterVertexBuffer_Draw();
    r.SetColor(0xFF40C0F0);
    WriteLeaningQuad(250, 150, 430, 390, static_cast<float>(0.4 - lean), static_cast<float>(0.6 + lean));
    RasterVertexBuffer_Draw();

    // The wireframe fan stands in the right-hand strip, 90 by 180 pixels, turning backwards.
    r.Select(RASTER_WIREFRAME);
    WriteFan(535, 240, 90, 180, 7, -t * 0.5, 1.0f);
    RasterVertexBuffer_Draw();
    DrawString(p_Show.frame, {8, 8}, "flat            z-buffered             wireframe   (Escape quits)",
               0xFFFFFFFF);
}

// Cells of 160 x 120 pixels: (column, row) to the cell's centre.
double CellX(int p_Column) {
    // Four columns of 160 pixels fill the 640-pixel width; column 0 is centred at 80.
    return 80.0 + 160.0 * p_Column;
}
double CellY(int p_Row) {
    // Row centres sit 8 pixels below each 120-pixel cell's middle, leaving the top for the label
    // drawn at y+10.
    return 68.0 + 120.0 * p_Row;
}

// Writes at the cell's top-left corner, offset by (6, 10).
void Label(Show& p_Show, int p_Column, int p_Row, const char* p_Text) {
    DrawString(p_Show.frame, {p_Column * 160 + 6, p_Row * 120 + 10}, p_Text, 0xFFFFFFFF);
}

void DrawTextured(Show& p_Show, double t) {
    CRasterizer& r = p_Show.rasterizer;
    // The 32-bit texel flag is added only at deep depths; 15 and 16 bits read texels in the
    // frame's format.
    const std::uint32_t texel = Deep() ? RASTER_TEXEL32 : 0;
    const std::uint32_t perspective = RASTER_DEPTH | RASTER_FASTPERSPECTIVE;
    const std::uint32_t zbuffered = RASTER_DEPTH | RASTER_ZBUFFER;
    r.SetTexture(&p_Show.texture);
    r.SetPalette(nullptr);
    const double spin = t * 0.4;

    // First row: affine, perspective, shaded, keyed.
    r.Select(RASTER_TEXTURE | texel);
    WriteFan(CellX(0), CellY(0), 70, 50, 6, spin, 1.0f);
    RasterVertexBuffer_Draw();
    r.Select(RASTER_TEXTURE | texel | perspective);
    const double lean = 0.7 * std::sin(t * 0.7);
    WriteLeaningQuad(CellX(1) - 70, CellY(0) - 45, CellX(1) + 70, CellY(0) + 50,
                     static_cast<float>(1.0 + lean), static_cast<float>(1.0 - 0.5 * lean), 3.0f);
    RasterVertexBuffer_Draw();
    r.Select(RASTER_TEXTURE | texel | RASTER_GOURAUDMONO);
    WriteFan(CellX(2), CellY(0), 70, 50, 8, -spin, 1.0f, 1.0f, 0.1f);
    RasterVertexBuffer_Draw();
    // The opacity level and destination are set before the keyed fan is selected, whose zero
    // texels are the key.
    r.SetOpacityLevel(0);
    r.SetDestination(&p_Show.frame);
    r.Select(RASTER_TEXTURE | texel | RASTER_OPACITY | perspective | RASTER_GOURAUDMONO);
    WriteFan(CellX(3), CellY(0), 70, 50, 5, spin, 1.0f, 1.0f, 0.4f);
    RasterVertexBuffer_Draw();

    // Second row: two z-buffered quads passing through each other, then 8-bit texels.
    const double cross = 0.3 * std::sin(t);
    r.Select(RASTER_TEXTURE | texel | zbuffered);
    WriteLeaningQuad(CellX(0) - 60, CellY(1) - 45, CellX(0) + 80, CellY(1) + 40,
                     static_cast<float>(0.5 + cross), static_cast<float>(0.5 - cross));
    RasterVertexBuffer_Draw();
    r.Select(RASTER_TEXTURE | texel | zbuffered | RASTER_GOURAUDMONO);
    WriteFan(CellX(0) + 10, CellY(1) + 5, 60, 40, 4, 0.3, 0.5f, 0.6f, 0.6f);
    RasterVertexBuffer_Draw();
    r.Select(RASTER_TEXTURE | texel | zbuffered | perspective | RASTER_GOURAUDMONO);
    WriteLeaningQuad(CellX(1) - 70, CellY(1) - 45, CellX(1) + 70, CellY(1) + 45, 0.4f, 1.2f, 2.0f);
    RasterVertexBuffer_Draw();
    Label(p_Show, 0, 0, "affine");
    Label(p_Show, 1, 0, "perspective");
    Label(p_Show, 2, 0, "shaded");
    Label(p_Show, 3, 0, "keyed, shaded");
    Label(p_Show, 0, 1, "z-buffered");
    Label(p_Show, 1, 1, "z, perspective");
    if (Deep()) {
        Label(p_Show, 2, 1, "8-bit texels and blends:");
        Label(p_Show, 2, 2, "15 and 16 bits only");
        return;
    }

    // From here on, 15 and 16 bits only: the palettised texture and its palette draw cells (2, 1)
    // and (3, 1).
    r.SetTexture(&p_Show.texture8->Texture());
    r.SetPalette(&p_Show.texture8->Palette());
    r.Select(RASTER_TEXTURE | RASTER_TEXEL8);
    WriteFan(CellX(2), CellY(1), 70, 50, 7, spin, 1.0f);
    RasterVertexBuffer_Draw();
    r.Select(RASTER_TEXTURE | RASTER_TEXEL8 | perspective | RASTER_GOURAUDMONO);
    WriteFan(CellX(3), CellY(1), 70, 50, 6, -spin, 1.0f, 1.0f, 0.2f);
    RasterVertexBuffer_Draw();
    Label(p_Show, 2, 1, "8-bit texels");
    Label(p_Show, 3, 1, "8-bit, shaded");

    // Two rows of blends over bars of colour.
    const std::uint32_t bars[] = {0xFFFFFFFF, 0xFF202020, 0xFFC03030, 0xFF30A040, 0xFF3050D0, 0xFFE0C040};
    // Rows 2 and 3 of every column get six bars 22 pixels wide, 23 apart; the colours shift by one
    // per column, so each blend is seen over a different order of colours.
    for (int row = 2; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int i = 0; i < 6; ++i) {
                const int left = column * 160 + 10 + i * 23, top = row * 120 + 24;
                FillRectangle(p_Show.frame, CPixelRect(left, top, left + 22, top + 88),
                              bars[(i + column) % 6]);
            }
    // The same factors as the blends picture, matching its caption.
    r.SetTransparencyFactors(0.75f, 0.5f, 0.25f, 0.0f);
    const struct {
        std::uint32_t caps;
        const char* name;
    } blends[] = {
        {RASTER_ADDTRANSPARENCY, "add"},
        {RASTER_SRCSUBDEST, "src - dst"},
        {RASTER_DESTSUBSRC, "dst - src"},
        {RASTER_VARTRANSPARENCY | RASTER_GOURAUDMONO, "var"},
        {RASTER_VARTRANSPARENCY | RASTER_ADDTRANSPARENCY, "add var"},
        {RASTER_VARTRANSPARENCY | RASTER_SRCSUBDEST, "src - dst var"},
        {RASTER_VARTRANSPARENCY | RASTER_DESTSUBSRC, "dst - src var"},
        {RASTER_VARTRANSPARENCY | RASTER_OPACITY | RASTER_GOURAUDMONO, "var, keyed"},
    };
    r.SetTexture(&p_Show.texture);
    r.SetPalette(nullptr);
    for (int i = 0; i < 8; ++i) {
        // Blend i goes to column i%4 of row 2 or 3. Even i are z-buffered and odd i perspective,
        // and fans take 5 to 7 corners.
        const int column = i % 4, row = 2 + i / 4;
        r.Select(RASTER_TEXTURE | blends[i].caps | (i % 2 == 0 ? zbuffered : perspective));
        WriteFan(CellX(column), CellY(row) + 6, 62, 44, 5 + i % 3, spin + i, 0.9f, 1.0f, 0.7f);
        RasterVertexBuffer_Draw();
        Label(p_Show, column, row, blends[i].name);
    }
}

// The processor feature words of the families, in the rows of the blends picture.
struct Family {
    const char* option;
    const char* label;
    std::uint32_t features;
    std::uint32_t cpuClass;
};
// In the order of the blends picture's rows. features is what SetCpuKind receives; cpuClass is
// tested against g_RasterKind.
constexpr Family kFamilies[] = {
    {"c", "portable", 0, RASTER_CPU_C},
    {"mmx", "MMX", CPU_FEATURE_MMX, RASTER_CPU_MMX},
    {"pii", "PII", CPU_FEATURE_MMX | CPU_FEATURE_CMOV, RASTER_CPU_PII},
    {"piii", "SSE", CPU_FEATURE_MMX | CPU_FEATURE_CMOV | CPU_FEATURE_SSE, RASTER_CPU_PIII},
    {"k63d", "K6-3D", CPU_FEATURE_MMX | CPU_FEATURE_3DNOW, RASTER_CPU_K63D},
};

// The blends of the 15/16-bit modes, with their two-line column headings.
struct BlendColumn {
    std::uint32_t caps;
    const char* top;
    const char* bottom;
};
// Nine columns, left to right; each heading is top over bottom, and an empty bottom draws nothing
// visible.
constexpr BlendColumn kBlendColumns[] = {
    {RASTER_ADDTRANSPARENCY, "add", ""},
    {RASTER_ADDTRANSPARENCY | RASTER_GOURAUDMONO, "add", "shaded"},
    {RASTER_SRCSUBDEST, "src-dst", ""},
    {RASTER_DESTSUBSRC, "dst-src", ""},
    {RASTER_VARTRANSPARENCY | RASTER_GOURAUDMONO, "var", ""},
    {RASTER_VARTRANSPARENCY | RASTER_OPACITY | RASTER_GOURAUDMONO, "var", "keyed"},
    {RASTER_VARTRANSPARENCY | RASTER_ADDTRANSPARENCY, "add", "var"},
    {RASTER_VARTRANSPARENCY | RASTER_SRCSUBDEST, "src-dst", "var"},
    {RASTER_VARTRANSPARENCY | RASTER_DESTSUBSRC, "dst-src", "var"},
};

void DrawBlends(Show& p_Show, double t) {
    CRasterizer& r = p_Show.rasterizer;
    r.SetTexture(&p_Show.texture);
    r.SetPalette(nullptr);
    r.SetTransparencyFactors(0.75f, 0.5f, 0.25f, 0.0f);
    r.SetOpacityLevel(0);
    r.SetDestination(&p_Show.frame);
    const std::uint32_t bars[] = {0xFFFFFFFF, 0xFF202020, 0xFFC03030, 0xFF30A040, 0xFF3050D0, 0xFFE0C040};
    // The headings go on two lines, at y 4 and 22, above the first row at kBlendTop.
    for (std::size_t column = 0; column < std::size(kBlendColumns); ++column) {
        const int left = kBlendLabels + static_cast<int>(column) * kBlendCell;
        DrawString(p_Show.frame, {left + 6, 4}, kBlendColumns[column].top, 0xFFFFFFFF);
        DrawString(p_Show.frame, {left + 6, 22}, kBlendColumns[column].bottom, 0xFFFFFFFF);
    }
    const double spin = t * 0.4;
    // Row tops are 44 + row*96; the fifth row ends at 524.
    for (std::size_t row = 0; row < std::size(kFamilies); ++row) {
        const Family& family = kFamilies[row];
        const int top = kBlendTop + static_cast<int>(row) * kBlendCell;
        DrawString(p_Show.frame, {6, top + kBlendCell / 2 - 8}, family.label, 0xFFFFFFFF);
        // The family is set before any Select in its row, so each cell's selection comes from that
        // family's routines.
        r.SetCpuKind(family.features);
        for (std::size_t column = 0; column < std::size(kBlendColumns); ++column) {
            const int left = kBlendLabels + static_cast<int>(column) * kBlendCell;
            // Six bars per cell, 15 pixels apart and 91 pixels high.
            for (int i = 0; i < 6; ++i)
                FillRectangle(p_Show.frame,
                              CPixelRect(left + 2 + i * 15, top + 2, left + 16 + i * 15, top + 93), bars[i]);
            r.Select(RASTER_TEXTURE | RASTER_DEPTH | RASTER_ZBUFFER | kBlendColumns[column].caps);
            // Shows "none" in three cases: this machine's g_RasterKind lacks the family's class,
            // Select found no entry, or the selection fell back to the wireframe routine.
            if ((g_RasterKind & family.cpuClass) == 0 || r.Entry() == nullptr ||
                r.Entry()->caps == RASTER_WIREFRAME) {
                // No record of this family draws the blend: say so rather than draw another's.
                DrawString(p_Show.frame, {left + 28, top + 40}, "none", 0xFFFFFFFF);
                continue;
            }
            // The fan is centred in the cell, 42 by 40 pixels, z-tested at w 0.9 with intensity
            // 1.0 falling to 0.55.
            WriteFan(left + kBlendCell / 2.0, top + kBlendCell / 2.0, 42, 40, 6, spin, 0.9f, 1.0f, 0.55f);
            RasterVertexBuffer_Draw();
        }
    }
    DrawString(p_Show.frame, {6, kBlendsHeight - 20},
               "every blend, Zi32 Linear, factors (0.75, 0.5, 0.25), by each family   (Escape quits)",
               0xFFFFFFFF);
}

void StepFrame(CTask& p_Task) {
    Show& show = *g_Show;
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    CMemorySurface& frame = show.frame;
    CRasterizer& r = show.rasterizer;
    const double t = p_Task.m_NextRunTime;
    // The whole frame is cleared to dark blue before the scene is drawn.
    FillRectangle(frame, CPixelRect(0, 0, show.width - 1, show.height - 1), 0xFF101820);
    frame.Lock(0);
    show.zbuffer.Lock(0);
    // The z buffer is zeroed every frame; its pitch counts pixels, so the size is pitch × height ×
    // bytes per pixel.
    std::memset(show.zbuffer.m_Pixels, 0,
                static_cast<std::size_t>(show.zbuffer.m_Pitch) * show.height * show.zbuffer.BytesPerPixel());

    r.SetDestination(&frame);
    r.SetZBuffer(&show.zbuffer);
    // Begin follows SetDestination and SetZBuffer, and End comes before the surfaces are unlocked.
    r.Begin();
    if (show.blends)
        DrawBlends(show, t);
    else if (show.textured)
        DrawTextured(show, t);
    else
        DrawFills(show, t);
    r.End();
    show.zbuffer.Unlock();
    frame.Unlock();
    // The finished memory frame is copied to the back surface, then flipped to the window.
    Blit(back, frame);
    show.window.Flip();
    ++show.frames;
    // As in the frame counter's use elsewhere: --frames 0 exits after one frame, and the
    // screenshot is the frame just flipped.
    if (show.frameLimit >= 0 && show.frames >= show.frameLimit) {
        if (!show.screenshot.empty() && !SaveScreenshot(show.screenshot)) {
            std::fprintf(stderr, "rastshow: cannot write %s\n", show.screenshot.c_str());
            AppExit(1);
        }
        AppExit(0);
    }
}

// Returns an entry of the static table, or null when no family has that option name.
const Family* FamilyNamed(const std::string& p_Option) {
    for (const Family& family : kFamilies)
        if (p_Option == family.option) return &family;
    return nullptr;
}

void OnKeyDown(CKeyEvent*) {
    if (DXLastKey == kScanEscape) AppExit(0);
}

// Any depth other than 15, 24 or 32 gives r5g6b5 16-bit.
PixelFormatId FrameFormat(int p_Depth) {
    switch (p_Depth) {
    case 15:
        return PIXFMT_R5G5B5;
    case 24:
        return PIXFMT_R8G8B8;
    case 32:
        return PIXFMT_X8R8G8B8;
    default:
        return PIXFMT_R5G6B5;
    }
}

void OnInit(CApplication*) {
    static Show show;
    g_Show = &show;
    // An option whose value is missing, or not one of those accepted for --depth and --family,
    // falls through to the usage and exit code 2.
    for (int i = 1; i < AppArgCount; ++i) {
        const std::string arg = AppArgument(i);
        const std::string next = AppArgument(i + 1);
        if (arg == "--frames" && i + 1 < AppArgCount) {
            show.frameLimit = std::strtol(next.c_str(), nullptr, 10);
            ++i;
        } else if (arg == "--screenshot" && i + 1 < AppArgCount) {
            show.screenshot = next;
            ++i;
        } else if (arg == "--depth" && i + 1 < AppArgCount &&
                   (next == "15" || next == "16" || next == "24" || next == "32")) {
            show.depth = std::atoi(next.c_str());
            ++i;
        } else if (arg == "--family" && i + 1 < AppArgCount && FamilyNamed(next) != nullptr) {
            show.features = FamilyNamed(next)->features;
            ++i;
        } else if (arg == "--textured") {
            show.textured = true;
        } else if (arg == "--blends") {
            show.blends = true;
        } else {
            std::fprintf(stderr, "usage: rastshow [--textured | --blends] [--depth 15|16|24|32] [--family "
                                 "c|mmx|pii|piii|k63d] "
                                 "[--frames N] [--screenshot FILE.tga]\n");
            AppExit(2);
            // Returns right after AppExit, so no window or rasteriser is set up.
            return;
        }
    }
    // The blends need 15 or 16 bits, and they switch to the larger 960x564 size before the window
    // and surfaces are created.
    if (show.blends) {
        if (Deep()) {
            std::fprintf(stderr, "rastshow: the blends are drawn at 15 or 16 bits only\n");
            AppExit(2);
            return;
        }
        show.width = kBlendsWidth;
        show.height = kBlendsHeight;
    }
    const CPixelFormat format = Named(FrameFormat(show.depth));
    // Deep depths open an X8R8G8B8 window even for a 24-bit frame; at 15 and 16 bits the window
    // matches the frame's format.
    show.window.Open(show.width, show.height, Deep() ? Named(PIXFMT_X8R8G8B8) : format, 0, Named(PIXFMT_D16),
                     "Kelmora rasteriser show");
    CRasterizer& r = show.rasterizer;
    r.Init();
    r.SetCpuKind(show.features);
    r.SetColor(0xFFFFFFFF);
    CPixelFormat zFormat;
    show.frame.Create(show.width, show.height, format);
    show.frame.Allocate();
    // The z buffer takes its format from the rasteriser after Init and at the frame's size.
    show.zbuffer.Create(show.width, show.height, r.GetZBufferFormat(zFormat));
    show.zbuffer.Allocate();
    // Textures are built after the frame is created, because BuildTextures reads the frame's pixel
    // format.
    BuildTextures(show);
    // Clipping covers the whole frame, whatever scene is drawn.
    r.SetClipRect(CPixelRect(0, 0, show.width - 1, show.height - 1));
    DXOnKeyDown = CKeyCallback(&OnKeyDown);
    show.frameTask.m_Period = 1.0 / 60.0;
    show.frameTask.m_OnStep = CTaskCallback(&StepFrame);
    show.frameTask.Start();
}

void OnException(std::exception& p_Exception) {
    std::fprintf(stderr, "rastshow: %s\n", p_Exception.what());
}

} // namespace

int main(int argc, char** argv) {
    // The thread is marked and the arguments are stored before WinMain, because OnInit reads the
    // arguments through AppArgCount and AppArgument.
    platform::MarkMainThread();
    platform::SetProcessArguments(argc, argv);
    AppSetOnInit(CAppCallbackHolder(CFunctionCallback<CApplication*>(&OnInit)));
    AppSetOnException(CAppExceptionCallbackHolder(CFunctionCallback<std::exception&>(&OnException)));
    return WinMain(nullptr, nullptr, "", 1);
}
