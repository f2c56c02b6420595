// demo_menu_point: prints the centre "x y" of a menu sprite of the demo tree at a window width,
// for scripts that click the demo's menus (the soak's saves and loads).
//   demo_menu_point <sprite> <width>
#include "tools/demo/demo_menus.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_menu_point <sprite> <640|800|1024>\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    if (width != 640 && width != 800 && width != 1024) {
        std::fprintf(stderr, "demo_menu_point: the width is 640, 800 or 1024, not %s\n", argv[2]);
        return 2;
    }
    try {
        const std::vector<tools::SprPicture> pictures = tools::DemoMenuSprite(argv[1], width);
        if (pictures.empty()) {
            std::fprintf(stderr, "demo_menu_point: no sprite %s\n", argv[1]);
            return 1;
        }
        const tools::SprPicture& first = pictures.front();
        std::printf("%d %d\n", first.X + first.Width / 2, first.Y + first.Height / 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_menu_point: %s\n", e.what());
        return 1;
    }
    return 0;
}
