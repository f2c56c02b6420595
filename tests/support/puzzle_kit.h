// The puzzle test kit: the real game modules run in the test's own process on a tree written by
// the project's writers, on the fixed clock with a seeded random generator, acted on only through
// the platform's input feed.
//
// How to use it (link the test with `kelmora_test(name LIBS game kelmora_puzzle_kit)`):
//
//   testing_support::PuzzleKit kit;                  // the demo tree in a fresh working folder
//   kit.WriteWorld(myWorld);                         // tools::PuzzleWorld: wam, SPW, panoramas
//   kit.WriteChapter(0, tools::ChapterWriter().Init()  // where the game starts
//                           .Set("(MONDE=1)").Set("(CHANGEWAM=Mine.wam)").Set("(VUE=3)")
//                           .FinInit().Text());
//   kit.Start();                                     // start-up, Escape out of the intro, mode 3
//   kit.Aim({0.0f, -0.25f});                         // look at a spot given as the writer takes it
//   kit.Click();                                     // a left click, seen on the next pass
//   kit.Passes(10);                                  // ten passes of the main loop
//   EXPECT_EQ(kit.Flag(501), 1);
//   EXPECT_TRUE(kit.LogHas("sfx\\sound111.apc"));
//   const testing_support::Capture frame = kit.Frame();
//
// Names in the world's animations and zones must be in the name tables: the demo's defnames.con
// holds those of the chest world; WriteDefNames replaces it. Every action is an input event
// (keys, mouse motion, buttons) played through the window's event feed, as a scripted run of the
// program plays them; Aim, QuickSave and QuickLoad alone take scenario shortcuts. A fatal error
// of the game throws KitQuit. Each kit starts from the game as at program start
// (testing_support::ResetGame, on construction and after its shut-down), so any number of kits
// run one after another in one process; two kits never live at once.
#pragma once

#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"
#include "tools/demo/puzzle_world.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class DataTree;

// What the game's quit path becomes in the kit: the game ended on an error.
struct KitQuit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct KitOptions {
    tools::DemoTreeOptions tree; // the demo tree written under everything
    int width = 640, height = 480;
    std::uint32_t stepMs = 40; // the fixed clock's step: one game tick (1/15 s) about every 2 passes
    std::uint32_t seed = 1;
    // The display: a window takes the desktop's depth; full screen takes the configured one.
    std::string pixelFormat = "32bits";
    bool fullScreen = false;
};

class PuzzleKit {
public:
    explicit PuzzleKit(const KitOptions& p_Options = {});
    ~PuzzleKit();
    PuzzleKit(const PuzzleKit&) = delete;
    PuzzleKit& operator=(const PuzzleKit&) = delete;

    // The tree, before Start. Paths are from the folder ("Datas/scenar/...").
    const std::string& Root() const;
    void Write(const std::string& p_Path, const std::string& p_Bytes);
    std::string Read(const std::string& p_Path) const; // empty when the file does not exist
    // A puzzle world into the first world's directories (where MONDE=1 looks for it).
    void WriteWorld(const tools::PuzzleWorld& p_World, bool p_Panoramas = false);
    // Chapter N (its file name as the game looks for it).
    void WriteChapter(std::int32_t p_Chapter, const std::string& p_Text);
    void WriteDefNames(const std::string& p_Text);

    // The program's start-up in this process; Escape then leaves the intro for the warp view.
    // Fails the test (fatally) when the game is not in mode 3 after 50 passes.
    void Start();
    // Passes of the main loop: the due tasks (the input pump, the frame task) and the clock's step.
    void Passes(int p_Count = 1);
    // Passes until p_Done answers true, at most p_Limit; whether it did.
    bool PassUntil(const std::function<bool()>& p_Done, int p_Limit);

    // Input. One script line without its time ("click left", "move-by 20 0", "key-down Escape",
    // "wheel -1"; platform/input_script.h), played now; a bad line fails the test.
    void Input(const std::string& p_Line);
    // A left or right click and one pass, so the game has seen the press.
    void Click();
    void RightClick();
    // Escape pressed and released, with a pass after each.
    void Escape();
    // The mouse moved by a delta (in the warp view this turns it), then one pass.
    void MoveBy(int p_Dx, int p_Dy);
    // The game's cursor to a window position, by mouse deltas from where the game has it (in
    // the warp view this turns the view too), then one pass.
    void MoveCursorTo(int p_X, int p_Y);
    // Looks at a spot as tools::PuzzleWorld places zones and animations, then one pass.
    void Aim(const tools::PuzzleSpot& p_Spot);
    // Opens the inventory with a right click, waits for its bar, scrolls until the object's
    // cell shows and clicks it: the object goes into the hand. False when the object is not
    // carried or the bar did not open.
    bool TakeObject(const std::string& p_Objet);
    // A quick save or load of the slot (Datas/save/quick0_<slot>.sav), by the scenario's SAVE
    // and LOAD commands, then one pass; the menus' save and load pages write the same file.
    void QuickSave(std::int32_t p_Slot);
    void QuickLoad(std::int32_t p_Slot);

    // Reading.
    std::int32_t Flag(std::int32_t p_Flag) const;
    std::int32_t Variable(const std::string& p_Name) const;
    std::int32_t Mode() const;
    std::string Log() const;
    bool LogHas(const std::string& p_Fragment) const;
    int LogCount(const std::string& p_Fragment) const;
    // The last frame the game presented; and how many it presented.
    Capture Frame() const;
    std::uint64_t FramesShown() const;
    // Which frame of an animation that tools::PuzzleWorld paints in p_Colour over p_Frames frames
    // the last frame shows at an offset from the screen's centre (where the cursor sits); -1 when
    // the pixel there is none of them.
    int FrameShownAt(std::uint32_t p_Colour, int p_Frames, int p_Dx, int p_Dy) const;
    // The object in the hand (its name in #OBJETS#), empty when the hand is empty.
    std::string ObjetEnMain() const;
    bool Carries(const std::string& p_Objet) const;
    // What the scenario last did to an object: 1 shown, 0 hidden, 2 neither yet.
    std::int32_t ObjetState(const std::string& p_Objet) const;
    // A character's dialogue subjects in their order (names in #SUJETS#), each with whether it
    // is enabled.
    struct Subject {
        std::string name;
        bool enabled = false;
        bool operator==(const Subject&) const = default;
    };
    std::vector<Subject> Subjects(const std::string& p_Perso) const;

private:
    KitOptions m_Options;
    std::unique_ptr<DataTree> m_Tree;
    bool m_Started = false;
};

} // namespace testing_support
