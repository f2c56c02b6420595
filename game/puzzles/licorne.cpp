// The unicorn race's board, path and fixed-step run.
#include "game/puzzles/licorne.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/clock.h"
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/log.h"
#include "game/sound/sound.h"
#include "game/puzzles/licorne_display.h"

#include <cmath>
#include <numbers>

namespace licorne {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float TwoPi = 2.0f * Pi;
// Animation frames a second, of the runners and of the race clock.
constexpr float FramesPerSecond = 25.0f;
// A quarter circle in 16 animation frames.
constexpr float TurnRate = 0.09817477f;
// Segment lengths are in animation frames, and progress grows by 25 frames a second. A straight
// therefore takes 0.8 s, and set off, turn and brake take 0.64 s each.
constexpr float SetOffLength = 16.0f, StraightLength = 20.0f, TurnLength = 16.0f, BrakeLength = 16.0f;
// The Tribete's leap moves it onto the unicorn over 12 frames, hides the unicorn after 8 and ends
// in state 7 after 16.
constexpr float LeapLength = 12.0f, LeapHidesUnicorn = 8.0f, LeapEnds = 16.0f;
// The Tribete sets off once the race clock passes 12 frames, about 0.48 s after the race starts.
constexpr float TribeteDelay = 12.0f;

// SpeedUp starts from rest with a square law; SlowDown ends at rest with a mirrored square law.
enum Ease : std::int32_t { Linear = 0, SpeedUp = 1, SlowDown = 2 };

// The board on an 800 x 600 screen: per row its y and the x of columns 0 and 10.
struct ScreenRow {
    std::int32_t y, x0, x10;
};
// Lower rows lie further down the screen and span a wider x range.
constexpr ScreenRow ScreenRows[Rows] = {{130, 88, 698}, {183, 78, 705}, {238, 67, 713}, {296, 56, 722},
                                        {359, 45, 732}, {426, 34, 743}, {497, 22, 755}};

// The grid is stored column-major (column * Rows + row). scene is not owned here; while it is
// null, every placement call does nothing and every frame count is 0.
struct Module {
    std::array<Node, Columns * Rows> grid{};
    std::array<ScreenRow, Rows> screen{};
    Race race;
    LicorneScene* scene = nullptr;
};
Module M;

bool OnBoard(std::int32_t p_X, std::int32_t p_Y) {
    return p_X >= 0 && p_X < Columns && p_Y >= 0 && p_Y < Rows;
}

// The node through the open link in that direction, when it lies on the board.
bool Neighbour(std::int32_t p_X, std::int32_t p_Y, std::int32_t p_Direction, std::int32_t& p_NX,
               std::int32_t& p_NY) {
    // Direction 0 moves one row up, 1 one column left, 2 one row down and 3 one column right.
    static constexpr std::int32_t Dx[4] = {0, -1, 0, 1};
    static constexpr std::int32_t Dy[4] = {-1, 0, 1, 0};
    // A neighbour needs an open link from this node and must lie on the board.
    if (!OnBoard(p_X, p_Y) || GridNode(p_X, p_Y).links[static_cast<std::size_t>(p_Direction)] == 0)
        return false;
    p_NX = p_X + Dx[p_Direction];
    p_NY = p_Y + Dy[p_Direction];
    return OnBoard(p_NX, p_NY);
}

// City-block distance: from (2,3) to a beacon at (5,1) it is 3 + 2 = 5.
std::int32_t DistanceToBalise(std::int32_t p_X, std::int32_t p_Y, std::int32_t p_Beacon) {
    return std::abs(p_X - M.race.beaconX[static_cast<std::size_t>(p_Beacon)]) +
           std::abs(p_Y - M.race.beaconY[static_cast<std::size_t>(p_Beacon)]);
}

std::int32_t DistanceToFinish(std::int32_t p_X, std::int32_t p_Y) {
    return std::abs(p_X - FinishX) + std::abs(p_Y - FinishY);
}

// The last entry is skipped because it is the one being checked. The same cell reached while
// following another beacon does not count as a repeat.
bool NodeRepeated(const NodeList& p_List, const NodeEntry& p_Entry) {
    for (std::int32_t i = 0; i + 1 < p_List.count; ++i) {
        const NodeEntry& e = p_List.entries[static_cast<std::size_t>(i)];
        if (e.x == p_Entry.x && e.y == p_Entry.y && e.beacon == p_Entry.beacon) return true;
    }
    return false;
}

bool IsFinish(const NodeEntry& p_Entry) {
    return p_Entry.x == FinishX && p_Entry.y == FinishY;
}

CVector3 NodePosition(std::int32_t p_X, std::int32_t p_Y) {
    return M.scene != nullptr ? M.scene->GetNodePosition(p_X, p_Y) : CVector3{};
}

CVector3 EntryPosition(std::int32_t p_Index) {
    const NodeEntry& e = M.race.path.entries[static_cast<std::size_t>(p_Index)];
    return NodePosition(e.x, e.y);
}

CVector3 Midpoint(const CVector3& p_A, const CVector3& p_B) {
    return p_A.Add(p_B) * 0.5f;
}

void PlaceUnicorn(const CVector3& p_Position) {
    if (M.scene != nullptr) M.scene->SetLicornePosition(p_Position);
}
void TurnUnicorn(float p_Heading) {
    if (M.scene != nullptr) M.scene->SetLicorneHeading(p_Heading);
}
void PlaceTribete(const CVector3& p_Position) {
    if (M.scene != nullptr) M.scene->SetTribetePosition(p_Position);
}
void TurnTribete(float p_Heading) {
    if (M.scene != nullptr) M.scene->SetTribeteHeading(p_Heading);
}

void PlayEffect(const char* p_File) {
    const CString path = KelFile_GetSfxPath(CString(p_File));
    KelSound_LoadSfx(path, 0, KelSound_KindSfx);
    KelSound_PlaySfx(path);
}

// The next segment from the node reached at `to`: a straight line (state 5) or a turn (state 4).
void NextSegment(RunnerState& p_Runner) {
    // in is the direction leaving the previous node and out the direction leaving the reached one.
    // Straights run between edge midpoints, so runners pass a node halfway along a segment, and a
    // turn swings around the corner between them.
    const Race& race = M.race;
    const CVector3 before = EntryPosition(p_Runner.from);
    const std::int32_t in = race.path.entries[static_cast<std::size_t>(p_Runner.from)].direction;
    p_Runner.from = p_Runner.to;
    const std::int32_t out = race.path.entries[static_cast<std::size_t>(p_Runner.to)].direction;
    p_Runner.to += 1;
    const CVector3 at = EntryPosition(p_Runner.from);
    const CVector3 next = EntryPosition(p_Runner.to);
    if (in == out) {
        p_Runner.segmentStart = Midpoint(before, at);
        p_Runner.segmentEnd = Midpoint(at, next);
        p_Runner.state = 5;
    } else {
        SetupTurn(p_Runner, before, at, next, in, out);
        p_Runner.state = 4;
    }
}

// The animation clock of a runner moved by one step; returns whether the animation that ended
// on this step was p_Watched.
bool StepAnimation(RunnerState& p_Runner, std::int32_t p_FrameCount(std::int32_t), float p_Step,
                   bool p_BrakeRule, std::int32_t p_Watched) {
    bool watchedEnded = false;
    // The clock gains 25 frames a second. The loop ends every animation the clock has passed: with
    // 16 frames and a clock of 17.5, the clock falls to 1.5 and the next animation starts.
    p_Runner.animClock += FramesPerSecond * p_Step;
    for (;;) {
        const std::int32_t count = p_FrameCount(p_Runner.animation);
        if (!(static_cast<float>(count) < p_Runner.animClock)) break;
        // An animation without frames (its file missing) ends at once instead of spinning here.
        if (count <= 0)
            p_Runner.animClock = 0.0f;
        else
            p_Runner.animClock -= static_cast<float>(count);
        if (p_Runner.animation == p_Watched) watchedEnded = true;
        // With the brake rule, animation 3 is always followed by 0.
        if (p_BrakeRule && p_Runner.animation == 3) p_Runner.nextAnimation = 0;
        p_Runner.animation = p_Runner.nextAnimation;
    }
    return watchedEnded;
}

std::int32_t UnicornFrames(std::int32_t p_Animation) {
    return M.scene != nullptr ? M.scene->GetLicorneFrameCount(p_Animation) : 0;
}
std::int32_t TribeteFrames(std::int32_t p_Animation) {
    return M.scene != nullptr ? M.scene->GetTribeteFrameCount(p_Animation) : 0;
}

} // namespace

Race& State() {
    return M.race;
}

void SetScene(LicorneScene* p_Scene) {
    M.scene = p_Scene;
}

LicorneScene* Scene() {
    return M.scene;
}

// Column-major: all rows of column 0 come before column 1.
const Node& GridNode(std::int32_t p_Column, std::int32_t p_Row) {
    return M.grid[static_cast<std::size_t>(p_Column * Rows + p_Row)];
}

std::int32_t OppositeDirection(std::int32_t p_Direction) {
    switch (p_Direction) {
    case Up:
        return Down;
    case Left:
        return Right;
    case Down:
        return Up;
    case Right:
        return Left;
    default:
        return -1;
    }
}

// Down, and any unknown value, give 0.
float DirectionAngle(std::int32_t p_Direction) {
    switch (p_Direction) {
    case Up:
        return Pi;
    case Left:
        return Pi / 2.0f;
    case Right:
        return 3.0f * Pi / 2.0f;
    default:
        return 0.0f;
    }
}

// s is t/d for Linear, (t/d)^2 for SpeedUp and 1-((d-t)/d)^2 for SlowDown. At d=16, t=8 this gives
// 0.5, 0.25 and 0.75. t is not clamped, so t past d goes beyond B.
CVector3 Interpolate(const CVector3& p_A, const CVector3& p_B, float p_T, float p_D, std::int32_t p_Ease) {
    float s;
    if (p_Ease == SpeedUp)
        s = (p_T * p_T) / (p_D * p_D);
    else if (p_Ease == SlowDown)
        s = 1.0f - ((p_D - p_T) * (p_D - p_T)) / (p_D * p_D);
    else
        s = p_T / p_D;
    return p_A.Add(p_B.Sub(p_A) * s);
}

// Turns the shorter way around the circle, going forward on a tie. From π to 3π/2, forward is π/2,
// so f=0.5 gives 5π/4. The result is wrapped into 0..2π.
float InterpolateAngle(float p_A0, float p_A1, float p_T, float p_D) {
    float f = p_T / p_D;
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    float backward, forward;
    if (p_A0 <= p_A1) {
        backward = p_A0 + TwoPi - p_A1;
        forward = p_A1 - p_A0;
    } else {
        backward = p_A0 - p_A1;
        forward = p_A1 + TwoPi - p_A0;
    }
    float angle = backward >= forward ? p_A0 + f * forward : p_A0 - f * backward;
    if (angle < 0.0f) angle += TwoPi;
    if (angle > TwoPi) angle -= TwoPi;
    return angle;
}

void SetupTurn(RunnerState& p_Runner, const CVector3& p_Before, const CVector3& p_At, const CVector3& p_Next,
               std::int32_t p_In, std::int32_t p_Out) {
    (void)p_At;
    // The turn circles the midpoint between the previous and next nodes, with radii of half the
    // column and row spacing. The signs come from the entering and leaving directions.
    p_Runner.turnCentre = Midpoint(p_Before, p_Next);
    p_Runner.headingStart = DirectionAngle(p_In);
    p_Runner.headingEnd = DirectionAngle(p_Out);
    const float w = M.race.columnSpacing / 2.0f;
    const float h = M.race.rowSpacing / 2.0f;
    struct Turn {
        std::int32_t in, out;
        float rx, rz; // signs of W/2 and H/2
        bool cosineOnX;
    };
    static constexpr Turn Turns[] = {
        {Up, Left, 1, 1, true},     {Up, Right, -1, 1, true},   {Left, Up, -1, -1, false},
        {Left, Down, -1, 1, false}, {Down, Left, 1, -1, true},  {Down, Right, -1, -1, true},
        {Right, Up, 1, -1, false},  {Right, Down, 1, 1, false},
    };
    // Only the eight perpendicular in/out pairs are listed; any other pair leaves the radii as
    // they were.
    for (const Turn& turn : Turns) {
        if (turn.in != p_In || turn.out != p_Out) continue;
        p_Runner.radiusX = turn.rx * w;
        p_Runner.radiusZ = turn.rz * h;
        p_Runner.cosineOnX = turn.cosineOnX ? 1 : 0;
        return;
    }
}

CVector3 TurnStep(RunnerState& p_Runner) {
    // Progress 0 to 16 sweeps the angle from 0 to π/2. cosineOnX chooses which axis starts at full
    // radius: at progress 16, cos is 0 and sin is 1.
    const float a = p_Runner.progress * TurnRate;
    CVector3 p;
    if (p_Runner.cosineOnX != 0) {
        p.x = p_Runner.turnCentre.x + std::cos(a) * p_Runner.radiusX;
        p.z = p_Runner.turnCentre.z + std::sin(a) * p_Runner.radiusZ;
    } else {
        p.x = p_Runner.turnCentre.x + std::sin(a) * p_Runner.radiusX;
        p.z = p_Runner.turnCentre.z + std::cos(a) * p_Runner.radiusZ;
    }
    p.y = p_Runner.turnCentre.y;
    p_Runner.heading =
        InterpolateAngle(p_Runner.headingStart, p_Runner.headingEnd, p_Runner.progress, TurnLength);
    return p;
}

bool ChooseNeighbour(std::int32_t p_Beacon, std::int32_t p_X, std::int32_t p_Y, std::int32_t p_AncX,
                     std::int32_t p_AncY, std::int32_t p_AncDir, std::int32_t& p_OutX, std::int32_t& p_OutY,
                     std::int32_t& p_OutDirection) {
    KelDebug_Log("ChooseNeighbour Appelé : Balise:%d PosX:%d PosY:%d AncX:%d AncY:%d AncDir:%d", p_Beacon,
                 p_X, p_Y, p_AncX, p_AncY, p_AncDir);
    // Candidates are open links that lead onto the board, minus the node the runner came from, so
    // the walk never steps straight back.
    bool present[4] = {};
    std::int32_t nx[4] = {}, ny[4] = {};
    std::int32_t count = 4;
    for (std::int32_t d = 0; d < 4; ++d) {
        present[d] = Neighbour(p_X, p_Y, d, nx[d], ny[d]);
        if (present[d] && p_AncX != -1 && p_AncY != -1 && nx[d] == p_AncX && ny[d] == p_AncY)
            present[d] = false;
        if (!present[d]) --count;
    }
    KelDebug_Log("Nombre de possibilites:%d", count);
    p_OutX = p_OutY = p_OutDirection = -1;
    // With no candidate, the outputs stay -1 and the walk meets a dead end.
    if (count == 0) return false;

    std::int32_t chosen = -1;
    // Only candidates at the smallest distance to the current beacon are kept.
    if (count > 1) {
        std::int32_t best = INT32_MAX;
        for (std::int32_t d = 0; d < 4; ++d)
            if (present[d]) best = std::min(best, DistanceToBalise(nx[d], ny[d], p_Beacon));
        count = 0;
        for (std::int32_t d = 0; d < 4; ++d) {
            if (present[d] && DistanceToBalise(nx[d], ny[d], p_Beacon) > best) present[d] = false;
            if (present[d]) ++count;
        }
    }
    if (count == 1) {
        for (std::int32_t d = 0; d < 4; ++d)
            if (present[d]) chosen = d;
    } else {
        const std::int32_t dx = std::abs(p_X - M.race.beaconX[static_cast<std::size_t>(p_Beacon)]);
        const std::int32_t dy = std::abs(p_Y - M.race.beaconY[static_cast<std::size_t>(p_Beacon)]);
        // A tie is broken by moving along the axis with the larger gap, taking the first such
        // direction in index order. At (3,3) with the beacon at (6,4), dx 3 beats dy 1, so a left
        // or right move is chosen.
        if (dx != dy) {
            const bool alongColumns = dx > dy;
            for (std::int32_t d = 0; d < 4 && chosen < 0; ++d) {
                if (!present[d]) continue;
                const bool changesColumn = d == Left || d == Right;
                if (changesColumn == alongColumns) chosen = d;
            }
        }
        // Equal differences, or no candidate along the longer axis (the beacon straight ahead
        // behind a closed link): straight on, else nearest to the finish.
        if (chosen < 0 && p_AncDir >= 0 && p_AncDir < 4 && present[p_AncDir]) chosen = p_AncDir;
        if (chosen < 0) {
            std::int32_t best = INT32_MAX;
            for (std::int32_t d = 0; d < 4; ++d) {
                if (!present[d]) continue;
                const std::int32_t distance = DistanceToFinish(nx[d], ny[d]);
                if (distance < best) {
                    best = distance;
                    chosen = d;
                }
            }
        }
    }
    p_OutX = nx[chosen];
    p_OutY = ny[chosen];
    p_OutDirection = chosen;
    return true;
}

// The unicorn's state machine returns true when it changed state and must run again in the same
// step. States: 0 start, 1 set off, 2 node reached, 3 brake, 4 turn, 5 straight, 7 won, 8 lost.
bool Course(float p_Step) {
    Race& race = M.race;
    RunnerState& u = race.unicorn;
    const NodeList& path = race.path;
    switch (u.state) {
    case 0:
        KelDebug_Log("Licorne Debut");
        u.animation = 2;
        u.nextAnimation = 1;
        u.animClock = 0.0f;
        u.from = 0;
        u.to = 1;
        u.segmentStart = NodePosition(StartX, StartY);
        u.segmentEnd = Midpoint(EntryPosition(0), EntryPosition(1));
        u.progress = 0.0f;
        u.state = 1;
        return true;
    case 1:
        // Subtracting the segment length keeps the leftover progress for the next segment, so no
        // time is lost between segments.
        u.progress += FramesPerSecond * p_Step;
        PlaceUnicorn(Interpolate(u.segmentStart, u.segmentEnd, u.progress, SetOffLength, SpeedUp));
        if (u.progress > SetOffLength) {
            KelDebug_Log("Licorne Fin Depart");
            u.progress -= SetOffLength;
            u.state = 2;
            return true;
        }
        return false;
    case 2: {
        const NodeEntry& entry = path.entries[static_cast<std::size_t>(u.to)];
        u.nodeX = entry.x;
        u.nodeY = entry.y;
        KelDebug_Log("Licorne Test Noeud Suivant - Case (%d;%d)", entry.x, entry.y);
        const std::int32_t b = entry.beacon;
        KelDebug_Log("Licorne IndexInNodeListTo : %d - balise : %d", u.to, b);
        // A pawn is hidden and the sound plays only when the entry's beacon index is valid and the
        // node is that beacon's cell.
        if (b >= 0 && b <= FinishBeacon && entry.x == race.beaconX[static_cast<std::size_t>(b)] &&
            entry.y == race.beaconY[static_cast<std::size_t>(b)]) {
            KelDebug_Log("Licorne Arrivée sur une balise - state 2");
            // The finish has no pawn to hide.
            if (b < BeaconCount && M.scene != nullptr) M.scene->SetPionPosition(b, FarAway);
            PlayEffect("sound809.apc");
        }
        // With more nodes ahead, the next segment starts. At the last node the unicorn brakes onto
        // it, and if that node is not the finish, the Tribete is asked to leap.
        if (u.to < path.count - 1) {
            const std::int32_t in = path.entries[static_cast<std::size_t>(u.from)].direction;
            const std::int32_t out = path.entries[static_cast<std::size_t>(u.to)].direction;
            KelDebug_Log(in == out ? "Licorne Ligne droite" : "Licorne Ca tourne");
            NextSegment(u);
            // The Tribete keeps its running animation 0 on its way.
            u.nextAnimation = 1;
        } else {
            u.segmentStart = Midpoint(EntryPosition(u.from), EntryPosition(u.to));
            u.segmentEnd = EntryPosition(u.to);
            u.nextAnimation = 3;
            u.state = 3;
            if (!IsFinish(entry)) race.leapRequested = 1;
        }
        return true;
    }
    case 3: {
        u.progress += FramesPerSecond * p_Step;
        PlaceUnicorn(Interpolate(u.segmentStart, u.segmentEnd, u.progress, BrakeLength, SlowDown));
        if (u.progress > BrakeLength) {
            KelDebug_Log("Licorne Arret complet");
            u.nextAnimation = 0;
            u.progress -= BrakeLength;
            // A win moves the Tribete to state 6, which has no case and so leaves it standing.
            if (IsFinish(path.entries[static_cast<std::size_t>(u.to)])) {
                KelDebug_Log("Gagné !");
                u.state = 7;
                race.tribete.state = 6;
            } else {
                KelDebug_Log("Perdu !");
                u.state = 8;
            }
        }
        return false;
    }
    case 4:
        u.progress += FramesPerSecond * p_Step;
        PlaceUnicorn(TurnStep(u));
        TurnUnicorn(u.heading);
        if (u.progress > TurnLength) {
            KelDebug_Log("Licorne Fin course en courbe");
            u.progress -= TurnLength;
            u.state = 2;
            return true;
        }
        return false;
    case 5:
        u.progress += FramesPerSecond * p_Step;
        PlaceUnicorn(Interpolate(u.segmentStart, u.segmentEnd, u.progress, StraightLength, Linear));
        if (u.progress > StraightLength) {
            KelDebug_Log("Licorne Fin course en ligne droite");
            u.progress -= StraightLength;
            u.state = 2;
            return true;
        }
        return false;
    case 7:
        race.won = 1;
        return false;
    default:
        return false;
    }
}

namespace {

// The Tribete's transition; true when it has to run again. p_AtPathEnd tells that it stopped at
// the last node, where the leap request is not looked at.
bool TribeteTransition(float p_Step, bool& p_AtPathEnd) {
    Race& race = M.race;
    RunnerState& t = race.tribete;
    const NodeList& path = race.path;
    switch (t.state) {
    case 0: {
        // The first segment runs from half an edge before node 0 to the midpoint of the first
        // edge. This matches the midpoint-to-midpoint segments that NextSegment builds next.
        if (!(race.raceClock > TribeteDelay)) return false;
        t.nodeX = path.entries[0].x;
        t.nodeY = path.entries[0].y;
        t.animation = t.nextAnimation = 0;
        t.from = 0;
        t.to = 1;
        const CVector3 p0 = EntryPosition(0);
        const CVector3 half = EntryPosition(1).Sub(p0) * 0.5f;
        t.segmentStart = p0.Sub(half);
        t.segmentEnd = p0.Add(half);
        t.progress = 0.0f;
        t.state = 1;
        return true;
    }
    // The first segment and every later straight both take 20 frames.
    case 1:
    case 5:
        t.progress += FramesPerSecond * p_Step;
        PlaceTribete(Interpolate(t.segmentStart, t.segmentEnd, t.progress, StraightLength, Linear));
        if (t.progress > StraightLength) {
            t.progress -= StraightLength;
            t.state = 2;
            return true;
        }
        return false;
    case 2: {
        const NodeEntry& entry = path.entries[static_cast<std::size_t>(t.to)];
        t.nodeX = entry.x;
        t.nodeY = entry.y;
        // At the last node the Tribete stays in state 2 without calling NextSegment.
        if (t.to >= path.count - 1) {
            p_AtPathEnd = true;
            return false;
        }
        NextSegment(t);
        return true;
    }
    case 3:
        t.progress += FramesPerSecond * p_Step;
        PlaceTribete(Interpolate(t.segmentStart, t.segmentEnd, t.progress, LeapLength, Linear));
        t.heading = InterpolateAngle(t.headingStart, t.headingEnd, t.progress, LeapLength);
        TurnTribete(t.heading);
        // The unicorn is hidden once the leap passes 8 frames. Progress keeps growing until state
        // 7 at 16.
        if (t.progress > LeapHidesUnicorn) PlaceUnicorn(FarAway);
        if (t.progress > LeapEnds) t.state = 7;
        return false;
    case 4:
        t.progress += FramesPerSecond * p_Step;
        PlaceTribete(TurnStep(t));
        TurnTribete(t.heading);
        if (t.progress > TurnLength) {
            t.progress -= TurnLength;
            t.state = 2;
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

bool CourseTribete(float p_Step) {
    bool atPathEnd = false;
    // The leap request is checked only after a transition that returns false, and never at the
    // path's end.
    if (TribeteTransition(p_Step, atPathEnd)) return true;
    if (atPathEnd) return false;
    Race& race = M.race;
    if (race.leapRequested == 0) return false;
    RunnerState& t = race.tribete;
    // A request is taken once. The leap runs from the Tribete's current position to the unicorn's,
    // using animation 1, whose end makes KelLicorne_Avance set caught.
    race.leapRequested = 0;
    t.animation = 1;
    t.animClock = 0.0f;
    t.nextAnimation = 0;
    t.state = 3;
    if (M.scene != nullptr) {
        t.segmentStart = M.scene->GetTribetePosition();
        t.segmentEnd = M.scene->GetLicornePosition();
    }
    t.headingStart = t.heading;
    t.headingEnd = race.unicorn.heading;
    t.progress = 0.0f;
    return false;
}

} // namespace licorne

using namespace licorne;

// Each character of a LinkTable cell opens one link: U, L and D their own directions, and any
// other character Right. linkCount then counts the open links.
void KelLicorne_MainInit() {
    KelLicorne_ReloadSprBank();
    CPuzzleLicorne_Initialize();
    M.screen = std::to_array(ScreenRows);
    for (Node& node : M.grid)
        node = Node{};
    for (std::int32_t row = 0; row < Rows; ++row)
        for (std::int32_t column = 0; column < Columns; ++column) {
            Node& node = M.grid[static_cast<std::size_t>(column * Rows + row)];
            for (const char* c = LinkTable[row][column]; *c != '\0'; ++c) {
                const std::size_t d = *c == 'U' ? Up : *c == 'L' ? Left : *c == 'D' ? Down : Right;
                node.links[d] = 1;
            }
            node.linkCount = 0;
            for (std::uint8_t link : node.links)
                node.linkCount += link != 0 ? 1 : 0;
        }
}

// Clears the race flags, puts the unicorn at the start facing π, puts the Tribete far away and
// sets a pawn on each beacon. It restarts the stopwatch so the next KelLicorne_Avance counts only
// time from now.
void KelLicorne_Reset() {
    Race& race = M.race;
    race.running = race.won = race.caught = race.leapRequested = 0;
    race.raceClock = 0.0f;
    const float pi = std::numbers::pi_v<float>;

    race.unicorn = RunnerState{};
    race.unicorn.nodeX = StartX;
    race.unicorn.nodeY = StartY;
    race.unicorn.heading = pi;
    PlaceUnicorn(NodePosition(StartX, StartY));
    TurnUnicorn(pi);

    race.tribete = RunnerState{};
    race.tribete.nodeX = race.tribete.nodeY = -1;
    race.tribete.heading = pi;
    PlaceTribete(FarAway);
    TurnTribete(pi);

    for (std::int32_t i = 0; i < BeaconCount; ++i)
        if (M.scene != nullptr)
            M.scene->SetPionPosition(i, NodePosition(race.beaconX[static_cast<std::size_t>(i)],
                                                     race.beaconY[static_cast<std::size_t>(i)]));

    race.stopwatchStart = CWin32Clock::Now();
    race.stopwatchOffset = 0.0;
    race.lastElapsed = static_cast<float>(CWin32Clock::Now() - race.stopwatchStart + race.stopwatchOffset);
}

void KelLicorne_CaseToScreen(std::int32_t p_Column, std::int32_t p_Row, std::int32_t& p_X,
                             std::int32_t& p_Y) {
    const ScreenRow& row = M.screen[static_cast<std::size_t>(p_Row)];
    // Interpolates x between columns 0 and 10 in integers, then scales 800 x 600 to the screen.
    // Row 0, column 5 gives 88 + 610*5/10 = 393, which at width 1024 becomes 503; y 130 at height
    // 768 becomes 166.
    const std::int32_t x = row.x0 + (row.x10 - row.x0) * p_Column / 10;
    p_X = static_cast<std::int32_t>(static_cast<float>(KelDisplay_GetScreenWidth()) * 0.00125f *
                                    static_cast<float>(x));
    p_Y = static_cast<std::int32_t>(static_cast<float>(KelDisplay_GetScreenHeight()) * 0.0016666667f *
                                    static_cast<float>(row.y));
}

bool KelLicorne_CaseUnderCursor(std::int32_t& p_Column, std::int32_t& p_Row) {
    const auto distance = [](std::int32_t p_C, std::int32_t p_R) {
        std::int32_t x, y;
        KelLicorne_CaseToScreen(p_C, p_R, x, y);
        const std::int32_t dx = KelMouse_X - x;
        const std::int32_t dy = KelMouse_Y - y;
        return dx * dx + dy * dy;
    };
    // The first board node within 20 px wins. The start node is accepted within 30 px, but only
    // when no board node matched.
    for (std::int32_t c = 0; c < Columns; ++c)
        for (std::int32_t r = 0; r < Rows; ++r)
            if (distance(c, r) <= 400) {
                p_Column = c;
                p_Row = r;
                return true;
            }
    if (distance(StartX, StartY) <= 900) {
        p_Column = StartX;
        p_Row = StartY;
        return true;
    }
    p_Column = p_Row = -1;
    return false;
}

bool KelLicorne_CursorOnReserve() {
    const std::int32_t width = KelDisplay_GetScreenWidth();
    const std::int32_t height = KelDisplay_GetScreenHeight();
    if (width <= 0 || height <= 0) return false;
    // The reserve is the strip below y 540 and between x 345 and 515, in 800 x 600 terms.
    const std::int32_t x = KelMouse_X * 800 / width;
    const std::int32_t y = KelMouse_Y * 600 / height;
    return y > 540 && x > 345 && x < 515;
}

bool KelLicorne_DragBalise(std::int32_t p_Beacon, std::int32_t& p_Column, std::int32_t& p_Row) {
    p_Column = p_Row = -1;
    if (M.scene == nullptr) return false;
    const LicorneScene& scene = *M.scene;
    // The cursor's screen fraction is mapped onto the plane spanned by nodes (0,0), (10,0) and
    // (0,6). A node counts within 35% of the distance between (0,0) and (0,1), and the last match
    // in the scan wins.
    const float u = static_cast<float>(KelMouse_X) / static_cast<float>(KelDisplay_GetScreenWidth());
    const float v = static_cast<float>(KelMouse_Y) / static_cast<float>(KelDisplay_GetScreenHeight());
    const CVector3 origin = scene.GetNodePosition(0, 0);
    const CVector3 across = scene.GetNodePosition(10, 0).Sub(origin);
    const CVector3 down = scene.GetNodePosition(0, 6).Sub(origin);
    const CVector3 m = origin.Add(across * u).Add(down * v);

    const float radius = 0.35f * std::sqrt(origin.Sub(scene.GetNodePosition(0, 1)).LengthSquared());
    std::int32_t column = -1, row = -1;
    for (std::int32_t c = 0; c < Columns; ++c)
        for (std::int32_t r = 0; r < Rows; ++r)
            if (scene.GetNodePosition(c, r).Sub(m).LengthSquared() < radius * radius) {
                column = c;
                row = r;
            }
    const Race& race = M.race;
    // A cell is refused if it is the start, the finish, or held by another laid beacon. The pawn
    // follows the cursor either way and is drawn larger while the cell is offered.
    bool offered = column >= 0;
    if (offered && ((column == StartX && row == StartY) || (column == FinishX && row == FinishY)))
        offered = false;
    for (std::int32_t i = 0; offered && i < race.laid; ++i)
        if (i != p_Beacon && race.beaconX[static_cast<std::size_t>(i)] == column &&
            race.beaconY[static_cast<std::size_t>(i)] == row)
            offered = false;
    M.scene->SetPionPosition(p_Beacon, m);
    M.scene->SetPionScale(p_Beacon, offered ? 3.5f : 2.0f);
    if (!offered) return false;
    p_Column = column;
    p_Row = row;
    return true;
}

// A greedy walk from the start toward the current beacon, one ChooseNeighbour step at a time. It
// stops at a dead end, a full list, the finish, or when the first repeated (cell, beacon) entry
// comes back once more. The last entry's direction stays 0.
void KelLicorne_BuildNodeList(NodeList& p_List, std::int32_t p_Laid) {
    Race& race = M.race;
    p_List.count = 1;
    p_List.entries[0] = NodeEntry{StartX, StartY, 0, 0};
    std::int32_t beacon = 0;
    KelDebug_Log("NodeList[0] en (%d;%d)", StartX, StartY);
    bool loopSeen = false;
    NodeEntry loopEntry;
    std::int32_t loops = 0;
    for (;;) {
        NodeEntry& last = p_List.entries[static_cast<std::size_t>(p_List.count - 1)];
        const NodeEntry* before =
            p_List.count > 1 ? &p_List.entries[static_cast<std::size_t>(p_List.count - 2)] : nullptr;
        std::int32_t x, y, direction;
        if (!ChooseNeighbour(beacon, last.x, last.y, before ? before->x : -1, before ? before->y : -1,
                             before ? before->direction : -1, x, y, direction)) {
            KelDebug_Log("Cul de Sac...");
            return;
        }
        // A path as long as the list ends where it stands, as in a dead end.
        if (p_List.count >= NodeListCapacity) {
            KelDebug_Log("NodeList pleine (%d entrées) : Cul de Sac...", NodeListCapacity);
            return;
        }
        last.direction = direction;
        // Reaching the followed beacon switches to the next one, and after the last laid beacon to
        // the finish. With two laid, the sequence is 0, then 1, then FinishBeacon. The new entry
        // carries the updated beacon.
        if (beacon < FinishBeacon && last.x == race.beaconX[static_cast<std::size_t>(beacon)] &&
            last.y == race.beaconY[static_cast<std::size_t>(beacon)])
            beacon = beacon < p_Laid - 1 ? beacon + 1 : FinishBeacon;
        NodeEntry& added = p_List.entries[static_cast<std::size_t>(p_List.count)];
        added = NodeEntry{x, y, 0, beacon};
        ++p_List.count;
        KelDebug_Log("NodeList[%d] en (%d;%d) direction:%d en suivant la balise #%d", p_List.count - 1, x, y,
                     direction, beacon);
        if (!loopSeen) {
            if (NodeRepeated(p_List, added)) {
                KelDebug_Log("-- Boucle Detectée");
                loopSeen = true;
                loopEntry = added;
                loops = 1;
            }
        } else if (added.x == loopEntry.x && added.y == loopEntry.y && added.beacon == loopEntry.beacon) {
            ++loops;
            KelDebug_Log("-- Nombre de boucles : %d", loops);
            if (loops >= 2) return;
        }
        if (IsFinish(added)) {
            KelDebug_Log("-- Victoire !!!");
            return;
        }
    }
}

void KelLicorne_Avance() {
    Race& race = M.race;
    // Clock time since the stopwatch start, plus the offset, feeds an accumulator. Each whole Step
    // advances both animations and, while running, the race clock and both state machines, each
    // repeated while it returns true.
    const float elapsed = static_cast<float>(CWin32Clock::Now() - race.stopwatchStart + race.stopwatchOffset);
    race.accumulator += elapsed - race.lastElapsed;
    race.lastElapsed = elapsed;
    while (race.accumulator >= Step) {
        race.accumulator -= Step;
        RunnerState& u = race.unicorn;
        StepAnimation(u, &UnicornFrames, Step, true, -1);
        if (M.scene != nullptr) M.scene->SetLicorneFrame(u.animation, static_cast<std::int32_t>(u.animClock));
        RunnerState& t = race.tribete;
        // The Tribete's animation 1, the leap, ending marks the unicorn as caught.
        if (StepAnimation(t, &TribeteFrames, Step, false, 1)) race.caught = 1;
        if (M.scene != nullptr) M.scene->SetTribeteFrame(t.animation, static_cast<std::int32_t>(t.animClock));
        if (race.running != 0) {
            race.raceClock += FramesPerSecond * Step;
            while (Course(Step)) {
            }
            KelDebug_Log("-----------------------------------");
            while (CourseTribete(Step)) {
            }
        }
    }
}

void KelLicorne_ResetState() {
    licorne::M = licorne::Module{};
}
