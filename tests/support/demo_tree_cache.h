// Demo trees written once per build and copied into each test's folder: writing one takes the
// writers seconds, copying it a few milliseconds.
//
// The trees the tests may ask for are the sets of tests/support/CMakeLists.txt
// (KELMORA_DEMO_TREE_SETS). Each set is a CTest fixture whose setup test (DemoTrees.<set>) writes
// its tree before the tests that require the set start, in ./test.sh and in a plain ctest alike;
// a test asking for a tree of a set not in that list fails, so the list cannot fall behind the
// tests. Under ctest a test requires the sets tests/support/demo_tree_users.txt gives it, and a
// copy of any other set fails too: it would pass or fail by the order the trees are written in.
#pragma once

#include "tools/demo/demo_tree.h"

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// Writes into p_Root what tools::WriteDemoTree(p_Root, p_Options) writes, by copying the tree of
// these options written before the tests (or, run outside ctest, writing that tree first under a
// lock that a test needing the same tree waits for, with a bound). The shared tree is never
// handed out: each test gets its own copy, free to change. When the shared tree cannot be had
// (no room, another test still writing it past the bound), the tree is written straight into
// p_Root. Throws std::logic_error, before writing anything, for options of a set the tests do not
// declare, or, under ctest (KELMORA_DEMO_TREES=prebuilt), of a set the running test does not
// require (KELMORA_DEMO_TREES_REQUIRED, set names joined by "|"); otherwise throws as
// WriteDemoTree does.
enum class DemoTreeSource {
    Copied,        // from a tree written before
    WrittenShared, // this test wrote the shared tree, then copied it
    WrittenOwn,    // written straight into p_Root
};
DemoTreeSource WriteDemoTreeOnce(const std::string& p_Root, const tools::DemoTreeOptions& p_Options = {});

// Where the shared trees of this build lie (a folder of the build tree).
std::string DemoTreeCacheFolder();

// A set's name: "plain", or its parts joined by "+" in this order: panoramas (all of them) or
// panoramas:NAME,NAME (those only), sounds, movies, clips (the dialogue's clips), language:LANG
// (other than fra), install:KIND (other than CD).
std::string DemoTreeSetName(const tools::DemoTreeOptions& p_Options);
// The options of a set's name, whatever the order of its parts; nullopt for a malformed name.
std::optional<tools::DemoTreeOptions> DemoTreeSetOptions(const std::string& p_Set);
// Whether the set is one of those the tests declare.
bool DemoTreeSetDeclared(const tools::DemoTreeOptions& p_Options);

// Writes the shared tree of these options unless one written by this build's writers is there
// already (the setup test of the set's fixture; prebuild_demo_trees). Whether it wrote. Throws as
// WriteDemoTree does.
bool PrebuildDemoTree(const tools::DemoTreeOptions& p_Options);
// The shared tree WriteDemoTreeOnce copies for these options; empty when there is none written
// by this build's writers.
std::string PrebuiltDemoTreeFor(const tools::DemoTreeOptions& p_Options);

// What the cache calls to write a tree: tools::WriteDemoTree unless a test of the cache itself
// puts another writer in its place (a small tree, written in milliseconds, serves to show how
// the trees are shared as well as a whole one); with such a writer any options are taken. An
// empty writer puts tools::WriteDemoTree back. The writer is the process's, inherited by the
// children it forks.
using DemoTreeWriter =
    std::function<void(const std::string& p_Root, const tools::DemoTreeOptions& p_Options)>;
void SetDemoTreeWriterForTesting(DemoTreeWriter p_Writer);

} // namespace testing_support
