// HNM movies through the framer the player and the panorama loader use: every frame decoded at
// 16 and 32 bits into a picture of the movie's size, plain and composited.
#include "fuzz/fuzz_support.h"
#include "media/movie/hnm_framer.h"

#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    const std::string bytes(reinterpret_cast<const char*>(p_Data), p_Size);
    for (int depth : {16, 32}) {
        for (bool composite : {false, true}) {
            std::istringstream stream(bytes);
            HnmFramer framer;
            if (!framer.Open(stream, depth)) continue;
            framer.m_Composite = composite;
            // The framer refuses pictures larger than it can hold; keep the fuzzer's memory small.
            const std::size_t pixels = static_cast<std::size_t>(framer.m_Width) * framer.m_Height;
            if (pixels == 0 || pixels > 2048 * 2048) continue;
            std::vector<std::uint8_t> picture(pixels * framer.m_BytesPerPixel);
            for (int frame = 0; frame < framer.m_FrameCount && frame < 64; ++frame)
                if (!framer.ReadFrame(picture.data(), -1)) break;
        }
    }
    return 0;
}
