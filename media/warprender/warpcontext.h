// The panorama warp renderer's context: the bound surfaces, clip rectangle, mode and kind words,
// and the chooser that loads one triple of warp routines into the rasterisers' routine slots.
#pragma once

#include <cstdint>

#include "framework/pixelrect.h"

class CBitmap;

// Warp state that the context writes besides the rasterisers' shared state.
// Two copies of (texture pitch << 16) | 1: a texel pair (u, v) times it is v x pitch + u.
extern std::uint32_t g_WarpTexIndexPair[2];
// Blue mask in both halves, then green mask in both halves (15/16 bits); 0x00FF00FF twice else.
extern std::uint32_t g_WarpChannelMasks[2];
// Bits of the green and blue masks of a 15/16-bit destination: where red starts.
extern std::uint64_t g_WarpRedShift;
// The coordinate shift of the processor-specific spans: (6, 0).
extern std::uint64_t g_WarpCoordShift;
// Texel index from which the bilinear spans apply their last-row rule: (height - 1) x pitch.
extern std::int32_t g_WarpLastRowIndex;
// Largest texel coordinates (in the texture's coordinate units) a sample may take.
extern std::int32_t g_WarpMaxU;
extern std::int32_t g_WarpMaxV;

// Bits of the mode word.
inline constexpr std::uint32_t WARP_MODE_DEST = 0x20;
inline constexpr std::uint32_t WARP_MODE_TEXTURE = 0x8;
inline constexpr std::uint32_t WARP_MODE_TEXEL32 = 0x4000;
inline constexpr std::uint32_t WARP_MODE_ZBUFFER = 0x6;
// Bit of ChooseVariant's flags that asks for bilinear filtering.
inline constexpr std::uint32_t WARP_FLAG_BILINEAR = 0x20000;

// Processor classes (byte 0 of the kind word).
enum WarpCpuClass : std::uint8_t {
    WARP_CPU_PLAIN = 1,
    WARP_CPU_PENTIUM = 2,
    WARP_CPU_MMX = 4,
    WARP_CPU_PII = 8,
    WARP_CPU_K63D = 16,
    WARP_CPU_K7 = 64,
    WARP_CPU_P4 = 128,
};

// The class of a processor feature word: 3DNow! first, then MMX, then the floating-point unit.
std::uint8_t WarpCpuClassOf(std::uint32_t p_Features);

class CWarpContext {
public:
    // Mode and kind 0; no last selection; the class of the processor identified at start-up.
    CWarpContext();

    void SetCpuClass(std::uint32_t p_Features);
    void SetDestination(CBitmap* p_Surface);
    // Inclusive bounds; the shared clip bounds are derived from them.
    void SetClipRect(const CPixelRect& p_Rect);
    void SetZBuffer(CBitmap* p_Surface);
    // Binds the face (locked by the caller) and sets its texel scales and warp state.
    void SetTexture(CBitmap* p_Texture);
    // A bound 15/16-bit face clears the 24/32-bit texel bit that an earlier face left.
    void CheckTextureDepth();
    // Caches the destination's (and z-buffer's) memory and row length.
    void Begin();
    void End();
    // Loads the routine triple and name for the bound surfaces, the class and the flags; an
    // empty set-up slot when nothing can be drawn.
    void ChooseVariant(std::uint32_t p_Flags);

    std::uint32_t Mode() const { return m_Mode; }
    std::uint32_t Kind() const { return m_Kind; }
    std::uint8_t CpuClass() const { return static_cast<std::uint8_t>(m_Kind & 0xFF); }
    bool IsActive() const { return m_Active != 0; }

private:
    std::uint8_t m_Active = 0;
    CBitmap* m_ZBuffer = nullptr;
    CBitmap* m_Texture = nullptr;
    CPixelRect m_Clip;
    std::uint32_t m_Mode = 0;
    std::uint32_t m_Kind = 0;
};
