// The APC codec: header checks, whole-image and stream decoding of 4-bit IMA ADPCM.
#include "media/sound/apc_codec.h"

#include "framework/bytereader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace {

// The only state of the codec. Atomic: the game starts the codec on the main thread while movie
// and stream decoding may already run on others.
std::atomic<bool> g_Initialised{false};

// Compared byte for byte over eight and four bytes, with no terminating zero.
constexpr char Magic[8] = {'V', 'E', 'S', 'K', '_', 'A', 'P', 'C'};
constexpr char Version[4] = {'1', '.', '2', '0'};

// Indexed by the codes the functions return. Entry 15 also answers for any code out of range.
constexpr const char* ErrorTexts[] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid APC file.",
    "Invalid APC file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};

void WriteU32(std::uint32_t p_Value, std::uint8_t* p_Bytes) {
    // Writes the least significant byte first.
    for (int i = 0; i < 4; ++i)
        p_Bytes[i] = static_cast<std::uint8_t>(p_Value >> (8 * i));
}

// PCM bytes of the sound, or -1 when they do not fit the 31 bits every caller sizes with.
std::int64_t PcmBytes(std::uint32_t p_Frames, bool p_Stereo) {
    // Computed in 64 bits so frames x 4 cannot overflow. For example, 0x20000000 stereo frames
    // make 2^31 bytes, one past the limit, which gives -1.
    const std::int64_t bytes = static_cast<std::int64_t>(p_Frames) * (p_Stereo ? 4 : 2);
    return bytes > std::numeric_limits<std::int32_t>::max() ? -1 : bytes;
}

// The checks shared by the header readers: 0, 13 or 14.
int CheckHeader(const ApcHeader& p_Header) {
    // Checked in this order, so a wrong magic takes precedence over a wrong version. A sound that
    // is too large also reports as an invalid file.
    if (std::memcmp(p_Header.magic, Magic, sizeof Magic) != 0) return 13;
    if (std::memcmp(p_Header.version, Version, sizeof Version) != 0) return 14;
    if (PcmBytes(p_Header.frames, p_Header.flags & 1) < 0) return 13;
    return 0;
}

} // namespace

// Reads eight magic bytes, four version bytes, then five 32-bit words at the offsets
// ApcWriteHeader uses: 12, 16, 20, 24 and 28.
ApcHeader ApcReadHeader(const std::uint8_t* p_Bytes) {
    ApcHeader header{};
    CByteReader reader(p_Bytes, ApcHeaderSize);
    reader.Bytes(header.magic, 8);
    reader.Bytes(header.version, 4);
    header.frames = reader.U32();
    header.rate = reader.U32();
    header.predictor[0] = reader.I32();
    header.predictor[1] = reader.I32();
    header.flags = reader.U32();
    return header;
}

void ApcWriteHeader(const ApcHeader& p_Header, std::uint8_t* p_Bytes) {
    std::memcpy(p_Bytes, p_Header.magic, 8);
    std::memcpy(p_Bytes + 8, p_Header.version, 4);
    WriteU32(p_Header.frames, p_Bytes + 12);
    WriteU32(p_Header.rate, p_Bytes + 16);
    // The cast keeps the bit pattern of negative predictors.
    WriteU32(static_cast<std::uint32_t>(p_Header.predictor[0]), p_Bytes + 20);
    WriteU32(static_cast<std::uint32_t>(p_Header.predictor[1]), p_Bytes + 24);
    WriteU32(p_Header.flags, p_Bytes + 28);
}

ApcHeader ApcMakeHeader(std::uint32_t p_Frames, std::uint32_t p_Rate, bool p_Stereo,
                        std::int32_t p_LeftPredictor, std::int32_t p_RightPredictor) {
    ApcHeader header{};
    std::memcpy(header.magic, Magic, sizeof Magic);
    std::memcpy(header.version, Version, sizeof Version);
    header.frames = p_Frames;
    header.rate = p_Rate;
    header.predictor[0] = p_LeftPredictor;
    header.predictor[1] = p_RightPredictor;
    // Only bit 0 is ever set, and the readers take stereo from bit 0 alone.
    header.flags = p_Stereo ? 1 : 0;
    return header;
}

// Every other call returns 2 until this succeeds. Relaxed ordering is enough because the flag
// publishes no other data.
int Adpcm_Init(int p_Version) {
    if (p_Version != ADPCM_LIB_VERSION) return 1;
    g_Initialised.store(true, std::memory_order_relaxed);
    return 0;
}

// After a reset, the calls return 2 again until Adpcm_Init succeeds.
void Adpcm_Reset() {
    g_Initialised.store(false, std::memory_order_relaxed);
}

int Adpcm_GetPcmSize(const void* p_Header, std::int32_t* p_PcmSize, std::int32_t* p_Rate,
                     std::int32_t* p_Stereo) {
    // The checks run in this order, and the first failure's code is returned with nothing written.
    // p_Header must hold ApcHeaderSize bytes.
    if (!g_Initialised.load(std::memory_order_relaxed)) return 2;
    if (!p_Header) return 10;
    if (!p_PcmSize) return 5;
    if (!p_Rate) return 7;
    if (!p_Stereo) return 11;
    const ApcHeader header = ApcReadHeader(static_cast<const std::uint8_t*>(p_Header));
    if (const int code = CheckHeader(header)) return code;
    const bool stereo = header.flags & 1;
    *p_Stereo = stereo ? 1 : 0;
    *p_PcmSize = static_cast<std::int32_t>(PcmBytes(header.frames, stereo));
    *p_Rate = static_cast<std::int32_t>(header.rate);
    return 0;
}

int Adpcm_DecodeFile(const void* p_Image, std::size_t p_ImageSize, void* p_Pcm) {
    if (!g_Initialised.load(std::memory_order_relaxed)) return 2;
    const auto* image = static_cast<const std::uint8_t*>(p_Image);
    if (!image || p_ImageSize < ApcHeaderSize || CByteReader(image, ApcHeaderSize).U32() == 0) return 4;
    if (!p_Pcm) return 10;
    const ApcHeader header = ApcReadHeader(image);
    // Stereo by bit 0, as the size every caller allocated from Adpcm_GetPcmSize: a file with
    // other flag bits set must not be decoded into twice the memory it was given.
    const bool stereo = header.flags & 1;
    const std::int64_t pcmBytes = PcmBytes(header.frames, stereo);
    if (pcmBytes < 0) return 13;

    const std::uint8_t* input = image + ApcHeaderSize;
    const std::size_t dataBytes = p_ImageSize - ApcHeaderSize;
    // Frames whose codes the image holds: one byte a stereo frame, half a byte a mono one.
    const std::uint64_t present = stereo ? dataBytes : static_cast<std::uint64_t>(dataBytes) * 2;
    // A truncated image decodes only the frames its bytes hold. For example, 100 data bytes give
    // 200 mono or 100 stereo frames.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(header.frames, present));

    auto* out = static_cast<std::int16_t*>(p_Pcm);
    std::int32_t predictor[2] = {header.predictor[0], header.predictor[1]};
    // Both channels start at step index 0 with the predictors from the header.
    std::int32_t index[2] = {0, 0};
    if (stereo) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::uint8_t byte = input[i];
            *out++ = ApcDecodeCode(predictor[0], index[0], byte >> 4);
            *out++ = ApcDecodeCode(predictor[1], index[1], byte & 15);
        }
    } else {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::uint8_t byte = input[i >> 1];
            *out++ = ApcDecodeCode(predictor[0], index[0], (i & 1) ? byte & 15 : byte >> 4);
        }
    }
    const std::size_t written = static_cast<std::size_t>(frames) * (stereo ? 4 : 2);
    // The frames the image lacks are zeroed, so all pcmBytes bytes get written. For example, 1000
    // mono frames from 300 data bytes decode 600 frames (1200 bytes) and zero the last 800.
    std::memset(out, 0, static_cast<std::size_t>(pcmBytes) - written);
    return 0;
}

int Adpcm_InitDecode(const void* p_Header, AdpcmStream* p_State) {
    if (!g_Initialised.load(std::memory_order_relaxed)) return 2;
    if (!p_Header) return 10;
    if (!p_State) return 12;
    const auto* bytes = static_cast<const std::uint8_t*>(p_Header);
    const ApcHeader header = ApcReadHeader(bytes);
    if (const int code = CheckHeader(header)) return code;
    AdpcmStream& state = *p_State;
    state.stereo = static_cast<std::int32_t>(header.flags & 1);
    // The state points into the caller's header buffer, so those bytes must stay valid for the
    // life of the stream.
    state.input = bytes + ApcHeaderSize;
    // Nothing can be read until the caller moves inputEnd, because Adpcm_Decode reads only between
    // input and inputEnd.
    state.inputEnd = state.input;
    state.nibblePhase = 0;
    state.rate = static_cast<std::int32_t>(header.rate);
    // CheckHeader keeps the frames within 31 bits.
    state.totalFrames = static_cast<std::int32_t>(header.frames);
    state.framesLeft = state.totalFrames;
    for (int c = 0; c < 2; ++c) {
        state.predictor[c] = header.predictor[c];
        state.index[c] = 0;
        // step mirrors the index, and Adpcm_Decode rewrites it from the index after every call.
        state.step[c] = ApcStepTable[0];
    }
    state.savedByte = 0;
    return 0;
}

int Adpcm_Decode(std::int16_t** p_Pcm, AdpcmStream* p_State, std::int32_t p_Frames,
                 std::int32_t* p_Shortfall) {
    if (!g_Initialised.load(std::memory_order_relaxed)) return 2;
    if (!p_Pcm || !*p_Pcm) return 4;
    if (!p_State) return 10;
    AdpcmStream& state = *p_State;
    const std::int32_t wanted = std::max(p_Frames, 0);
    // A negative request counts as 0, and no more than framesLeft frames are decoded.
    const std::int32_t frames = std::clamp(wanted, 0, std::max(state.framesLeft, 0));

    // The state lives in locals for the loop and is stored back once.
    std::int16_t* out = *p_Pcm;
    const std::uint8_t* input = state.input;
    // With no input pointer, nothing is read.
    const std::uint8_t* const end = input ? state.inputEnd : nullptr;
    const std::size_t available = (input && end > input) ? static_cast<std::size_t>(end - input) : 0;
    std::size_t used = 0;
    std::int32_t predictor[2] = {state.predictor[0], state.predictor[1]};
    // Indexes are clamped on entry: the record is the caller's.
    std::int32_t index[2] = {std::clamp(state.index[0], 0, 88), std::clamp(state.index[1], 0, 88)};
    // A phase of 1 means the low nibble of savedByte is still owed from the last call, so a mono
    // stream can stop mid-byte. For example, three frames from a fresh stream use both nibbles of
    // the first byte and the high nibble of the second; the next call starts with the second
    // byte's low nibble.
    std::int32_t phase = state.nibblePhase & 1;
    std::uint8_t saved = state.savedByte;
    std::int32_t done = 0;
    if (state.stereo & 1) {
        for (; done < frames && used < available; ++done) {
            const std::uint8_t byte = input[used++];
            *out++ = ApcDecodeCode(predictor[0], index[0], byte >> 4);
            *out++ = ApcDecodeCode(predictor[1], index[1], byte & 15);
        }
    } else {
        for (; done < frames; ++done) {
            unsigned code;
            if (phase) {
                code = saved & 15;
                phase = 0;
            } else {
                // Stops only when a new byte is needed and none is left.
                if (used == available) break;
                saved = input[used++];
                code = saved >> 4;
                phase = 1;
            }
            *out++ = ApcDecodeCode(predictor[0], index[0], code);
        }
    }

    *p_Pcm = out;
    if (input) state.input = input + used;
    state.nibblePhase = phase;
    state.savedByte = saved;
    state.framesLeft -= done;
    for (int c = 0; c < 2; ++c) {
        state.predictor[c] = predictor[c];
        state.index[c] = index[c];
        state.step[c] = ApcStepTable[index[c]];
    }
    // Counts frames asked for but not decoded, because either the sound or the input ran out. For
    // example, asking for 100 mono frames with 40 bytes available at phase 0 (and at least 100
    // frames left) decodes 80 and reports 20.
    if (p_Shortfall) *p_Shortfall = wanted - done;
    return 0;
}

int Adpcm_GetErrorString(int p_ErrorCode, char* p_OutStr, std::size_t p_OutSize) {
    // Returns code 16 with nothing written when there is no room even for the terminator.
    if (!p_OutStr || p_OutSize == 0) return 16;
    constexpr int count = static_cast<int>(std::size(ErrorTexts));
    const bool known = p_ErrorCode >= 0 && p_ErrorCode < count;
    const char* text = ErrorTexts[known ? p_ErrorCode : 15];
    // The text is truncated to fit and always terminated.
    const std::size_t length = std::min(std::strlen(text), p_OutSize - 1);
    std::memcpy(p_OutStr, text, length);
    p_OutStr[length] = '\0';
    // Returns 15 for an unknown code, after writing that code's text.
    return known ? 0 : 15;
}
