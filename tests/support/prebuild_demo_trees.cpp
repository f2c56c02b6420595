// prebuild_demo_trees <set>: writes the shared demo tree of one set of options into the test
// programs' cache (testing_support::WritePrebuiltDemoTree). test.sh runs it for each set the
// tests use most, between the build and the tests, the sets side by side. A set is "plain" or
// parts joined by "+": sounds, movies, clips (the dialogue's clips), panoramas (all of them) or
// panoramas:NAME,NAME (those only).
#include "tests/support/demo_tree_cache.h"

#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const std::string set = argc == 2 ? argv[1] : "";
    tools::DemoTreeOptions options;
    bool known = !set.empty();
    std::istringstream parts(set);
    for (std::string part; known && std::getline(parts, part, '+');) {
        if (part == "sounds") {
            options.sounds = true;
        } else if (part == "movies") {
            options.movies = true;
        } else if (part == "clips") {
            options.dialogueClips = true;
        } else if (part == "panoramas" || part.rfind("panoramas:", 0) == 0) {
            options.panoramas = true;
            std::istringstream names(part.size() > 10 ? part.substr(10) : "");
            for (std::string name; std::getline(names, name, ',');)
                options.panoramaNames.push_back(name);
        } else {
            known = part == "plain" && set == "plain";
        }
    }
    if (!known) {
        std::fprintf(stderr, "usage: prebuild_demo_trees plain|PART[+PART...] (sounds, movies, clips, "
                             "panoramas[:NAME,NAME...])\n");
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
