// World files written by the tools' writer into the test's data tree and read by the real
// world-file reader, with the memory the reader holds counted by the real tagged memory.
#pragma once

#include "game/kernel/file.h"
#include "game/kernel/memory.h"
#include "game/warp/wam.h"
#include "tests/game/warp/warp_fixture.h"
#include "tools/writers/wam_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class WamFixture : public WarpTest {
protected:
    void SetUp() override {
        WarpTest::SetUp();
        blocksBefore = KelMemory_Count;
        bytesBefore = KelMemory_Total;
    }

    // Writes the file under wam/ and answers its path for the reader.
    std::string Write(const std::string& p_Name, const tools::WamWriter& p_Writer) {
        return WriteBytes(p_Name, p_Writer.Bytes());
    }
    std::string WriteBytes(const std::string& p_Name, const std::vector<std::uint8_t>& p_Bytes) {
        tree->Write("wam/" + p_Name, std::string(p_Bytes.begin(), p_Bytes.end()));
        return WamPath(p_Name);
    }
    static std::string WamPath(const std::string& p_Name) {
        return (KelCdPath_GetDataRoot() + KelFile_GetWamPath(CString(p_Name.c_str()))).c_str();
    }
    // Writes and loads; answers wam_load_game's result.
    std::int32_t Load(const tools::WamWriter& p_Writer) {
        return wam_load_game(Write("t.wam", p_Writer).c_str());
    }

    // The tagged blocks the reader holds, and their bytes.
    std::int32_t HeldBlocks() const { return KelMemory_Count - blocksBefore; }
    std::size_t HeldBytes() const { return static_cast<std::size_t>(KelMemory_Total - bytesBefore); }

    std::int32_t blocksBefore = 0;
    std::int32_t bytesBefore = 0;
};

template <class T> int Count(const T* p_First) {
    int n = 0;
    for (; p_First != nullptr; p_First = p_First->next)
        ++n;
    return n;
}
