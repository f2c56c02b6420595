// Click-zone geometry: direction angles, the point-in-zone rule, picking through the warp
// camera, zone centres, and the on-screen debug lines.
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "game/warp/z3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float Pi = 3.1415927f;

// A zone built in memory, corners in order.
struct Zone {
    std::vector<wam_point_zclic> points;
    wam_zclic zclic;

    Zone(std::int32_t p_Id, const std::vector<CVector3>& p_Corners) {
        zclic.id = p_Id;
        zclic.type_zone = 4;
        points.resize(p_Corners.size());
        for (std::size_t i = 0; i < p_Corners.size(); ++i) {
            points[i].x = p_Corners[i].x;
            points[i].y = p_Corners[i].y;
            points[i].z = p_Corners[i].z;
            points[i].next = i + 1 < points.size() ? &points[i + 1] : nullptr;
        }
        zclic.points = points.empty() ? nullptr : points.data();
    }
    Zone(const Zone&) = delete;
    bool Holds(const CVector3& p_D) const { return z3d_point_in_zone(p_D.x, p_D.y, p_D.z, &zclic); }
};

// A square around +z (the camera's start direction), corners counter-clockwise seen from the
// centre, so that the inside lies on the positive side of every edge plane.
std::vector<CVector3> SquareAroundZ(float p_Half) {
    return {{-p_Half, -p_Half, 1}, {p_Half, -p_Half, 1}, {p_Half, p_Half, 1}, {-p_Half, p_Half, 1}};
}

TEST(Z3dAngles, HeadingAndPitchOfDirections) {
    const struct {
        CVector3 d;
        float heading;
        float pitch;
    } cases[] = {
        {{1, 0, 0}, 0, 0},   {{0, 0, 1}, Pi / 2, 0}, {{0, 1, 0}, 0, Pi / 2},   {{0, -2, 0}, 0, -Pi / 2},
        {{-1, 0, 0}, Pi, 0}, {{1, 1, 0}, 0, Pi / 4}, {{0, 0, -3}, -Pi / 2, 0}, {{0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        float h = 9, p = 9;
        z3d_vect_angles(c.d.x, c.d.y, c.d.z, h, p);
        EXPECT_NEAR(h, c.heading, 1e-6f) << c.d.x << "," << c.d.y << "," << c.d.z;
        EXPECT_NEAR(p, c.pitch, 1e-6f);
    }
    // A zone's centre is the sum of its corners; a zone without corners gives (0, 0).
    const Zone square(1, {{1, 1, 0}, {1, -1, 0}, {1, 0, 2}});
    float h = 9, p = 9;
    z3d_zone_angles(&square.zclic, h, p);
    EXPECT_NEAR(h, std::atan2(2.0f, 3.0f), 1e-6f);
    EXPECT_NEAR(p, 0.0f, 1e-6f);
    const Zone empty(2, {});
    z3d_zone_angles(&empty.zclic, h, p);
    EXPECT_EQ(h + p, 0.0f);
}

TEST(Z3dPointInZone, TheSignOfEveryEdgePlaneDecides) {
    const Zone square(1, SquareAroundZ(0.5f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        CVector3 d;
        bool inside;
    } cases[] = {
        {{0, 0, 1}, true},     {{0, 0, 100}, true}, // length does not matter
        {{0.5f, 0, 1}, true},                       // on an edge plane: t = 0
        {{0.6f, 0, 1}, false}, {{0, -0.7f, 1}, false},
        {{0, 0, -1}, false},   {{nan, 0, 1}, false}, // no number is outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(square.Holds(c.d), c.inside) << c.d.x << "," << c.d.y << "," << c.d.z;

    // The corners in reverse order hold the opposite directions.
    std::vector<CVector3> reversed = SquareAroundZ(0.5f);
    std::reverse(reversed.begin(), reversed.end());
    const Zone mirrored(2, reversed);
    EXPECT_FALSE(mirrored.Holds({0, 0, 1}));
    EXPECT_TRUE(mirrored.Holds({0, 0, -1}));
    EXPECT_TRUE(mirrored.Holds({0.2f, -0.1f, -1}));

    // One corner holds every direction; two hold only their great circle; none holds nothing.
    const Zone one(3, {{1, 0, 0}});
    EXPECT_TRUE(one.Holds({0, -5, 2}));
    const Zone two(4, {{1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(two.Holds({1, 1, 0}));
    EXPECT_FALSE(two.Holds({1, 1, 0.1f}));
    EXPECT_FALSE(two.Holds({1, 1, -0.1f}));
    const Zone none(5, {});
    EXPECT_FALSE(none.Holds({0, 0, 1}));
    EXPECT_FALSE(z3d_point_in_zone(0, 0, 1, nullptr));
}

TEST(Z3dPicking, TheFirstZoneUnderTheScreenPointThroughTheCamera) {
    KelWarp_ResetCamera();
    KelWarp_Camera.SetFov(76.0f * Pi / 180.0f, 640, 480, 4, 3);
    KelWarp_Camera.SetCenter(320.0f, 240.0f);
    // Two overlapping zones around +z, then one around +x.
    Zone small(10, SquareAroundZ(0.1f));
    Zone large(11, SquareAroundZ(0.6f));
    Zone right(12, {{1, -0.5f, -0.5f}, {1, 0.5f, -0.5f}, {1, 0.5f, 0.5f}, {1, -0.5f, 0.5f}});
    small.zclic.next = &large.zclic;
    large.zclic.next = &right.zclic;
    EXPECT_EQ(z3d_cherche_zone(&small.zclic, 320, 240), &small.zclic);
    EXPECT_EQ(z3d_cherche_zone(&large.zclic, 320, 240), &large.zclic);
    EXPECT_EQ(z3d_cherche_zone(&small.zclic, 420, 240), &large.zclic); // off the small one
    EXPECT_EQ(z3d_cherche_zone(&small.zclic, 639, 0), nullptr);
    EXPECT_EQ(z3d_cherche_zone(nullptr, 320, 240), nullptr);
    // The camera turned a quarter: +x is now under the centre.
    KelWarp_TurnX(Pi / 2.0f);
    EXPECT_EQ(z3d_cherche_zone(&small.zclic, 320, 240), &right.zclic);
    KelWarp_ResetCamera();
}

TEST(Z3dDebugLines, SixtyFourLinesThenDropped) {
    debug_lines_clear();
    for (int i = 0; i < 65; ++i)
        debug_lines_printf("line %d", i);
    EXPECT_STREQ(debug_lines_get(0), "line 0");
    EXPECT_STREQ(debug_lines_get(63), "line 63");
    EXPECT_STREQ(debug_lines_get(64), "");
    EXPECT_STREQ(debug_lines_get(-1), "");
    debug_lines_clear();
    EXPECT_STREQ(debug_lines_get(63), "");
    debug_lines_printf("%s", std::string(300, 'x').c_str()); // longer than the work buffer
    debug_lines_printf("%s", std::string(255, 'y').c_str());
    debug_lines_printf("%s", std::string(254, 'z').c_str());
    EXPECT_EQ(std::string(debug_lines_get(0)), std::string(254, 'z'));
    EXPECT_STREQ(debug_lines_get(1), "");
    debug_lines_clear();
}

} // namespace
