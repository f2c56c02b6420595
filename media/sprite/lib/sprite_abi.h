// The records the sprite libraries and their front end exchange, and the signatures of the
// libraries' 25 exports. Plain C layout: the libraries are loaded at run time by name.
#pragma once

#include <cstddef>
#include <cstdint>

// Target pixel format: mode 0 is 16 bits (5-6-5), 1 is 15 bits (5-5-5), 2 is 32 bits (8-8-8).
// Shift: index of the channel's lowest bit; loss: 8 minus the channel's width.
struct SprFormat {
    std::uint8_t Mode;
    std::uint8_t RedShift, RedLoss;
    std::uint8_t GreenShift, GreenLoss;
    std::uint8_t BlueShift, BlueLoss;
};

// Where a draw goes: pixels of 16 bits (modes 0, 1) or 32 bits (mode 2), a row pitch in
// pixels, and the clip rectangle; bottom and right are exclusive.
struct SprTarget {
    void* Pixels;
    std::int32_t Pitch;
    std::int32_t ClipTop, ClipBottom, ClipLeft, ClipRight;
};

// A rectangle by its top-left corner and size.
struct SprRect {
    std::int32_t X, Y, Width, Height;
};

using SprAllocator = void* (*)(std::size_t);

// x value that makes a sprite draw at the position stored in the sprite.
constexpr std::int32_t SPR_STORED_POSITION = INT32_MIN;

// The 25 exports. The front end resolves them by name and calls them through pointers of
// these types (decltype); every draw and query answers nonzero in its low byte on success.
extern "C" {
std::int32_t SprDll_Init(const char* p_ClassName, const SprFormat* p_Format, SprAllocator p_Allocator);
void SprDll_Free();
std::int32_t AFF_SPR(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t n);
std::int32_t AFF_SPRZOOM(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height, std::int32_t n);
std::int32_t AFF_SPRTRS(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y,
                        std::int32_t n, std::int32_t level);
std::int32_t AFF_SPRTRS50(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y,
                          std::int32_t n);
std::int32_t AFF_SPRALPHA(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y,
                          std::int32_t n);
std::int32_t AFF_SPRECL(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y,
                        std::int32_t n);
std::int32_t AFF_SPROMB(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y,
                        std::int32_t n, std::int32_t level);
std::int32_t AFF_SPW(void* p_Data, const SprTarget* p_Target, std::int32_t frame, std::int32_t face);
std::int32_t GET_NBSPR(const void* p_Data);
std::int32_t GET_SPROFF(const void* p_Data, std::int32_t n, std::int32_t* p_XY);
std::int32_t MOD_SPROFF(void* p_Data, std::int32_t n, std::int32_t x, std::int32_t y);
std::int32_t GET_SPRT(const void* p_Data, std::int32_t n, std::int32_t* p_WidthHeight);
std::int32_t GET_SPRZ(const void* p_Data, std::int32_t n, std::int32_t x, std::int32_t y, SprRect* p_Out);
std::int32_t GET_SPWZ(const void* p_Data, const SprRect* p_Face, std::int32_t frame, std::int32_t face,
                      SprRect* p_Out);
std::int32_t SPR_COLLISION(const void* p_Data, const std::int32_t* p_Point, std::int32_t x, std::int32_t y,
                           std::int32_t n);
std::int32_t SPW_COLLISION(const void* p_Data, const std::int32_t* p_Point, std::int32_t frame,
                           std::int32_t face);
void SPR_CONVPAL16(void* p_Block);
void SPR_CONVPAL32(void* p_Block);
void CONV_SPR32_64(void* p_Data);
std::int32_t SPR_SAVPAL(void* p_Data);
std::int32_t SPR_RESTOPAL(void* p_Data);
std::int32_t SPR_OMBREPAL(void* p_Data, std::int32_t level);
std::int32_t SPR_REPAL(void* p_Data, const void* p_Palette);
}
