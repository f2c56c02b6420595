// The shared vertex buffer: its bound and the draw protocol.
#include "raster/span_state.h"

#include <gtest/gtest.h>

namespace {

// Filled by CountingSetup; SetUp zeroes both for each test, and the table test also zeroes the
// call count before each case.
int g_SetupCalls = 0;
int g_VerticesSeen = 0;
void CountingSetup() {
    ++g_SetupCalls;
    // Reads the count while the draw is under way, so the table test can check that the hook saw
    // every written vertex: five written, five seen.
    g_VerticesSeen = RasterVertexBuffer_Count();
}

class SpanStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        RasterVertexBuffer_Clear();
        g_RasterSetup = CountingSetup;
        g_RasterCaps = 0;
        g_SetupCalls = 0;
        g_VerticesSeen = 0;
    }
    // Nulling the slot keeps later suites from calling into this file's counter.
    void TearDown() override { g_RasterSetup = nullptr; }

    static void Write(int p_Count) {
        // Write starts from an empty buffer each time; an ASSERT failure inside it leaves only the
        // helper, not the test.
        RasterVertexBuffer_Reset();
        for (int i = 0; i < p_Count; ++i) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            ASSERT_NE(vertex, nullptr);
            vertex->x = static_cast<float>(i);
        }
    }
};

TEST_F(SpanStateTest, TheBufferRefusesASixtyFifthVertexAndWritesNothingPastItsEnd) {
    Write(RASTER_MAX_VERTICES);
    EXPECT_EQ(RasterVertexBuffer_Next(), nullptr);
    EXPECT_EQ(g_RasterVertexEnd, g_RasterVertices + RASTER_MAX_VERTICES);
    EXPECT_EQ(RasterVertexBuffer_Count(), RASTER_MAX_VERTICES);
    // Write stores each index as x, so the last slot, index 63, holds 63.
    EXPECT_EQ(g_RasterVertices[RASTER_MAX_VERTICES - 1].x, 63.0f);
}

TEST_F(SpanStateTest, TheSetUpRunsOnceForThreeVerticesOrMoreAndNeverBelow) {
    const struct {
        int vertices;
        int calls;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {64, 1}};
    for (const auto& c : cases) {
        g_SetupCalls = 0;
        Write(c.vertices);
        RasterVertexBuffer_Draw();
        EXPECT_EQ(g_SetupCalls, c.calls) << c.vertices << " vertices";
        if (c.calls > 0) {
            EXPECT_EQ(g_VerticesSeen, c.vertices);
        }
    }
}

TEST_F(SpanStateTest, AnEmptySetUpSlotDrawsNothing) {
    g_RasterSetup = nullptr;
    Write(4);
    RasterVertexBuffer_Draw(); // must not call through a null slot
    EXPECT_EQ(g_SetupCalls, 0);
}

TEST_F(SpanStateTest, ClearZeroesEveryVertexAndEmptiesTheBuffer) {
    Write(3);
    // Write(3) never reaches the last slot, so this checks that Clear zeroes the whole array, not
    // just the written part.
    g_RasterVertices[RASTER_MAX_VERTICES - 1].a = 1.0f;
    RasterVertexBuffer_Clear();
    EXPECT_EQ(RasterVertexBuffer_Count(), 0);
    for (const RasterVertex& vertex : g_RasterVertices) {
        EXPECT_EQ(vertex.x, 0.0f);
        EXPECT_EQ(vertex.a, 0.0f);
    }
}

} // namespace
