// hnmtool: makes an HNM movie from a list of TGA frames.
//   hnmtool [-q quality] [-p period] [-k key-interval] [-a] output.hnm frame.tga...
// -p is the frame period in 1/200 s (default 13, about 15 frames a second); -a stores each
// frame's alpha channel as alpha runs for compositing.
#include "framework/bitmap.h"
#include "framework/tga.h"
#include "tools/writers/hnm_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> alpha; // 0 .. 255 per pixel
};

// A 24- or 32-bit TGA, plain or run-length, through the framework's reader.
bool ReadTga(const char* p_Path, Image& p_Image, std::string& p_Error) {
    std::ifstream file(p_Path, std::ios::binary);
    CTgaHeader header;
    if (!file || !TgaReadHeader(file, header)) {
        p_Error = "cannot open or not a TGA file";
        return false;
    }
    if (header.m_BitsPerPixel != 24 && header.m_BitsPerPixel != 32) {
        p_Error = "not a 24- or 32-bit TGA";
        return false;
    }
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    CMemorySurface surface(header.m_Width, header.m_Height, format);
    CSoftwareLock lock(surface, CBitmap::WriteLock);
    if (!TgaReadPixels(file, header, surface)) {
        p_Error = "unreadable or truncated pixels";
        return false;
    }
    const std::size_t bpp = header.m_BitsPerPixel / 8;
    p_Image.width = header.m_Width;
    p_Image.height = header.m_Height;
    p_Image.rgb.resize(static_cast<std::size_t>(p_Image.width) * p_Image.height);
    p_Image.alpha.assign(p_Image.rgb.size(), 255);
    for (int y = 0; y < p_Image.height; ++y) {
        const uint8_t* row = surface.m_Pixels + static_cast<std::ptrdiff_t>(y) * surface.m_Pitch *
                                                    static_cast<std::ptrdiff_t>(bpp);
        for (int x = 0; x < p_Image.width; ++x) {
            const uint8_t* p = row + x * bpp;
            const std::size_t i = static_cast<std::size_t>(y) * p_Image.width + x;
            p_Image.rgb[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            if (bpp == 4) p_Image.alpha[i] = p[3];
        }
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: hnmtool [-q quality] [-p period] [-k key-interval] [-a] output.hnm frame.tga...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    HnmEncoderSettings settings;
    int period = 13;
    bool alpha = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "-a") {
            alpha = true;
        } else if ((option == "-q" || option == "-p" || option == "-k") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            (option == "-q" ? settings.quality : option == "-p" ? period : settings.keyInterval) = value;
        } else {
            return Usage();
        }
    }
    if (argc - i < 2) return Usage();
    const char* output = argv[i++];
    std::vector<HnmMovieFrame> frames;
    int width = 0, height = 0;
    for (; i < argc; ++i) {
        Image image;
        std::string error;
        if (!ReadTga(argv[i], image, error)) {
            std::fprintf(stderr, "hnmtool: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        if (frames.empty()) {
            width = image.width;
            height = image.height;
        } else if (image.width != width || image.height != height) {
            std::fprintf(stderr, "hnmtool: %s: size differs from the first frame\n", argv[i]);
            return 1;
        }
        HnmMovieFrame frame{std::move(image.rgb), {}};
        if (alpha) {
            frame.alpha.resize(image.alpha.size());
            for (std::size_t p = 0; p < image.alpha.size(); ++p)
                frame.alpha[p] = static_cast<uint8_t>(image.alpha[p] >> 3);
        }
        frames.push_back(std::move(frame));
    }
    HnmEncoderStats stats;
    const std::vector<uint8_t> movie = HnmEncodeMovie(width, height, period, frames, settings, &stats);
    if (movie.empty()) {
        std::fprintf(stderr,
                     "hnmtool: %dx%d: width and height must be multiples of 8, the width at most 1024\n",
                     width, height);
        return 1;
    }
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    if (!out) {
        std::fprintf(stderr, "hnmtool: cannot write %s\n", output);
        return 1;
    }
    std::printf(
        "%s: %zu frames, %zu bytes; %d intra, %d inter pictures; %d kept, %d copied, %d transformed blocks\n",
        output, frames.size(), movie.size(), stats.intraPictures, stats.interPictures, stats.keeps,
        stats.copies, stats.transforms);
    return 0;
}
