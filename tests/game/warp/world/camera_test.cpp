// The warp camera: turn directions, the re-alignment's speed profile, the rotation lock, the
// orientation kept for saves and the levelling used by the dialogues.
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "tests/game/warp/warp_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float Pi = 3.1415927f;
constexpr float Degree = Pi / 180.0f;

float Heading() {
    float h = 0.0f, p = 0.0f;
    KelWarp_GetAngles(h, p);
    return h;
}
float Pitch() {
    float h = 0.0f, p = 0.0f;
    KelWarp_GetAngles(h, p);
    return p;
}

class CameraTest : public WarpTest {
protected:
    void SetUp() override {
        WarpTest::SetUp();
        OpenDisplay(640, 480); // the screen centre the angles are taken at
        // The projection of a 640 x 480 screen, as the warp view's start-up sets it.
        KelWarp_Camera.SetFov(76.0f * Degree, 640, 480, 4, 3);
        KelWarp_Camera.SetCenter(320.0f, 240.0f);
        debug.Clear();
    }
};

// One re-alignment run: the angle turned at each step (degrees) and the distance done before it.
struct TurnRun {
    std::vector<float> steps;
    std::vector<float> before;
    int lastAnswer = 1;
};

TurnRun Realign(float p_Heading, float p_Pitch) {
    TurnRun run;
    float done = 0.0f;
    EXPECT_EQ(KelWarp_InitRecalage(p_Heading, p_Pitch), 1);
    for (int i = 0; i < 200 && run.lastAnswer != 0; ++i) {
        const float h0 = Heading();
        const float p0 = Pitch();
        run.lastAnswer = KelWarp_Recalage();
        float dh = Heading() - h0;
        if (dh > Pi) dh -= 2.0f * Pi;
        if (dh < -Pi) dh += 2.0f * Pi;
        const float turned = std::sqrt(dh * dh + (Pitch() - p0) * (Pitch() - p0)) / Degree;
        run.before.push_back(done);
        run.steps.push_back(turned);
        done += turned;
    }
    return run;
}

TEST_F(CameraTest, TurnsChangeHeadingAndPitchTheOtherWay) {
    EXPECT_NEAR(Heading(), Pi / 2.0f, 1e-6f); // the camera looks along +z
    EXPECT_NEAR(Pitch(), 0.0f, 1e-6f);
    KelWarp_TurnX(0.3f);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.3f, 1e-5f);
    KelWarp_TurnY(0.2f);
    EXPECT_NEAR(Pitch(), -0.2f, 1e-5f);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.3f, 1e-5f);
    // Turning about the world's vertical keeps the pitch even when the camera is tilted.
    KelWarp_TurnX(1.0f);
    EXPECT_NEAR(Pitch(), -0.2f, 1e-5f);

    KelWarp_SetAngleXNow(0.5f); // level view, heading set
    EXPECT_NEAR(Pitch(), 0.0f, 1e-6f);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.5f, 1e-5f);
    KelWarp_SetAngleYNow(0.25f);
    EXPECT_NEAR(Pitch(), -0.25f, 1e-5f);

    KelWarp_SetFocale(60.0f);
    EXPECT_EQ(KelWarp_Focale, 60.0f);
    EXPECT_NEAR(KelWarp_Camera.Fov(), 60.0f * Degree, 1e-6f);
    EXPECT_EQ(KelWarp_Camera.ViewportWidth(), 640);
}

TEST_F(CameraTest, ANinetyDegreeTurnAcceleratesRunsAtTwoDegreesAndBrakesOverTheLastFifteen) {
    const TurnRun run = Realign(0.0f, 0.0f); // from heading 90 degrees to 0
    ASSERT_EQ(run.lastAnswer, 0);
    EXPECT_NEAR(Heading(), 0.0f, 1e-4f);
    // Speeds grow by 0.2 degree a step until the top speed, reached after about 10 steps.
    std::size_t top = 0;
    while (top + 1 < run.steps.size() && run.steps[top + 1] > run.steps[top] + 0.1f)
        ++top;
    EXPECT_GE(top + 1, 10u);
    EXPECT_LE(top + 1, 11u);
    EXPECT_NEAR(run.steps[0], 0.2f, 1e-3f);
    EXPECT_NEAR(run.steps[top], 2.0f, 0.21f);
    // It keeps the top speed, then brakes from the first step that starts at 75 degrees or more.
    std::size_t brake = top + 1;
    while (brake < run.steps.size() && std::fabs(run.steps[brake] - run.steps[top]) < 1e-3f)
        ++brake;
    ASSERT_LT(brake, run.steps.size());
    EXPECT_GE(run.before[brake], 75.0f - 1e-3f);
    EXPECT_LT(run.before[brake - 1], 75.0f);
    for (std::size_t i = brake + 1; i < run.steps.size() - 1; ++i)
        EXPECT_LT(run.steps[i], run.steps[i - 1]) << i;
    EXPECT_NEAR(run.before.back() + run.steps.back(), 90.0f, 1e-2f);
}

TEST_F(CameraTest, ATwentyDegreeTurnBrakesFromTwelveDegrees) {
    const TurnRun run = Realign(Pi / 2.0f, -20.0f * Degree); // straight up by 20 degrees
    ASSERT_EQ(run.lastAnswer, 0);
    EXPECT_NEAR(Pitch(), -20.0f * Degree, 1e-4f);
    EXPECT_NEAR(Heading(), Pi / 2.0f, 1e-4f);
    std::size_t brake = 1;
    while (brake < run.steps.size() && run.steps[brake] > run.steps[brake - 1] - 1e-4f)
        ++brake;
    ASSERT_LT(brake, run.steps.size());
    EXPECT_GE(run.before[brake], 12.0f - 1e-3f);
    EXPECT_LT(run.before[brake - 1], 12.0f);
}

TEST_F(CameraTest, TheShorterWayRoundAndNoTurnBelowATenthOfADegree) {
    // From heading 90 to 280 degrees: 190 degrees one way is -170 the other.
    KelWarp_InitRecalage(280.0f * Degree, 0.0f);
    KelWarp_Recalage();
    EXPECT_LT(Heading(), Pi / 2.0f);
    while (KelWarp_Recalage() != 0) {
    }
    EXPECT_NEAR(Heading(), -80.0f * Degree, 1e-4f);

    const float h = Heading();
    EXPECT_EQ(KelWarp_InitRecalage(h + 0.09f * Degree, 0.0f), 0);
    EXPECT_EQ(KelWarp_Recalage(), 0);
    EXPECT_EQ(Heading(), h);
    EXPECT_EQ(KelWarp_InitRecalage(h + 0.11f * Degree, 0.0f), 1);
}

TEST_F(CameraTest, TheLockStopsTurnsButNotTheReAlignment) {
    KelWarp_LockRotation();
    for (auto turn : {&KelWarp_TurnX, &KelWarp_TurnY, &KelWarp_SetAngleXNow, &KelWarp_SetAngleYNow}) {
        turn(0.4f);
        EXPECT_NEAR(Heading(), Pi / 2.0f, 1e-6f);
        EXPECT_NEAR(Pitch(), 0.0f, 1e-6f);
    }
    const TurnRun run = Realign(Pi / 2.0f - 0.5f, 0.1f);
    EXPECT_EQ(run.lastAnswer, 0);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.5f, 1e-4f);
    EXPECT_NEAR(Pitch(), 0.1f, 1e-4f);
    KelWarp_UnlockRotation();
    KelWarp_TurnX(0.5f);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 1.0f, 1e-4f);
}

TEST_F(CameraTest, SavedOrientation) {
    EXPECT_EQ(KelWarp_GetOrientation().w, 1.0f);
    KelWarp_TurnX(0.7f);
    KelWarp_SaveOrientation();
    const CQuaternion saved = KelWarp_GetOrientation();
    KelWarp_TurnX(1.0f);
    EXPECT_EQ(KelWarp_GetOrientation().y, saved.y);
    KelWarp_SetOrientation(saved);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.7f, 1e-5f);
    const CQuaternion quarter(CVector3(0, 1, 0), Pi / 2.0f);
    KelWarp_SetOrientation(quarter);
    EXPECT_EQ(KelWarp_GetOrientation().y, quarter.y);
    EXPECT_NEAR(Heading(), 0.0f, 1e-5f);
}

TEST_F(CameraTest, LevellingKeepsTheHeading) {
    KelWarp_TurnX(0.6f);
    KelWarp_TurnY(0.3f);
    // A speaker's camera looking 0.4 radian towards -y, in another heading.
    CTransform speaker;
    speaker.SetRotation(
        CTransform::Root,
        CQuaternion(CVector3(std::cos(1.0f), -std::tan(0.4f), std::sin(1.0f)), CVector3(0.0f, -1.0f, 0.0f)));
    KelWarp_OrientationVerticaleCaleeSur(speaker);
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.6f, 1e-4f);
    EXPECT_NEAR(Pitch(), -0.4f, 1e-4f);
    EXPECT_EQ(Lines().size(), 3u) << "the levelling's log lines";

    KelWarp_Horizontalize();
    EXPECT_NEAR(Heading(), Pi / 2.0f - 0.6f, 1e-4f);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-5f);

    // Straight down there is no heading to keep: nothing changes.
    KelWarp_SetOrientation(CQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    const CQuaternion down = KelWarp_Camera.Transform().GetRotation(CTransform::Root);
    KelWarp_Horizontalize();
    KelWarp_OrientationVerticaleCaleeSur(speaker);
    const CQuaternion after = KelWarp_Camera.Transform().GetRotation(CTransform::Root);
    EXPECT_EQ(after.x, down.x);
    EXPECT_EQ(after.w, down.w);
}

} // namespace
