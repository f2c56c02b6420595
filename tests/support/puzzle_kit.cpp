/*
 * Runs the whole game inside the test's process, one frame pass at a time. The constructor resets
 * every module and writes a demo tree plus a config file; Start launches the session with a fixed
 * step and seed and passes frames until the warp view is reached; the input helpers play one
 * scripted line and then pass a frame. Readers of flags, variables, the log, the presented frame,
 * the inventory and subjects query the game's globals directly. Only one kit may live at a time,
 * because the modules are process-wide. Game errors reach the test as KitQuit carrying the tail of
 * the log.
 */
#include "tests/support/puzzle_kit.h"

#include "framework/app.h"
#include "framework/clock.h"
#include "framework/task.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/sujet.h"
#include "game/kernel/variables.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/camera.h"
#include "platform/file.h"
#include "platform/file_testing.h"
#include "platform/present.h"
#include "platform/session.h"
#include "tests/support/data_tree.h"
#include "tests/support/demo_tree_cache.h"
#include "tests/support/game_reset.h"
#include "tests/support/output_file.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <variant>

// The program's shut-down callback (the process entry registers it in the game itself).
void OnTerminate(CApplication* p_Application);

namespace testing_support {
namespace {

// The most passes Start allows for the intro to hand over to the warp view.
constexpr int StartPasses = 50;

// The game's modules are the process's own: a second kit alive at once would reset them under
// the first.
bool KitAlive = false;

// The game's quit path: the exception carries the end of the log, which says why.
[[noreturn]] void ThrowQuit() {
    // A missing log reads as empty, so the message is still thrown with no lines after its header.
    std::istringstream in(ReadOutputFile(std::string("Datas/") + KelDebug_GetLogPath()).value_or(""));
    std::deque<std::string> last;
    for (std::string line; std::getline(in, line);) {
        last.push_back(line);
        // Keeps only the last 20 lines: the oldest is dropped once a 21st comes in.
        if (last.size() > 20) last.pop_front();
    }
    std::string message = "the game ended on an error; the end of its log:\n";
    for (const std::string& line : last)
        message += line + "\n";
    throw KitQuit(message);
}

std::int32_t ObjetId(const std::string& p_Objet) {
    return DefName_GetIdNameCool(DefName_SectionObjets, p_Objet.c_str());
}

} // namespace

PuzzleKit::PuzzleKit(const KitOptions& p_Options) : m_Options(p_Options) {
    // Checked before ResetGame so that the live kit's modules are left as they are.
    if (KitAlive) throw std::logic_error("a second puzzle kit while one is alive");
    ResetGame();
    m_Tree = std::make_unique<DataTree>();
    WriteDemoTreeOnce(m_Tree->Root(), m_Options.tree);
    m_Tree->Write("Kelmora3.cfg", tools::ConfigFileWriter()
                                      .Set("Resolution", std::to_string(m_Options.width) + " " +
                                                             std::to_string(m_Options.height))
                                      .Set("PixelFormat", m_Options.pixelFormat)
                                      .Set("FullScreen", m_Options.fullScreen ? "true" : "false")
                                      .Set("Langue", m_Options.tree.language)
                                      .Set("SousTitre", m_Options.tree.language)
                                      .Set("LogFile", "true")
                                      .Text());
    // Set only once the tree and the config are written, so a constructor that throws leaves no
    // kit marked alive.
    KitAlive = true;
}

PuzzleKit::~PuzzleKit() {
    // The quit function is cleared before the shut-down: ThrowQuit throwing out of this
    // destructor, which is noexcept by default, would end the process with std::terminate.
    if (m_Started) {
        KelError_SetQuitFunction(nullptr);
        OnTerminate(nullptr);
        ResetGame();
    }
    // The tree goes after the game's shut-down and reset.
    m_Tree.reset();
    KitAlive = false;
}

const std::string& PuzzleKit::Root() const {
    return m_Tree->Root();
}

void PuzzleKit::Write(const std::string& p_Path, const std::string& p_Bytes) {
    m_Tree->WriteAt(p_Path, p_Bytes);
}

std::string PuzzleKit::Read(const std::string& p_Path) const {
    return m_Tree->Read(p_Path);
}

void PuzzleKit::WriteWorld(const tools::PuzzleWorld& p_World, bool p_Panoramas) {
    tools::WritePuzzleWorld(Root() + "/Datas", "hoggar", p_World, p_Panoramas);
}

void PuzzleKit::WriteChapter(std::int32_t p_Chapter, const std::string& p_Text) {
    m_Tree->Write("scenar/" + tools::ChapterFileName(p_Chapter), p_Text);
}

void PuzzleKit::WriteDefNames(const std::string& p_Text) {
    m_Tree->Write("scenar/defnames.con", p_Text);
}

void PuzzleKit::Start() {
    ASSERT_FALSE(m_Started) << "the kit starts the game once";
    // Overwrite 0 keeps drivers already given by the environment, while the registry and lock
    // folder are always pointed into this kit's own tree.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KELMORA_REGISTRY", (Root() + "/registry.ini").c_str(), 1);
    setenv("KELMORA_LOCK_DIR", Root().c_str(), 1);
    // The demo's CDs as the drives, as a scripted run has them.
    platform::SetDiscFolders({Root() + "/discs/cd1", Root() + "/discs/cd2", Root() + "/discs/cd3"}, false);
    // The session's own options: the fixed clock and the seed of a scripted run.
    std::string step = std::to_string(m_Options.stepMs), seed = std::to_string(m_Options.seed);
    std::string program = "kelmora3", fixedStep = "--fixed-step", seedOption = "--seed";
    // The strings live in locals because argv holds pointers into them; argc is 5, which leaves
    // out the closing null.
    char* argv[] = {program.data(), fixedStep.data(), step.data(), seedOption.data(), seed.data(), nullptr};
    int argc = 5;
    std::string error;
    ASSERT_TRUE(platform::StartSession(argc, argv, error)) << error;
    // m_Started is set before KelMain_OnInit, so a start-up that quits through ThrowQuit still
    // gets shut down by the destructor; a failed StartSession returns above and leaves it false.
    KelError_SetQuitFunction(&ThrowQuit);
    m_Started = true;
    KelMain_OnInit(nullptr);
    // Read before any pass, since the intro may leave a different world in this variable.
    const std::int32_t world = Interp_CurrentWorld; // the one the first chapter chose
    // As the scheduler's own loop does once the start-up is over.
    CTask::Origin = CWin32Clock::Now();
    Passes(3);
    // The start page leaves for the world the kit's first chapter entered, as a slot does once
    // its game is set up; an intro that found no movie left world 0, which a slot's chapter or
    // save would set again.
    Interp_CurrentWorld = world;
    Menu_ReturnToGame();
    // On failure the message gives the mode the game reached and its whole log.
    ASSERT_TRUE(PassUntil([] { return KelMain_GetLoop() == KelMain_loop_WARP; }, StartPasses))
        << "the game is in mode " << Mode() << " after the intro; its log:\n"
        << Log();
    Passes(2);
}

void PuzzleKit::Passes(int p_Count) {
    for (int i = 0; i < p_Count; ++i) {
        // One pass runs the due tasks, then ends the frame.
        CTask::RunDue();
        platform::EndFramePass(0.0);
    }
}

// p_Done is checked before each pass and once more after the last one, so up to p_Limit passes
// run; a limit of 0 only checks once.
bool PuzzleKit::PassUntil(const std::function<bool()>& p_Done, int p_Limit) {
    for (int i = 0; i < p_Limit; ++i) {
        if (p_Done()) return true;
        Passes(1);
    }
    return p_Done();
}

void PuzzleKit::Input(const std::string& p_Line) {
    // The line is given time 0, so "click left" is parsed as "0 click left\n".
    auto parsed = platform::ParseInputScript("0 " + p_Line + "\n");
    if (const auto* bad = std::get_if<platform::ScriptError>(&parsed)) {
        ADD_FAILURE() << "input \"" << p_Line << "\": " << bad->message;
        return;
    }
    // Each event of the line is played at once, and any event that finds no window fails the test.
    for (const platform::ScriptEvent& event : std::get<std::vector<platform::ScriptEvent>>(parsed))
        EXPECT_TRUE(platform::PlayInputEvent(event)) << "input \"" << p_Line << "\": no window is open";
}

void PuzzleKit::Click() {
    Input("click left");
    Passes(1);
}

void PuzzleKit::RightClick() {
    Input("click right");
    Passes(1);
}

// A pass between down and up lets the game see the key held for one frame.
void PuzzleKit::Escape() {
    Input("key-down Escape");
    Passes(1);
    Input("key-up Escape");
    Passes(1);
}

void PuzzleKit::MoveBy(int p_Dx, int p_Dy) {
    Input("move-by " + std::to_string(p_Dx) + " " + std::to_string(p_Dy));
    Passes(1);
}

void PuzzleKit::MoveCursorTo(int p_X, int p_Y) {
    // The move is relative to the game's cursor: from (100,50) to (40,60) sends "move-by -60 10".
    MoveBy(p_X - KelMouse_X, p_Y - KelMouse_Y);
}

void PuzzleKit::Aim(const tools::PuzzleSpot& p_Spot) {
    // The camera's angles run the other way round from the world file's, its heading a quarter
    // turn apart: the spot pi/2 (ahead, +z) is the camera's rest heading 0.
    const double heading = (1.5707963267948966 - p_Spot.heading) * 180.0 / 3.141592653589793;
    // Worked example: a spot heading of pi/2 gives 0 degrees, 0 gives 90 and pi gives -90; the
    // pitch only changes sign.
    const double pitch = -p_Spot.pitch * 180.0 / 3.141592653589793;
    // Angles are rounded to whole degrees before they are written into the command.
    RunOneCommand(("(ANGLEWARPXNOW=" + std::to_string(std::lround(heading)) + ")").c_str(), 1);
    RunOneCommand(("(ANGLEWARPYNOW=" + std::to_string(std::lround(pitch)) + ")").c_str(), 1);
    Passes(1);
}

bool PuzzleKit::TakeObject(const std::string& p_Objet) {
    const std::int32_t id = ObjetId(p_Objet);
    // An id of 0 or less, or an object not carried, gives false before any input is played.
    if (id <= 0 || !KelInventaire_HasObjet(id)) return false;
    if (KelMain_GetLoop() != KelMain_loop_INVENTAIRE) {
        // A right click opens the inventory, which gets up to 10 passes to show.
        RightClick();
        if (!PassUntil([] { return KelMain_GetLoop() == KelMain_loop_INVENTAIRE; }, 10)) return false;
    }
    // Wait for the bar to be fully in.
    PassUntil([] { return KelInterfaceJeu_GetFade() >= 1.0f; }, 30);
    const auto list = KelInventaire_CopyList();
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const KelInventaire_Entry& p_Entry) { return p_Entry.id == id; });
    if (at == list.end()) return false;
    const int index = static_cast<int>(at - list.begin());
    // Worked example of the margin: at a width of 1024 the strip starts at x 34, at any other
    // width at 0.
    const int width = KelDisplay_GetScreenWidth(), height = KelDisplay_GetScreenHeight();
    // The strip's left margin for the window widths the inventory lays out.
    const int margin = width == 1024 ? 34 : 0;
    // Scroll with the cursor on the edge until the cell shows.
    for (int tries = 0; tries < 200; ++tries) {
        const int first = KelInventaire_GetFirst(), slots = KelInventaire_GetVisibleSlots();
        if (index >= first && index < first + slots) break;
        MoveCursorTo(index < first ? 0 : width - 1, height - KelInventaire_SlotHeight / 2);
    }
    const int slot = index - KelInventaire_GetFirst();
    // Aims at the cell's centre: margin 34, slot 2 and slot width W give x = 34 + 2W + W/2.
    MoveCursorTo(margin + slot * KelInventaire_SlotWidth + KelInventaire_SlotWidth / 2,
                 height - KelInventaire_SlotHeight / 2);
    Click();
    Passes(1);
    // Whether it worked is read from the game's own in-hand variable.
    return Variable("OBJETENMAIN") == id;
}

void PuzzleKit::QuickSave(std::int32_t p_Slot) {
    RunOneCommand(("(SAVE=" + std::to_string(p_Slot) + ")").c_str(), 1);
    Passes(1);
}

void PuzzleKit::QuickLoad(std::int32_t p_Slot) {
    RunOneCommand(("(LOAD=" + std::to_string(p_Slot) + ")").c_str(), 1);
    Passes(1);
}

std::int32_t PuzzleKit::Flag(std::int32_t p_Flag) const {
    // A flag outside 0..Interp_FlagCount-1 reads as 0 rather than reading outside the table.
    return p_Flag >= 0 && p_Flag < Interp_FlagCount ? Interp_Flags[p_Flag] : 0;
}

std::int32_t PuzzleKit::Variable(const std::string& p_Name) const {
    return Interp_Var(p_Name.c_str());
}

std::int32_t PuzzleKit::Mode() const {
    return KelMain_GetLoop();
}

std::string PuzzleKit::Log() const {
    return m_Tree->Read(std::string("Datas/") + KelDebug_GetLogPath());
}

bool PuzzleKit::LogHas(const std::string& p_Fragment) const {
    return Log().find(p_Fragment) != std::string::npos;
}

int PuzzleKit::LogCount(const std::string& p_Fragment) const {
    const std::string log = Log();
    int count = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" is found
    // twice in "aaa".
    for (std::size_t at = log.find(p_Fragment); at != std::string::npos; at = log.find(p_Fragment, at + 1))
        ++count;
    return count;
}

Capture PuzzleKit::Frame() const {
    platform::CapturedFrame frame = platform::LastPresentedFrame();
    Capture capture;
    capture.width = frame.width;
    capture.height = frame.height;
    capture.pixels = std::move(frame.pixels);
    return capture;
}

int PuzzleKit::FrameShownAt(std::uint32_t p_Colour, int p_Frames, int p_Dx, int p_Dy) const {
    const Capture frame = Frame();
    // The sample point is the frame's centre moved by the offsets; a point outside the frame gives
    // -1.
    const int x = frame.width / 2 + p_Dx, y = frame.height / 2 + p_Dy;
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return -1;
    const std::uint32_t pixel = frame.At(x, y);
    // Tries each frame index in turn and returns the first one whose expected colour lies within 3
    // of the pixel in each of its three low bytes.
    for (int k = 0; k < p_Frames; ++k) {
        const std::uint32_t want = tools::PuzzleFrameColour(p_Colour, k, p_Frames);
        // Within the rounding of the view's projection.
        bool near = true;
        for (int shift : {0, 8, 16})
            near = near && std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                    static_cast<int>((want >> shift) & 0xFF)) <= 3;
        if (near) return k;
    }
    return -1;
}

std::uint64_t PuzzleKit::FramesShown() const {
    // The serial of the last presented frame, which tests compare before and after passes.
    return platform::LastPresentedFrame().serial;
}

std::string PuzzleKit::ObjetEnMain() const {
    const std::int32_t id = Variable("OBJETENMAIN");
    // An empty name when nothing is in hand.
    if (id <= 0) return {};
    char name[DefName_NameBufferSize] = {};
    return DefName_GetNameFromId(name, DefName_SectionObjets, id);
}

bool PuzzleKit::Carries(const std::string& p_Objet) const {
    const std::int32_t id = ObjetId(p_Objet);
    return id > 0 && KelInventaire_HasObjet(id);
}

std::int32_t PuzzleKit::ObjetState(const std::string& p_Objet) const {
    return KelAnim_GetState(ObjetId(p_Objet), KelAnim_Objet);
}

std::vector<PuzzleKit::Subject> PuzzleKit::Subjects(const std::string& p_Perso) const {
    std::vector<Subject> subjects;
    const KelSujet_Record* record =
        KelSujet_GetRecord(DefName_GetIdNameCool(DefName_SectionPersonnages, p_Perso.c_str()));
    // A character with no record gives an empty list.
    for (std::int32_t i = 0; record != nullptr && i < record->count; ++i) {
        char name[DefName_NameBufferSize] = {};
        DefName_GetNameFromId(name, DefName_SectionSujets, record->slots[i].id);
        subjects.push_back({name, record->slots[i].enabled != 0});
    }
    return subjects;
}

} // namespace testing_support
