// Animation key tracks: key lookup around and on keys, key sources, scale, masks, the spline
// forms and Ease.
#include "media/scene/tracks.h"

#include "framework/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kTolerance = 1e-5f;

// Builds a position key that moves only along x, so each case can be read from LocalPosition().x.
// The key's other fields keep their default values.
DbTcbPositionKey TcbPosition(std::uint32_t p_Time, float p_X) {
    DbTcbPositionKey key;
    key.time = p_Time;
    key.position = {p_X, 0.0f, 0.0f};
    return key;
}

// Sets the incoming and outgoing controls equal to the key's own rotation. These are the plain
// controls under which the spline test expects a spline rotation to match a slerp.
DbTcbRotationKey TcbRotation(std::uint32_t p_Time, float p_AngleY) {
    DbTcbRotationKey key;
    key.time = p_Time;
    key.rotation = CQuaternion(CVector3(0, 1, 0), p_AngleY);
    key.incoming = key.outgoing = key.rotation;
    return key;
}

// Only x carries the test value, and y and z are 7. An expected LocalScale() equal to p_Scale
// therefore shows that the track takes the x component.
DbTcbScaleKey TcbScale(std::uint32_t p_Time, float p_Scale) {
    DbTcbScaleKey key;
    key.time = p_Time;
    key.scale = {p_Scale, 7.0f, 7.0f};
    return key;
}

// For a rotation by θ about Y, the x axis maps to (cos θ, 0, −sin θ), so atan2(−z, x) recovers θ
// in (−π, π].
float AngleAboutY(const CQuaternion& p_Q) {
    const CVector3 x = p_Q.Rotate({1, 0, 0});
    return std::atan2(-x.z, x.x);
}

// Frame 15 lerps from 0 to 10 and gives 5, and frame 25 lerps from the second frame-20 key (50) to
// 100 and gives 75. Frames before the first key or after the last hold that key's value. The
// shuffled list must come out of FromRecord in the same order as the sorted one.
TEST(TracksTest, FramesBeforeAtBetweenAndAfterKeys) {
    // Two keys share frame 20: it answers with the first, and just after it the second leads.
    const std::vector<DbTcbPositionKey> sorted = {TcbPosition(10, 0), TcbPosition(20, 10),
                                                  TcbPosition(20, 50), TcbPosition(30, 100)};
    // The last key moves to the front, but the two frame-20 keys keep their relative order. Only a
    // stable ordering by time gives back the sorted sequence.
    const std::vector<DbTcbPositionKey> shuffled = {sorted[3], sorted[0], sorted[1], sorted[2]};
    struct Case {
        float frame, x;
    };
    for (const auto& keys : {sorted, shuffled}) {
        DbTrackRecord record;
        record.tcbPositions = keys;
        LinearTrack track;
        track.FromRecord(record);
        ASSERT_EQ(track.m_Positions.size(), 4u);
        EXPECT_EQ(track.m_Positions[1].position.x, 10.0f) << "equal times keep their file order";
        for (const Case& c : {Case{0, 0}, Case{10, 0}, Case{15, 5}, Case{20, 10}, Case{25, 75}, Case{30, 100},
                              Case{40, 100}}) {
            CTransform node;
            track.Apply(c.frame, node, TrackPosition);
            EXPECT_EQ(node.LocalPosition().x, c.x) << "frame " << c.frame;
        }
    }
}

// Once any TCB key is present, the plain position key is dropped as well, which leaves m_Positions
// empty. Of the two notes on frame 4, the first is kept, so three notes become two entries.
TEST(TracksTest, TcbKeysWinOverPlainKeysInEveryChannel) {
    DbTrackRecord record;
    record.name = "bone";
    record.frameCount = 40;
    record.tcbRotations = {TcbRotation(0, 0.5f)};
    record.positionKeys = {{0, {1, 2, 3}}};
    record.notes = {{4, "first"}, {4, "second"}, {2, "early"}};
    LinearTrack track;
    track.FromRecord(record);
    EXPECT_EQ(track.m_Name, "bone");
    EXPECT_EQ(track.m_FrameCount, 40u);
    EXPECT_EQ(track.m_Rotations.size(), 1u);
    EXPECT_TRUE(track.m_Positions.empty());
    EXPECT_EQ(track.m_Notes.size(), 2u);
    EXPECT_EQ(track.m_Notes.at(4.0f), "first");

    // With no TCB keys left, the plain rotation, position and scale keys all load. Mask 31 then
    // applies every channel.
    record.tcbRotations.clear();
    record.rotations = {{0, CQuaternion(CVector3(0, 1, 0), 0.25f)}};
    record.scales = {{0, {0, 1, 1}}};
    track.FromRecord(record);
    CTransform node;
    // The node starts at scale 3, so a result of 1 shows that the zero scale key was applied and
    // was not skipped.
    node.SetScale(node.Parent(), 3.0f);
    track.Apply(0, node, 31);
    EXPECT_NEAR(AngleAboutY(node.LocalRotation()), 0.25f, kTolerance);
    EXPECT_EQ(node.LocalPosition().z, 3.0f);
    EXPECT_EQ(node.LocalScale(), 1.0f) << "a scale key of 0 stands for 1";
}

// The zero key counts as 1, so halfway from 0 to 4 gives 2.5, the midpoint of 1 and 4. From −1 to
// 1 the expected value is 1, not the plain midpoint 0.
TEST(TracksTest, ScaleInterpolatesAndZeroStandsForOne) {
    struct Case {
        float from, to, frame, expected;
    };
    for (const Case& c : {Case{2, 4, 5, 3}, Case{-1, 1, 5, 1}, Case{0, 4, 5, 2.5f}}) {
        DbTrackRecord record;
        record.tcbScales = {TcbScale(0, c.from), TcbScale(10, c.to)};
        LinearTrack track;
        track.FromRecord(record);
        CTransform node;
        track.Apply(c.frame, node, TrackScale);
        EXPECT_EQ(node.LocalScale(), c.expected) << c.from << " to " << c.to;
    }
}

// Mask 2 applies position only, and mask 5 applies rotation and scale. Mask 8 sets none of the
// bits those two use, and it behaves like mask 0.
TEST(TracksTest, MaskChoosesChannelsAndNoneMeansAll) {
    DbTrackRecord record;
    record.tcbRotations = {TcbRotation(0, 1.0f)};
    record.tcbPositions = {TcbPosition(0, 4)};
    record.tcbScales = {TcbScale(0, 2)};
    LinearTrack track;
    track.FromRecord(record);
    struct Case {
        std::uint32_t mask;
        bool rotation, position, scale;
    };
    for (const Case& c : {Case{0, true, true, true}, Case{2, false, true, false}, Case{5, true, false, true},
                          Case{8, true, true, true}}) {
        CTransform node;
        track.Apply(0, node, c.mask);
        // The identity quaternion has w = 1. A rotation of 1 about Y has w = cos 0.5, so w
        // differing from 1 shows the rotation channel ran.
        EXPECT_EQ(node.LocalRotation().w != 1.0f, c.rotation) << c.mask;
        EXPECT_EQ(node.LocalPosition().x == 4.0f, c.position) << c.mask;
        EXPECT_EQ(node.LocalScale() == 2.0f, c.scale) << c.mask;
    }
}

TEST(TracksTest, LinearRotationSlerpsBetweenKeys) {
    DbTrackRecord record;
    record.tcbRotations = {TcbRotation(0, 0.0f), TcbRotation(10, 1.0f)};
    LinearTrack track;
    track.FromRecord(record);
    CTransform node;
    // Frame 2.5 is a quarter of the way from frame 0 to frame 10, so the slerp gives a quarter of
    // the angle, 0.25.
    track.Apply(2.5f, node, TrackRotation);
    EXPECT_NEAR(AngleAboutY(node.LocalRotation()), 0.25f, kTolerance);
}

TEST(TracksTest, SplinePositionsFollowTheHermiteCurveWithEase) {
    DbTrackRecord record;
    record.tcbPositions = {TcbPosition(0, 0), TcbPosition(10, 10)};
    record.tcbPositions[0].outgoing = {10, 0, 0};
    struct Case {
        float easeFrom, frame, x;
    };
    // x = 10 h01 + 10 h10 = 10 (u + u^2 - u^3): u = 0.5 uneased gives 6.25; with ease from 1 on
    // the start key, s = 0.25 eases to u = 0.0625.
    for (const Case& c : {Case{0, 5, 6.25f}, Case{0, 0, 0}, Case{0, 10, 10}, Case{1, 2.5f, 0.66162109f}}) {
        // Only the start key's easeFrom changes between cases. The outgoing tangent of (10, 0, 0)
        // set above stays in place.
        record.tcbPositions[0].params.easeFrom = c.easeFrom;
        SplineTrack track;
        track.FromRecord(record);
        CTransform node;
        track.Apply(c.frame, node, 31);
        EXPECT_NEAR(node.LocalPosition().x, c.x, kTolerance) << c.easeFrom << " at " << c.frame;
    }
}

// Mask 0 counts as all channels, yet neither the TCB scale of 5 nor the plain scale of 6 changes
// the node's scale of 3. The rotation at frame 5 is half of 1.
TEST(TracksTest, SplineRotationWithPlainControlsSlerpsAndScaleNeverMoves) {
    DbTrackRecord record;
    record.tcbRotations = {TcbRotation(0, 0.0f), TcbRotation(10, 1.0f)};
    record.tcbScales = {TcbScale(0, 5)};
    record.scales = {{0, {6, 6, 6}}};
    SplineTrack track;
    track.FromRecord(record);
    CTransform node;
    node.SetScale(node.Parent(), 3.0f);
    track.Apply(5, node, 0);
    EXPECT_NEAR(AngleAboutY(node.LocalRotation()), 0.5f, kTolerance);
    EXPECT_EQ(node.LocalScale(), 3.0f);
}

TEST(TracksTest, EaseByItsSums) {
    struct Case {
        float u, easeTo, easeFrom, expected;
    };
    for (const Case& c : {
             Case{0.3f, 0, 0, 0.3f},           // sum 0: not eased
             Case{0.25f, 1, 1, 0.125f},        // sum 2: halves, accelerating first
             Case{0.5f, 1, 1, 0.5f},           //   and meeting in the middle
             Case{0.75f, 1, 1, 0.875f},        //   then decelerating
             Case{0.25f, 0, 0.5f, 0.0833333f}, // ease out of the start key only
             Case{0.75f, 0, 0.5f, 0.6666667f},
             Case{1.0f, 0, 0.5f, 1.0f}, // no ease into the end: no division by 0
             Case{0.9f, 0.25f, 0.25f, 1 - (1 / 1.5f / 0.25f) * 0.01f},
         }) {
        // The expectations fit u²/(b(2−a−b)) below u = b, (2u−b)/(2−a−b) between b and 1−a, and
        // 1−(1−u)²/(a(2−a−b)) above 1−a, with a = easeTo and b = easeFrom. For example, a = 0 and
        // b = 0.5 give 0.0625/0.75 = 0.0833 at u = 0.25. With a sum of 2, the halved values 0.5
        // and 0.5 give 0.125.
        EXPECT_NEAR(Ease(c.u, c.easeTo, c.easeFrom), c.expected, 1e-6f)
            << c.u << " " << c.easeTo << " " << c.easeFrom;
    }
    // The pieces meet at u = b and u = 1 - a.
    EXPECT_NEAR(Ease(0.2499999f, 0.25f, 0.25f), Ease(0.25f, 0.25f, 0.25f), 1e-6f);
    // Comparing against a value just below each join checks that neither piece jumps there.
    EXPECT_NEAR(Ease(0.7499999f, 0.25f, 0.25f), Ease(0.75f, 0.25f, 0.25f), 1e-6f);
}

} // namespace
