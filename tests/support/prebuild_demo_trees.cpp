// prebuild_demo_trees <set>: writes the shared demo tree of one set of options into the test
// programs' cache (testing_support::WritePrebuiltDemoTree). test.sh runs it for each set between
// the build and the tests, the sets side by side.
//   plain, sounds, movies, sounds+movies
#include "tests/support/demo_tree_cache.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    const std::string set = argc == 2 ? argv[1] : "";
    tools::DemoTreeOptions options;
    if (set == "sounds" || set == "sounds+movies") options.sounds = true;
    if (set == "movies" || set == "sounds+movies") options.movies = true;
    if (set != "plain" && !options.sounds && !options.movies) {
        std::fprintf(stderr, "usage: prebuild_demo_trees plain|sounds|movies|sounds+movies\n");
        return 2;
    }
    try {
        testing_support::WritePrebuiltDemoTree(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prebuild_demo_trees %s: %s\n", set.c_str(), e.what());
        return 1;
    }
    return 0;
}
