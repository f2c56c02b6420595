// APC sounds through the codec: the header, the whole-file decoder with the image in a buffer of
// exactly its size, and the streaming decoder fed in small pieces.
#include "media/sound/apc_codec.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    // Adpcm_Init runs once per process; a non-zero result traps, so a failed start shows as a
    // crash.
    static const bool started = Adpcm_Init(ADPCM_LIB_VERSION) == 0;
    if (!started) __builtin_trap();
    // Images under 32 bytes only reach the whole-file decoder, in a buffer one byte longer, with
    // 16 output samples.
    if (p_Size < 32) {
        auto image = std::make_unique<std::uint8_t[]>(p_Size + 1);
        std::memcpy(image.get(), p_Data, p_Size);
        std::vector<std::int16_t> pcm(16);
        Adpcm_DecodeFile(image.get(), p_Size, pcm.data());
        return 0;
    }
    auto image = std::make_unique<std::uint8_t[]>(p_Size);
    std::memcpy(image.get(), p_Data, p_Size);
    std::int32_t pcmBytes = 0, rate = 0, stereo = 0;
    if (Adpcm_GetPcmSize(image.get(), &pcmBytes, &rate, &stereo) != 0) return 0;
    // Negative sizes and sizes over 16 MiB (16 << 20 bytes) are refused before allocating.
    if (pcmBytes < 0 || pcmBytes > (16 << 20)) return 0;
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(pcmBytes));
    Adpcm_DecodeFile(image.get(), p_Size, pcm.data());

    AdpcmStream state{};
    if (Adpcm_InitDecode(image.get(), &state) != 0) return 0;
    std::vector<std::int16_t> block(2 * 257);
    // The stream's end starts at 32 bytes and grows by 61 each round, for at most 4096 rounds: a
    // 100-byte image is fed up to 93, then 100.
    std::size_t fed = 32;
    for (int round = 0; round < 4096 && fed < p_Size; ++round) {
        fed = std::min(p_Size, fed + 61);
        state.inputEnd = image.get() + fed;
        std::int16_t* out = block.data();
        std::int32_t shortfall = 0;
        if (Adpcm_Decode(&out, &state, 257, &shortfall) != 0) break;
    }
    return 0;
}
