// Writes a sprite file (.spr) from TGA images, one sprite per image, in the given order.
// Usage: sprwrite OUT.spr [--indexed] [--raw] [--alpha] [--at X,Y] IMAGE.tga ...
// --indexed keeps a 256-colour palette (at most 256 distinct colours), --raw draws every
// pixel (otherwise pixels of alpha 0 are transparent), --alpha keeps alpha for the alpha draw,
// --at stores a position in the images that follow it.
#include "tools/writers/sprite_writer.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: sprwrite OUT.spr [--indexed] [--raw] [--alpha] [--at X,Y] IMAGE.tga ...\n");
        return 2;
    }
    try {
        tools::SprWriteOptions options;
        std::vector<tools::SprPicture> pictures;
        int x = 0, y = 0;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--indexed") == 0) {
                options.Indexed = true;
            } else if (std::strcmp(argv[i], "--raw") == 0) {
                options.RunLength = false;
            } else if (std::strcmp(argv[i], "--alpha") == 0) {
                options.KeepAlpha = true;
            } else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) {
                if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) {
                    std::fprintf(stderr, "sprwrite: --at takes X,Y\n");
                    return 2;
                }
            } else {
                pictures.push_back(tools::ReadTgaPicture(tools::LoadBytes(argv[i])));
                pictures.back().X = x;
                pictures.back().Y = y;
            }
        }
        tools::SaveBytes(argv[1], tools::WriteSpriteFile(pictures, options));
        std::printf("%s: %zu sprites\n", argv[1], pictures.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sprwrite: %s\n", e.what());
        return 1;
    }
    return 0;
}
