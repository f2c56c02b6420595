// A fixture for the tests of single puzzle units on the real game modules: the kernel fixture's
// fresh data tree and quit path, name tables written for the test, the log read back from the
// game's own debug output, the scenario commands the units ran (as the interpreter logs them),
// and, on request, the real window and sound device under the platform's dummy drivers.
#pragma once

#include "game/kernel/defname.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/warp/spw.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/scenario_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

class PuzzleUnitTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        KelInput_Reset();
        KelTimer_Reset();
        Interp_ResetCommands();
        Interp_CurrentWorld = 1; // the first world, whose directories the tests' files go into
        Interp_ClearVariables();
        KelSpw_MainInit();
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
        OpenLog();
        // The error texts a fatal error shows.
        std::string errors;
        for (int n = 1; n <= 12; ++n)
            errors += "#NEW " + std::to_string(n) + " erreur " + std::to_string(n) + "\r\n";
        tree->Write("loc/text/fra/Errors.txt", errors);
        debug.Clear();
    }

    void TearDown() override {
        // A failed test shows the end of what the game logged.
        if (HasFailure()) {
            const std::vector<std::string> lines = Log();
            std::string tail;
            for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
                tail += lines[i] + "\n";
            ADD_FAILURE() << "the end of the game's log:\n" << tail;
        }
        KelSpr_MainClose();
        KelSound_MainClose();
        KelDisplay_MainClose();
        KelSpw_FreeAll();
        DefName_Reset();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        KernelTest::TearDown();
    }

    // The name tables, section by section ("NAME" or "NAME,PARAM"); the interpreter's own names
    // lead the variables, and every other section starts with the name of id 0, "AUCUN".
    struct NameTables {
        std::vector<std::string> persos, objets, sujets, variables, zones;
    };
    void Names(NameTables p_Tables) {
        std::vector<std::string> variables = {"NONE"};
        for (const char* name : tools::InterpreterVariableNames())
            variables.emplace_back(name);
        p_Tables.variables.insert(p_Tables.variables.begin(), variables.begin(), variables.end());
        tools::DefNamesWriter names;
        const std::vector<std::string>* sections[] = {&p_Tables.persos, &p_Tables.objets, &p_Tables.sujets,
                                                      &p_Tables.variables, &p_Tables.zones};
        for (int section = 0; section < 5; ++section) {
            names.Section(section);
            // Id 0 stands for none (an empty hand, no character): the first name is no one's.
            if (section != DefName_SectionVariables) names.Name("AUCUN");
            // "NAME,PARAM": a name with its parameter.
            for (const std::string& name : *sections[section]) {
                const std::size_t comma = name.find(',');
                if (comma == std::string::npos)
                    names.Name(name);
                else
                    names.Name(name.substr(0, comma), {std::string_view(name).substr(comma + 1)});
            }
        }
        m_Names = names.End().Text();
        ASSERT_EQ(DefName_Init(m_Names.data(), static_cast<std::int32_t>(m_Names.size())), 1);
    }
    static std::int32_t ObjetId(const char* p_Name) { return DefName_GetIdName(DefName_SectionObjets, p_Name); }
    static std::int32_t PersoId(const char* p_Name) {
        return DefName_GetIdName(DefName_SectionPersonnages, p_Name);
    }
    static std::int32_t& Var(const char* p_Name) { return Interp_Var(p_Name); }

    // Removes a file of the data tree named as the game names it ("sfx\\x.apc").
    void RemoveData(const std::string& p_Path) {
        std::string path = tree->Root() + "/Datas/" + p_Path;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::remove(path.c_str());
    }

    // The game's window at that size, in 32 bits, and the sprite library drawing into it.
    void StartDisplay(std::int32_t p_Width = 800, std::int32_t p_Height = 600) {
        KelConfig_FullScreen = 0;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_X8R8G8B8);
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelDisplay_MainInit();
        KelSpr_MainInit();
    }
    // The sound device, mixed by hand (nothing plays on its own).
    void StartSound() {
        KelSound_MainInit();
        ASSERT_TRUE(KelSound_On);
    }

    // What the game logged since the test began, one line each without its line feed.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (const std::string& line : debug.Lines())
            lines.push_back(Trimmed(line));
        return lines;
    }
    std::size_t CountLog(const std::string& p_Fragment) const {
        const std::vector<std::string>& lines = debug.Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(p_Fragment) != std::string::npos;
        }));
    }
    // Log lines equal to p_Line.
    std::size_t CountLine(const std::string& p_Line) const {
        const std::vector<std::string>& lines = debug.Lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return Trimmed(line) == p_Line; }));
    }
    // The scenario commands run, in their order, as the interpreter logs each ("(ShowObjet=X)").
    std::vector<std::string> Commands() const {
        static const std::string Prefix = "interp: SET(";
        std::vector<std::string> commands;
        for (const std::string& line : Log())
            if (line.rfind(Prefix, 0) == 0) commands.push_back(line.substr(Prefix.size() - 1));
        return commands;
    }
    std::vector<std::string> CommandsStarting(const std::string& p_Prefix) const {
        std::vector<std::string> out;
        for (const std::string& command : Commands())
            if (command.rfind(p_Prefix, 0) == 0) out.push_back(command);
        return out;
    }
    std::size_t CountCommand(const std::string& p_Command) const {
        const std::vector<std::string> commands = Commands();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), p_Command));
    }
    void ClearLog() { debug.Clear(); }

    // Appends a view animation of an owner at a position among its owner's animations, as
    // entering a view fills the table (a small block stands for its loaded file); its index.
    static std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Position,
                                 std::int32_t p_Shown = 1) {
        const std::int32_t i = KelSpw_Tab.count++;
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (e.spw != nullptr) KelMemory_Free(e.spw, "SPW TEST"); // a table cut short by the test
        e = KelSpw_Entry{};
        e.spw = KelMemory_Alloc(16, "SPW TEST");
        e.owner_kind = p_Kind;
        e.owner_id = p_Owner;
        e.shown = p_Shown;
        e.timed = 1;
        std::fill(std::begin(e.frame_tab), std::end(e.frame_tab), KelSpw_FrameFree);
        KelSpw_PosTab[i][0] = p_Owner;
        KelSpw_PosTab[i][1] = p_Position;
        KelSpw_Ready = 1;
        return i;
    }

private:
    static std::string Trimmed(std::string p_Line) {
        while (!p_Line.empty() && (p_Line.back() == '\n' || p_Line.back() == '\r'))
            p_Line.pop_back();
        return p_Line;
    }

    std::string m_Names; // the name tables point into it
};
