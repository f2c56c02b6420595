// The HNM video decoder: the decoding state of one movie, picture decoding, and the small owner
// class through which the frame reader and the movie player hold a state.
#pragma once

#include <cstddef>
#include <cstdint>

// Result of a picture decode: 0 on success, a small positive code when the picture is refused.
// A refused picture may have written part of the destination picture, never outside it.
enum HnmStatus : int {
    HNM_OK = 0,
    HNM_ERR_HEADER = 1,      // payload shorter than its header, or a stream offset outside it
    HNM_ERR_QUALITY = 2,     // quality field 0
    HNM_ERR_STREAM = 3,      // a stream ended before the picture did
    HNM_ERR_CODE = 4,        // the invalid inter code 1111
    HNM_ERR_VECTOR = 5,      // a copy whose source rectangle leaves the picture
    HNM_ERR_COEFFICIENT = 6, // coefficients or zero runs past position 63
    HNM_ERR_COLOUR = 7,      // a colour-difference index outside -256 .. 511
    HNM_ERR_STATE = 8,       // no state, or a missing picture
};

// Shape groups of the block copies, in routine-table order.
enum HnmShape : int {
    HNM_8x8 = 0,
    HNM_4x8 = 1,
    HNM_8x4 = 2,
    HNM_4x4 = 3,
    HNM_2x4 = 4,
    HNM_4x2 = 5,
    HNM_2x2 = 6
};
inline constexpr int HnmShapeWidth[7] = {8, 4, 8, 4, 2, 4, 2};
inline constexpr int HnmShapeHeight[7] = {8, 8, 4, 4, 4, 2, 2};

// Position (column, row) inside the macroblock of piece `p_Index` of a shape group, in the
// numbering of the block tree.
struct HnmPiecePosition {
    int x, y;
};
HnmPiecePosition HnmCodec_PiecePosition(int p_Shape, int p_Index);

// One rectangle copy: source and destination top-left pixels, picture pitch in bytes.
using HnmCopyRoutine = void (*)(const uint8_t* p_Source, uint8_t* p_Destination, std::ptrdiff_t p_Pitch);
// Converts three transformed 8x8 blocks into 8 rows of pixels; false when a colour-difference
// index falls outside the tables (nothing is then promised about the pixels written).
using HnmOutputRoutine = bool (*)(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                                  uint8_t* p_Destination, std::ptrdiff_t p_Pitch);
// Transforms a 32-byte aligned block in place.
using HnmInverseDctRoutine = void (*)(int32_t* p_Block, uint16_t p_Mask);

// One processor family's forms of the transform and the colour conversion. Every family is
// bit-exact with the plain one.
struct HnmKernelSet {
    const char* name;
    HnmInverseDctRoutine inverseDct;
    HnmOutputRoutine output[3]; // by format code
    // The 7 whole-row copies (isometry 0) by shape group, for 2-byte and 4-byte pixels; null for
    // the plain ones. Each row is read before it is written.
    const HnmCopyRoutine* rowCopies[2];
};
enum class HnmKernelFamily { Auto, Plain, Sse2, Avx2 };
const HnmKernelSet& HnmCodec_PlainKernels();
// Null when this build or this processor (or KELMORA_CPU's level) has no SSE2 form.
const HnmKernelSet* HnmCodec_Sse2Kernels();
// Null when this build or this processor (or KELMORA_CPU's level) has no AVX2 form.
const HnmKernelSet* HnmCodec_Avx2Kernels();
// Family used by the states created from now on (process-wide; Auto takes the best one the
// processor has, a forced family it lacks gives the plain form). Tests force each family in
// turn.
void HnmCodec_SetKernelFamily(HnmKernelFamily p_Family);

struct HnmCodecState {
    int32_t formatCode;    // 0: 15 bits, 1: 16 bits, 2: 32 bits
    int32_t bytesPerPixel; // 2 or 4
    int32_t height, width, pitch;

    // Dequantisation of the picture being decoded: multipliers in zigzag order, scaled
    // quantisation tables in natural order. The multipliers run on past position 63 with zeros,
    // for the coefficient decoder's stores of zero past a block's last position.
    int32_t multiplierLuma[72], multiplierChroma[72];
    int32_t quantLuma[64], quantChroma[64];
    alignas(32) int32_t blocks[3][64]; // Y, Cb, Cr in natural order
    uint16_t masks[3];

    // Byte offsets: column wrap for X - h from -1024 to 1023, sub-rectangles of a macroblock by
    // shape group and piece index, and the three vector tables.
    int32_t columnWrap[2048];
    int32_t pieceOffset[7][16];
    int32_t referenceWindow[4096];
    int32_t currentWindow[4096];
    int32_t spiral[4096]; // in pixels: dy * width + dx

    HnmCopyRoutine copies[56];   // 8 * shape group + isometry, pixel by pixel in raster order
    HnmCopyRoutine rowCopies[7]; // isometry 0 by whole rows, where that gives the same pixels
    const HnmKernelSet* kernels;
    HnmOutputRoutine output;
};

// The largest picture side the decoding state serves. Its column tables stop at the width; the
// height is held to the same bound, so that a damaged movie header can never make a reader
// allocate more than two pictures of 1024 x 1024 pixels.
inline constexpr int HnmMaxWidth = 1024;
inline constexpr int HnmMaxHeight = 1024;

// The entry points refuse (return null) a width or a height that is 0, over its bound above or
// not a multiple of 8; HnmCodec_SizeServed tells beforehand whether they would. The height comes
// first.
bool HnmCodec_SizeServed(int p_Height, int p_Width);
HnmCodecState* HnmCodec_Init15(int p_Height, int p_Width);
HnmCodecState* HnmCodec_Init16(int p_Height, int p_Width);
HnmCodecState* HnmCodec_Init32(int p_Height, int p_Width);
void HnmCodec_Free(HnmCodecState* p_State);

// Builds the multipliers for quality 1 .. 100 (above 100 counts as 100); false for 0 or below.
bool HnmCodec_SetQuality(HnmCodecState* p_State, int p_Quality);

// Decodes one "IX" payload of p_Size bytes into p_Destination (width x height pixels of the
// state's format, no gaps between rows). An inter picture reads p_Reference, which must be a
// distinct picture of the same size. Returns HNM_OK or the reason the picture was refused.
int HnmCodec_DecodeFrame(const uint8_t* p_Payload, std::size_t p_Size, const uint8_t* p_Reference,
                         uint8_t* p_Destination, HnmCodecState* p_State);

// Plain forms, exported for the differential tests of the other families.
void HnmCodec_InverseDct(int32_t* p_Block, uint16_t p_Mask);
bool HnmCodec_OutputBlock15(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch);
bool HnmCodec_OutputBlock16(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch);
bool HnmCodec_OutputBlock32(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch);

// Owner of one decoding state.
class HnmCodec {
public:
    HnmCodec() = default;
    ~HnmCodec();
    HnmCodec(const HnmCodec&) = delete;
    HnmCodec& operator=(const HnmCodec&) = delete;

    // Free any previous state, then create one for the size; false when the size is refused.
    bool Create15(int p_Height, int p_Width);
    bool Create16(int p_Height, int p_Width);
    bool Create32(int p_Height, int p_Width);
    // HNM_ERR_STATE when no state is held.
    int Decode(const uint8_t* p_Payload, std::size_t p_Size, const uint8_t* p_Reference,
               uint8_t* p_Destination);
    void Release();
    HnmCodecState* State() const { return m_State; }

private:
    bool Hold(HnmCodecState* p_State);
    HnmCodecState* m_State = nullptr;
};
