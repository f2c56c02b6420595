// A temporary data tree for world files written by the tools' writer.
#pragma once

#include "tests/game/warp/world/warp_fakes.h"
#include "tools/writers/wam_writer.h"
#include "game/warp/wam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

class WamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        warp_fakes::Reset();
        wam_free_game();
        char pattern[] = "/tmp/kelmora-warp-XXXXXX";
        m_Root = mkdtemp(pattern);
        std::filesystem::create_directories(m_Root / "wam");
        warp_fakes::rec.dataRoot = m_Root.string() + "/";
    }
    void TearDown() override {
        wam_free_game();
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }

    // Writes the file under wam/ and answers its path.
    std::string Write(const std::string& p_Name, const tools::WamWriter& p_Writer) {
        return WriteBytes(p_Name, p_Writer.Bytes());
    }
    std::string WriteBytes(const std::string& p_Name, const std::vector<std::uint8_t>& p_Bytes) {
        const std::filesystem::path path = m_Root / "wam" / p_Name;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(p_Bytes.data()),
                   static_cast<std::streamsize>(p_Bytes.size()));
        return path.string();
    }
    // Writes and loads; answers wam_load_game's result.
    std::int32_t Load(const tools::WamWriter& p_Writer) {
        return wam_load_game(Write("t.wam", p_Writer).c_str());
    }

    std::filesystem::path m_Root;
};

template <class T> int Count(const T* p_First) {
    int n = 0;
    for (; p_First != nullptr; p_First = p_First->next)
        ++n;
    return n;
}
