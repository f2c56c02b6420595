// A fixture for the warp modules' tests over the real game modules: the kernel fixture's data
// tree and quit path, the log on (its lines reach the debug capture), the name tables a test
// writes, and the warp modules' state reset around each test.
#pragma once

#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/warp/bruitages.h"
#include "game/warp/camera.h"
#include "game/warp/spw.h"
#include "game/warp/wam.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/scenario_writer.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class WarpTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        KelDebug_LogOn = 1; // lines go to DebugOut even without a log file
        ResetWarpModules();
        debug.Clear();
    }

    void TearDown() override {
        if (displayOpen) {
            KelDisplay_MainClose();
            platform::ResetDirectDrawStandIn();
            displayOpen = false;
        }
        ResetWarpModules();
        DefName_Release();
        KernelTest::TearDown();
    }

    static void ResetWarpModules() {
        KelSpw_FreeAll();
        KelSpw_MainInit();
        KelSpw_Ready = 0;
        wam_free_game();
        current_vue = nullptr;
        KelAnim_Reset();
        KelBruitages_Reset();
        KelWarp_ResetCamera();
        KelInput_Reset();
        KelTimer_Reset();
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
    }

    // The game's window and working surface, of the size the warp camera projects to; closed
    // after the test.
    void OpenDisplay(std::int32_t p_Width = 640, std::int32_t p_Height = 480) {
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelDisplay_MainInit();
        displayOpen = true;
    }

    // Name tables for the warp tests: characters, objects and click zones at the ids the tests
    // use (the key has the parameter 42), and every variable the interpreter looks up and p_More.
    static tools::DefNamesWriter WarpNames(std::initializer_list<const char*> p_More = {}) {
        tools::DefNamesWriter names;
        names.Section(0).Name("AUCUN").Name("HERO").Name("GARDIEN");
        names.Section(1).Name("RIEN").Name("CLE", {"42"}).Name("LAMPE");
        names.Section(2).Name("AUCUN");
        names.Section(3);
        for (const char* name : tools::InterpreterVariableNames())
            names.Name(name);
        for (const char* name : p_More)
            names.Name(name);
        names.Section(4).Name("AUCUNE").Name("PORTE").Name("ESCALIER");
        names.End();
        return names;
    }

    // Writes "scenar\defnames.con" and loads it: the real name tables.
    void LoadNames(const tools::DefNamesWriter& p_Names) {
        DefName_Release();
        tree->Write("scenar/defnames.con", p_Names.Text());
        LoadDefNames();
    }

    // The captured log lines without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (std::string line : debug.Lines()) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    std::size_t CountLines(const std::string& p_Fragment) const {
        std::size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(p_Fragment) != std::string::npos;
        return count;
    }
    // The messages of the errors the game logged and went on after (KelError_Log).
    std::vector<std::string> Errors() const {
        static const std::string open = "<<< erreur : ", close = " >>>";
        std::vector<std::string> errors;
        for (const std::string& line : Lines())
            if (line.rfind(open, 0) == 0 && line.size() >= open.size() + close.size())
                errors.push_back(line.substr(open.size(), line.size() - open.size() - close.size()));
        return errors;
    }
    std::size_t CountErrors(const std::string& p_Fragment) const {
        std::size_t count = 0;
        for (const std::string& error : Errors())
            count += error.find(p_Fragment) != std::string::npos;
        return count;
    }
    // The message of the error that ended the game, from its framed log line.
    std::string EndingError() const {
        static const std::string open = "<<< ERREUR";
        for (const std::string& line : Lines())
            if (line.rfind(open, 0) == 0) return line;
        return "";
    }

    bool displayOpen = false;
};
