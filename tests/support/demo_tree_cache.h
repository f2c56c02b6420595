// Demo trees written once per build of a test program and copied into each test's folder:
// writing one takes the writers seconds, copying it a few milliseconds.
#pragma once

#include "tools/demo/demo_tree.h"

#include <functional>
#include <string>

namespace testing_support {

// Writes into p_Root what tools::WriteDemoTree(p_Root, p_Options) writes, by copying a tree
// written with the same options by an earlier test of this build of the program (or, for the
// first, writing it there under a lock that a test needing the same tree waits for, with a
// bound). The shared tree is never handed out: each test gets its own copy, free to change. When
// the shared tree cannot be had (no room, another test still writing it past the bound), the
// tree is written straight into p_Root. Throws as WriteDemoTree does.
enum class DemoTreeSource {
    Copied,        // from a tree an earlier test wrote
    WrittenShared, // this test wrote the shared tree, then copied it
    WrittenOwn,    // written straight into p_Root
};
DemoTreeSource WriteDemoTreeOnce(const std::string& p_Root, const tools::DemoTreeOptions& p_Options = {});

// Where the shared trees of this build lie (a folder of the build tree).
std::string DemoTreeCacheFolder();

// Writes the tree of these options into the cache's "prebuilt" folder, where every test program
// built before it copies it from instead of writing its own (test.sh has the trees most tests use
// written between the build and the tests, so that no test pays for a cold cache). Throws as
// WriteDemoTree does.
void WritePrebuiltDemoTree(const tools::DemoTreeOptions& p_Options);
// The prebuilt tree WriteDemoTreeOnce copies for these options in this program; empty when there
// is none written after the program was built.
std::string PrebuiltDemoTreeFor(const tools::DemoTreeOptions& p_Options);

// What the cache calls to write a tree: tools::WriteDemoTree unless a test of the cache itself
// puts another writer in its place (a small tree, written in milliseconds, serves to show how
// the trees are shared as well as a whole one). An empty writer puts tools::WriteDemoTree back.
// The writer is the process's, inherited by the children it forks.
using DemoTreeWriter =
    std::function<void(const std::string& p_Root, const tools::DemoTreeOptions& p_Options)>;
void SetDemoTreeWriterForTesting(DemoTreeWriter p_Writer);

} // namespace testing_support
