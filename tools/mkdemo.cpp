// mkdemo: writes the demo data tree into a folder.
//   mkdemo <folder> [--language fra] [--install CD]
#include "tools/demo/demo_tree.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    // A first argument like "--help" is an option, not a folder to fill.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: mkdemo <folder> [--language <code>] [--install FLA|CD|DVD]\n");
        return 2;
    }
    tools::DemoTreeOptions options;
    options.panoramas = true;
    options.sounds = true;
    options.movies = true;
    options.dialogueClips = true;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--language") == 0) {
            options.language = argv[i + 1];
        } else if (std::strcmp(argv[i], "--install") == 0) {
            options.install = argv[i + 1];
        } else {
            std::fprintf(stderr, "mkdemo: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    try {
        tools::WriteDemoTree(argv[1], options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdemo: %s\n", e.what());
        return 1;
    }
    std::printf("mkdemo: demo tree written to %s\n", argv[1]);
    return 0;
}
