// prebuild_demo_trees <set>: writes the shared demo tree of one set of options into the test
// programs' cache (testing_support::PrebuildDemoTree) unless this build's writers wrote it there
// already. The setup test of each set's fixture runs it, before the tests that copy the trees. A
// set is a name testing_support::DemoTreeSetOptions reads: "plain" or parts joined by "+".
#include "tests/support/demo_tree_cache.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    const std::optional<tools::DemoTreeOptions> options =
        argc == 2 ? testing_support::DemoTreeSetOptions(argv[1]) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "usage: prebuild_demo_trees plain|PART[+PART...] (panoramas[:NAME,NAME...], "
                             "sounds, movies, clips, language:LANG, install:KIND)\n");
        return 2;
    }
    try {
        const bool written = testing_support::PrebuildDemoTree(*options);
        std::printf("%s: %s\n", argv[1], written ? "written" : "already written by these writers");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prebuild_demo_trees %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
