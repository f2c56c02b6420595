// The sprite library's front end: picks and loads spr_p5 or spr_p6 by processor class,
// resolves its 25 exports, describes the target format to it, forwards the draw and query
// calls, reads sprite (.spr) and animation (.spw) files, and makes the run-length thumbnail
// image of a 32-bit picture without the library.
#pragma once

#include "media/sprite/lib/sprite_abi.h"
#include "platform/cpu.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::int32_t SPR_LIBVERSION = 12201;

// Result codes; 0 is success.
enum SprResult : int {
    SPR_OK = 0,
    SPR_ERR_LOADDLL = 1, // the library file cannot be loaded
    SPR_ERR_EXPORT = 2,  // an export is missing
    SPR_ERR_FILE = 3,    // the file cannot be read, or holds no body or one larger than the buffer
    SPR_ERR_MAGIC = 4,   // wrong magic, or a body that does not hold together
    SPR_ERR_DRAW = 5,    // the library refused a draw
    SPR_ERR_MASKS = 6,   // empty masks, or not 15, 16, 24 or 32 bits in all
    SPR_ERR_MEMORY = 7,  // the thumbnail maker's work areas cannot be allocated
    SPR_ERR_VERSION = 8, // wrong front-end version
    SPR_ERR_NOMMX = 9,   // a 24- or 32-bit target on a processor without MMX
};

// Channel masks of the target, in this order.
struct SprMasks {
    std::uint32_t Blue, Green, Red;
};

// Processor class 0 ("i386") to 6 ("Pentium4"), -1 for an unknown family, and the MMX flag.
struct SprCpuClass {
    int Class;
    bool Mmx;
};
SprCpuClass Spr_DetectClass(const platform::CpuAnswers& p_Cpu);
// Name of a class 0..6 (the library receives it); "i386" for any other.
const char* Spr_ClassName(int p_Class);

// SprFormat of a target; false for empty masks or a total that is not 15, 16, 24 or 32 bits.
bool Spr_MakeFormat(const SprMasks& p_Masks, SprFormat& p_Format);

// Starts the library for a target: see SprResult, or the library's own nonzero start result
// (its low byte, sign-extended). A second call unloads the library and loads it again.
int Spr_InitGDI(std::int32_t p_Version, const SprMasks& p_Masks, SprAllocator p_Allocator);
// Why the last Spr_InitGDI failed, naming what failed ("<path>: cannot open shared object file: Too
// many open files", "<path>: no export AFF_SPR"); empty after one that succeeded.
const std::string& Spr_GetStartProblem();
// Calls the library's SprDll_Free, unloads it and forgets every export. Safe when unloaded.
void Spr_FreeDll();
bool Spr_IsLoaded();
// The class, library name ("spr_p5" or "spr_p6") and format of the last start.
int Spr_GetClass();
const std::string& Spr_GetLibraryName();
const SprFormat& Spr_GetFormat();

// Where the libraries are looked for: the program's directory, or another for tests ("" to
// go back to the program's).
void Spr_SetLibraryDirectory(const std::string& p_Directory);

// Draws: 0 when the library drew, else 5 (also when no library is loaded). x =
// SPR_STORED_POSITION draws at the position stored in the sprite.
int Spr_Aff(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t n);
int Spr_AffZoom(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t p_Width,
                std::int32_t p_Height, std::int32_t n);
// 1 (nothing drawn) for a factor of 0; else the sprite scaled to its size times the factor.
int Spr_AffZoomFactor(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, float p_Factor,
                      std::int32_t n);
// Translucent draw; level 0..31 (its low five bits are passed).
int Spr_AffTrs(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t n,
               std::int32_t p_Level);
int Spw_Aff(void* p_Data, const SprTarget* p_Target, std::int32_t p_Frame, std::int32_t p_Face);

// 1 when the point lies on a drawn pixel of sprite n drawn at (x, y).
int Spr_Collision(const void* p_Data, const std::int32_t* p_Point, std::int32_t x, std::int32_t y,
                  std::int32_t n);
// Nonzero when the point (face pixels) lies on a drawn pixel of the frame on that face.
int Spw_Collision(const void* p_Data, const std::int32_t* p_Point, std::int32_t p_Frame, std::int32_t p_Face);
// The frame's rectangle on the face (p_Face: the face's rectangle), written into p_Out.
int Spw_Getz(const void* p_Data, const SprRect* p_Face, std::int32_t p_Frame, std::int32_t p_FaceIndex,
             SprRect* p_Out);
// The rectangle sprite n covers drawn at (x, y), or at its stored position for x =
// SPR_STORED_POSITION, written into p_Out; 0 (p_Out untouched) for a bad sprite or number.
int Spr_Getz(const void* p_Data, std::int32_t n, std::int32_t x, std::int32_t y, SprRect* p_Out);
// Width then height of sprite n into p_WidthHeight.
void Spr_Gett(const void* p_Data, std::int32_t n, std::int32_t* p_WidthHeight);
// Number of sprites, or of frames of an animation.
int Spr_GetNb(const void* p_Data);

void Spr_ConvPal32(void* p_Block);
void Spr_ConvPal16(void* p_Block);
void Spr_Conv32_64(void* p_Data);

// Takes a sprite or animation file, read whole by the caller (p_File, p_FileSize bytes), into
// p_Buffer (the file without its 8-byte magic) and prepares it for the target: 0, 3 (nothing
// after the magic, or a body larger than p_BufferSize) or 4 (wrong magic, or a body whose counts
// and offsets leave it). p_Buffer may be the file's own block: the body then moves to its start.
int Spr_Load(const void* p_File, std::size_t p_FileSize, void* p_Buffer, std::size_t p_BufferSize);
int Spw_Load(const void* p_File, std::size_t p_FileSize, void* p_Buffer, std::size_t p_BufferSize);

// Largest size Spr_MakeFromImage writes for a picture.
constexpr std::size_t Spr_ImageBound(int p_Width, int p_Height) {
    return 1044 + std::size_t(p_Height) * (2 * std::size_t(p_Width) + 5);
}
// Writes the 256-colour run-length image of a 32-bit picture (B, G, R, unused; pitch in
// pixels, 0 meaning the width) at p_Out, which holds Spr_ImageBound bytes. Returns its size,
// 0 for a picture narrower or lower than 2 pixels, 7 when the work areas cannot be allocated.
int Spr_MakeFromImage(const std::uint32_t* p_Pixels, std::uint8_t* p_Out, int p_Width, int p_Height,
                      int p_Pitch);
