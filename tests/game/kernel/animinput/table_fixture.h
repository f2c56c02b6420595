// A view-animation table and name tables for the tests.
#pragma once

#include "fake_peers.h"

#include "game/kernel/anim.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

class SpwTableTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }

    // Puts an entry in use at the index.
    KelSpw_Entry& AddEntry(std::int32_t p_Index, std::int32_t p_Kind, std::int32_t p_Id, std::int32_t p_Anim,
                           std::int32_t p_FrameCount = 10, std::int32_t p_EndFrame = 0) {
        KelSpw_Entry& e = KelSpw_Tab.entries[p_Index];
        e.spw = &m_Data;
        e.owner_kind = p_Kind;
        e.owner_id = p_Id;
        e.animation.num_anim = p_Anim;
        e.animation.frame_fin = p_EndFrame;
        e.frame_count = p_FrameCount;
        KelSpw_Tab.count = std::max(KelSpw_Tab.count, p_Index + 1);
        return e;
    }

    testing_support::ManualClock clock{500.0};

private:
    int m_Data = 0;
};
