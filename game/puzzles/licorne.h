// The unicorn race: the board of 11 x 7 nodes and its one-way links, the beacons the player lays,
// the unicorn's path built at the start click, and the fixed-step run of the unicorn and of the
// Tribete that chases it. The logic draws nothing: it moves the objects of the 3D display through
// LicorneScene.
#pragma once

#include "framework/math3d.h"

#include <array>
#include <cstdint>

// What the race logic reads and moves of the 3D display.
class LicorneScene {
public:
    virtual ~LicorneScene() = default;
    // The 3D point of node (column, row); row 7 of columns 0..3 are the pawns' rest places; -1
    // for either gives the far-away point.
    virtual CVector3 GetNodePosition(std::int32_t p_Column, std::int32_t p_Row) const = 0;
    virtual void SetPionPosition(std::int32_t p_Beacon, const CVector3& p_Position) = 0;
    virtual void SetPionScale(std::int32_t p_Beacon, float p_Scale) = 0;
    virtual void SetLicornePosition(const CVector3& p_Position) = 0;
    virtual CVector3 GetLicornePosition() const = 0;
    virtual void SetLicorneHeading(float p_Radians) = 0;
    virtual void SetLicorneFrame(std::int32_t p_Animation, std::int32_t p_Frame) = 0;
    virtual std::int32_t GetLicorneFrameCount(std::int32_t p_Animation) const = 0;
    virtual void SetTribetePosition(const CVector3& p_Position) = 0;
    virtual CVector3 GetTribetePosition() const = 0;
    virtual void SetTribeteHeading(float p_Radians) = 0;
    virtual void SetTribeteFrame(std::int32_t p_Animation, std::int32_t p_Frame) = 0;
    virtual std::int32_t GetTribeteFrameCount(std::int32_t p_Animation) const = 0;
};

namespace licorne {

constexpr std::int32_t Columns = 11;
constexpr std::int32_t Rows = 7;
constexpr std::int32_t StartX = 10, StartY = 6;
constexpr std::int32_t FinishX = 0, FinishY = 0;
constexpr std::int32_t BeaconCount = 4;
// Beacon entry 4 is the finish, so that the beacon followed can be the finish.
constexpr std::int32_t FinishBeacon = 4;
constexpr std::int32_t NodeListCapacity = 100;
// One step of the race, in seconds (1/30 s in single precision).
constexpr float Step = 0.033333335f;
// Where an object is out of sight.
constexpr CVector3 FarAway{100000.0f, 0.0f, 100000.0f};

enum Direction : std::int32_t { Up = 0, Left = 1, Down = 2, Right = 3 };

// The board's open moves per node by row, column by column: U up, L left, D down, R right. Only
// the link from (9;6) up to (9;5) has no way back.
inline constexpr const char* LinkTable[Rows][Columns] = {
    {"R", "LR", "LD", "R", "LD", "DR", "LR", "LR", "LR", "LR", "LD"},
    {"R", "LR", "ULD", "D", "UD", "UD", "DR", "LR", "LR", "LR", "ULD"},
    {"DR", "LR", "ULR", "UL", "UD", "UD", "UD", "DR", "LR", "LR", "ULD"},
    {"UD", "D", "DR", "LR", "UL", "U", "UD", "UR", "LR", "LR", "ULD"},
    {"UDR", "ULDR", "ULD", "DR", "LDR", "LR", "ULD", "DR", "LR", "LR", "ULD"},
    {"UD", "UD", "UD", "U", "UD", "D", "U", "UD", "R", "L", "UD"},
    {"U", "U", "UR", "LR", "UL", "UR", "LR", "ULR", "LR", "UL", "U"},
};

struct Node {
    std::int32_t linkCount = 0;
    std::array<std::uint8_t, 4> links{}; // by direction: the move out of this node is open
};

struct NodeEntry {
    std::int32_t x = 0, y = 0;
    std::int32_t direction = 0; // taken from this node to the next entry
    std::int32_t beacon = 0;    // followed when the entry was added: 0..3, or 4 for the finish
};

struct NodeList {
    std::array<NodeEntry, NodeListCapacity> entries{};
    std::int32_t count = 0;
};

struct RunnerState {
    std::int32_t nodeX = 0, nodeY = 0;
    std::int32_t state = 0;
    float animClock = 0.0f; // in animation frames
    std::int32_t animation = 0, nextAnimation = 0;
    std::int32_t from = 0, to = 0; // NodeList indices of the current segment
    CVector3 segmentStart, segmentEnd;
    CVector3 turnCentre;
    float radiusX = 0.0f, radiusZ = 0.0f;
    std::uint8_t cosineOnX = 0;
    float progress = 0.0f; // in animation frames
    float heading = 0.0f;  // radians about the vertical axis
    float headingStart = 0.0f, headingEnd = 0.0f;
};

// The race's file-scope state, shared by the logic and the overlay.
struct Race {
    std::array<std::int32_t, 5> beaconX{}, beaconY{};
    std::int32_t laid = 0;
    std::int32_t moving = -1; // the beacon being moved, -1 for none
    std::uint8_t movingIsNew = 0;
    NodeList path;
    RunnerState unicorn, tribete;
    std::uint8_t running = 0, won = 0, caught = 0, leapRequested = 0;
    float raceClock = 0.0f; // animation frames since the race started
    double stopwatchStart = 0.0, stopwatchOffset = 0.0;
    float lastElapsed = 0.0f;
    float accumulator = 0.0f;                      // seconds not yet stepped
    float columnSpacing = 0.0f, rowSpacing = 0.0f; // W and H, measured when the race opens
};

Race& State();
// The display the logic moves; null while the race is closed (nothing is moved then).
void SetScene(LicorneScene* p_Scene);
LicorneScene* Scene();
const Node& GridNode(std::int32_t p_Column, std::int32_t p_Row);
// -1 for anything but 0..3.
std::int32_t OppositeDirection(std::int32_t p_Direction);
float DirectionAngle(std::int32_t p_Direction);
// a + (b - a) * s, s = t/d (ease 0), t^2/d^2 (ease 1, speeding up), 1 - (d - t)^2/d^2 (ease 2,
// slowing down); not clamped.
CVector3 Interpolate(const CVector3& p_A, const CVector3& p_B, float p_T, float p_D, std::int32_t p_Ease);
// From a0 towards a1 the short way round, f = t/d clamped to 0..1, result in 0..2pi.
float InterpolateAngle(float p_A0, float p_A1, float p_T, float p_D);
void SetupTurn(RunnerState& p_Runner, const CVector3& p_Before, const CVector3& p_At, const CVector3& p_Next,
               std::int32_t p_In, std::int32_t p_Out);
// Places the runner on its turn at its progress and returns its position; the heading follows.
CVector3 TurnStep(RunnerState& p_Runner);
// The next node of the path from (x, y) towards beacon p_Beacon; the node came from and the last
// direction are -1 for the first step. False with -1 outputs when no link is left.
bool ChooseNeighbour(std::int32_t p_Beacon, std::int32_t p_X, std::int32_t p_Y, std::int32_t p_AncX,
                     std::int32_t p_AncY, std::int32_t p_AncDir, std::int32_t& p_OutX, std::int32_t& p_OutY,
                     std::int32_t& p_OutDirection);
// One unicorn or Tribete transition; true when it has to run again within the step.
bool Course(float p_Step);
bool CourseTribete(float p_Step);

} // namespace licorne

// Fills the board at game start-up (and reloads the bank, sets up the display's module).
void KelLicorne_MainInit();
void KelLicorne_Reset();
void KelLicorne_CaseToScreen(std::int32_t p_Column, std::int32_t p_Row, std::int32_t& p_X, std::int32_t& p_Y);
bool KelLicorne_CaseUnderCursor(std::int32_t& p_Column, std::int32_t& p_Row);
bool KelLicorne_CursorOnReserve();
bool KelLicorne_DragBalise(std::int32_t p_Beacon, std::int32_t& p_Column, std::int32_t& p_Row);
// The path from the start node through the first p_Laid beacons to the finish; it ends early in
// a dead end, on a loop's second pass or when the list is full.
void KelLicorne_BuildNodeList(licorne::NodeList& p_List, std::int32_t p_Laid);
// Runs the race for the time since the previous call, in steps of 1/30 s.
void KelLicorne_Avance();

// The overlay (mode 11).
void KelLicorne_MainClose();
void KelLicorne_ReloadSprBank();
void KelLicorne_Start();
bool KelLicorne_Continue();
void KelLicorne_Close();
