// The rasteriser context: binds the destination, z-buffer, texture and palette, holds the clip
// rectangle, flat colour and opacity level, and chooses the catalog record that draws the next
// polygons. Every setter also writes what the routines read into the shared span state.
#pragma once

#include "framework/pixelformat.h"
#include "framework/pixelrect.h"

#include <cstdint>

class CBitmap;
struct RasterCatalogEntry;

// A projected position: screen x and y, depth value (0 at near, 1 at far) and reciprocal depth.
struct RasterPosition {
    float x, y, depth, w;
};

// What a texture binding writes into the span state; lw and lh are the base-2 logarithms of the
// width and height rounded up, the spans fetching 2^lw x 2^lh texels.
struct RasterTextureWords {
    std::uint32_t lw, lh;
    std::int32_t pitchLog2;
    std::uint32_t widthNotMask, heightNotMask;
    float scaleU, scaleV;
    std::uint32_t maskU, maskV;
    std::uint64_t shift;
};
RasterTextureWords ComputeRasterTextureWords(std::uint32_t p_Width, std::uint32_t p_Height,
                                             std::int32_t p_Pitch, std::uint32_t p_BitsPerPixel);

class CRasterizer {
public:
    // Starting state: no binding granted, class from the processor, "wireframe" selected. The
    // surface pointers and the active flag stay as they are.
    void Init();
    // Class byte of the kind word from the framework's processor feature word; z format 0x106.
    void SetCpuKind(std::uint32_t p_Features);
    // The z-buffer format of the z-format bits; another value leaves the record as passed.
    CPixelFormat& GetZBufferFormat(CPixelFormat& p_Format) const;
    void SetClipRect(const CPixelRect& p_Rect);
    void SetDestination(CBitmap* p_Surface);
    void SetZBuffer(CBitmap* p_Surface);
    // A texture whose sides are not powers of two, or whose pitch is not its width, is refused
    // as if null (logged once): the spans would read past it.
    void SetTexture(CBitmap* p_Texture);
    void SetPalette(CBitmap* p_Palette);
    void SetColor(std::uint32_t p_Argb);
    void SetOpacityLevel(std::uint32_t p_Level);
    void SetTransparencyFactors(float p_Red, float p_Green, float p_Blue, float p_Unused);
    // Caches the bound surfaces' memory; the caller keeps them locked until End.
    void Begin();
    void End();

    // An 8-bit-texel record whose rows the bound palette does not hold, or, for the processor-
    // specific families, whose palette block does not end at the first texel, falls back to the
    // wireframe record: the span would read past the palette.
    void SelectRoutine(std::uint32_t p_Caps, std::uint32_t p_Kind);
    void Select(std::uint32_t p_Caps) { SelectRoutine(p_Caps, m_Kind); }
    // Draws the vertex buffer through the loaded record; when the first fan triangle is at most 32
    // pixels wide from vertex 0, through the affine twin before it.
    static void DrawPolygon();
    // Appends a vertex with x, y and the reciprocal depth of the position; its other slots keep
    // what an earlier polygon left there. Nothing is written once the buffer is full.
    static void PushPosition(const RasterPosition& p_Position);
    // Draws the vertices gathered since the last reset when there are at least three; the write
    // position stays where it is.
    static void FlushPolygon();

    // The outcode of the face being drawn, kept for the mesh renderer; the context never reads it.
    void SetFaceClip(std::uint32_t p_Code) { m_FaceClip = p_Code; }
    std::uint32_t FaceClip() const { return m_FaceClip; }

    const RasterCatalogEntry* Entry() const { return m_Entry; }
    std::uint32_t CapsMask() const { return m_CapsMask; }
    std::uint32_t Kind() const { return m_Kind; }
    bool IsActive() const { return m_Active != 0; }

private:
    // Whether the bound palette holds every row the record reads (35 with Gouraudmono, else 1)
    // and, for the processor-specific families, ends where the texels begin; logs once when not.
    bool PaletteServes(const RasterCatalogEntry& p_Entry) const;

    const RasterCatalogEntry* m_Entry = nullptr;
    std::uint8_t m_Active = 0;
    CBitmap* m_ZBuffer = nullptr;
    CBitmap* m_Texture = nullptr;
    CBitmap* m_Palette = nullptr;
    CPixelRect m_Clip;
    std::uint32_t m_FaceClip = 0;
    std::uint32_t m_CapsMask = 0;
    std::uint32_t m_Kind = 0;
    std::uint32_t m_ZFormat = 0;
    std::uint32_t m_Color = 0;
    std::uint32_t m_LevelWord = 0;
};
