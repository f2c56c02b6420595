// Scene files read through the game's data files: a whole file from an open handle, and an empty
// one refused.
#include "game/scene3d/scene_file.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/media/scene/db_fixture.h"

#include "framework/exceptions.h"

#include <gtest/gtest.h>

namespace {

using namespace db_fixture;
using Bytes = std::vector<std::uint8_t>;

class DbFileHandleTest : public KernelTest {};

TEST_F(DbFileHandleTest, ReadsAWholeDataFileAndRefusesAnEmptyOne) {
    const Bytes bytes = FullWriter(11, 11).Bytes();
    tree->Write("mesh/scene.db", std::string(bytes.begin(), bytes.end()));
    tree->Write("mesh/empty.db", "");
    KelFileHandle handle = KelFile_Open("mesh\\scene.db", 1);
    ASSERT_NE(handle, nullptr);
    CDbFile file;
    file.Load(SceneFile_ReadAll(handle, platform::FileKind::Scene));
    KelFile_Close(&handle);
    EXPECT_EQ(TableEntries(file), 7u);

    handle = KelFile_Open("mesh\\empty.db", 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_THROW(file.Load(SceneFile_ReadAll(handle, platform::FileKind::Scene)), Pelmar::CException);
    KelFile_Close(&handle);
    EXPECT_EQ(TableEntries(file), 0u);
}

} // namespace
