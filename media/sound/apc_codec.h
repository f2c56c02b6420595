// The APC sound codec: the 32-byte file header and its 4-bit IMA ADPCM data, decoded to 16-bit
// PCM either from a whole file image or as a stream, any number of frames at a time.
// Every function returns a small code, 0 on success; Adpcm_GetErrorString gives its text.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int ADPCM_LIB_VERSION = 182;
inline constexpr std::size_t ApcHeaderSize = 32;

// The file header, little-endian, read field by field from its 32 bytes.
struct ApcHeader {
    char magic[8];             // "VESK_APC", no terminator
    char version[4];           // "1.20", no terminator
    std::uint32_t frames;      // sample frames per channel
    std::uint32_t rate;        // Hz
    std::int32_t predictor[2]; // initial predictor of the left (or only) and the right channel
    std::uint32_t flags;       // bit 0: stereo
};

ApcHeader ApcReadHeader(const std::uint8_t* p_Bytes);
void ApcWriteHeader(const ApcHeader& p_Header, std::uint8_t* p_Bytes);
// A header of a valid file of the given format.
ApcHeader ApcMakeHeader(std::uint32_t p_Frames, std::uint32_t p_Rate, bool p_Stereo,
                        std::int32_t p_LeftPredictor, std::int32_t p_RightPredictor);

// IMA ADPCM tables.
inline constexpr std::int32_t ApcStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::int32_t ApcIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The signed difference that code p_Code (0..15) adds to the predictor at step p_Step.
constexpr std::int32_t ApcCodeDifference(std::int32_t p_Step, unsigned p_Code) {
    std::int32_t diff = p_Step >> 3;
    if (p_Code & 4) diff += p_Step;
    if (p_Code & 2) diff += p_Step >> 1;
    if (p_Code & 1) diff += p_Step >> 2;
    return (p_Code & 8) ? -diff : diff;
}

// One channel's decoding step: the predictor is a 32-bit sum that is never clamped (it wraps as
// a 32-bit register would); the sample is its low 16 bits.
constexpr std::int16_t ApcDecodeCode(std::int32_t& p_Predictor, std::int32_t& p_Index, unsigned p_Code) {
    const std::int32_t diff = ApcCodeDifference(ApcStepTable[p_Index], p_Code);
    p_Predictor =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(p_Predictor) + static_cast<std::uint32_t>(diff));
    p_Index += ApcIndexTable[p_Code & 7];
    p_Index = p_Index < 0 ? 0 : (p_Index > 88 ? 88 : p_Index);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(p_Predictor)));
}

// The state of one stream decoder, owned by the caller.
struct AdpcmStream {
    std::int32_t stereo;          // bit 0 of the header flags
    const std::uint8_t* input;    // next ADPCM byte; a caller may point it at its own buffer
    const std::uint8_t* inputEnd; // decoding stops here: a caller that moves input sets it too
    std::int32_t nibblePhase;     // 1 when the next code is the low nibble of savedByte
    std::int32_t rate;
    std::int32_t totalFrames;
    std::int32_t framesLeft;
    std::int32_t predictor[2]; // running, unclamped
    std::int32_t index[2];     // step-table indexes
    std::int32_t step[2];      // current step sizes
    std::uint8_t savedByte;
};

// 0 and the codec usable when p_Version is ADPCM_LIB_VERSION, else 1 and nothing changes.
int Adpcm_Init(int p_Version);
// Back to the state before Adpcm_Init.
void Adpcm_Reset();

// Reads the 32-byte header at p_Header: PCM bytes of the whole sound, rate, stereo (0 or 1).
// 2 before Adpcm_Init, 10, 5, 7, 11 for a null argument in that order, 13 for a wrong magic or a
// sound whose PCM size does not fit 31 bits, 14 for a wrong version.
int Adpcm_GetPcmSize(const void* p_Header, std::int32_t* p_PcmSize, std::int32_t* p_Rate,
                     std::int32_t* p_Stereo);

// Decodes the whole file image of p_ImageSize bytes (header included) into p_Pcm, which holds the
// PCM size Adpcm_GetPcmSize gives. Frames the image lacks are left silent. Magic and version are
// not checked. 2 before Adpcm_Init; 4 for a null image, one shorter than its header or whose
// first four bytes are zero; 10 for a null output; 13 when the PCM size does not fit 31 bits.
int Adpcm_DecodeFile(const void* p_Image, std::size_t p_ImageSize, void* p_Pcm);

// Fills p_State from the 32-byte header; its input starts after the header, with nothing
// available yet (inputEnd = input). 2, 10 (header), 12 (state), 13, 14 as Adpcm_GetPcmSize.
int Adpcm_InitDecode(const void* p_Header, AdpcmStream* p_State);

// Decodes up to p_Frames frames (16-bit samples, interleaved for stereo) from the state's input
// to *p_Pcm, stopping when the sound ends or the input reaches inputEnd. *p_Pcm then points after
// the last sample written and *p_Shortfall (when not null) holds the frames wanted but not
// decoded. 2 before Adpcm_Init, 4 for a null p_Pcm or *p_Pcm, 10 for a null state; else 0.
int Adpcm_Decode(std::int16_t** p_Pcm, AdpcmStream* p_State, std::int32_t p_Frames,
                 std::int32_t* p_Shortfall);

// Copies the text of p_ErrorCode, cut to fit p_OutSize bytes with its terminator.
// 15 for an unknown code, 16 for a null or empty output.
int Adpcm_GetErrorString(int p_ErrorCode, char* p_OutStr, std::size_t p_OutSize);
