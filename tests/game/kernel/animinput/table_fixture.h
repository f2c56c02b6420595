// The fixture of the animation, fix-up and tick tests: the kernel's fixture with its log open,
// name tables written by the writers and read by the game's own reader, and a small
// view-animation table.
#pragma once

#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/variables.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/game/kernel/name_tables.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class SpwTableTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        // Ids are positions in their section: the fillers put the tests' names at known ids.
        tools::DefNamesWriter names;
        names.Section(0).Name("FIRST").Name("PERSO1").Name("PERSO2").Name("HERO").Name("GARDE").Name("BOTH");
        names.Name("CHF_PSYCHOP");
        names.Section(1).Name("FIRST").Name("OBJET1").Name("OBJET2").Name("OBJET3").Name("LAMPE");
        names.Name("OBJET5").Name("CLEF").Name("BOTH");
        for (const char* objet : {"CHF_OISEAUBOIS", "CHF_COUVERCLE01", "CHF_COUVERCLE02", "BAG_BOULE_LAITEUSE",
                                  "BAG_BOULE_LAITEUSEPOSEE"})
            names.Name(objet);
        names.Section(2);
        m_Names = std::make_unique<NameTables>(names);
        Interp_ClearVariables();
        Interp_Var("LIMITEANGLEWARPY") = 70;
        Interp_Var("LIMITEANGLEWARPX") = -1;
        KelSpw_Tab = KelSpw_Table{};
        KelAnim_Reset();
        KelWarp_WaitState = KelWarp_Waits{};
        Interp_InterruptBusy = 0;
        KelMain_TestMode = 0;
    }
    void TearDown() override {
        KelSpw_Tab = KelSpw_Table{};
        KelAnim_Reset();
        m_Names.reset();
        KernelTest::TearDown();
    }

    // Puts an entry in use at the index.
    KelSpw_Entry& AddEntry(std::int32_t p_Index, std::int32_t p_Kind, std::int32_t p_Id, std::int32_t p_Anim,
                           std::int32_t p_FrameCount = 10, std::int32_t p_EndFrame = 0) {
        KelSpw_Entry& e = KelSpw_Tab.entries[p_Index];
        e.spw = &m_Data;
        e.owner_kind = p_Kind;
        e.owner_id = p_Id;
        e.animation.num_anim = p_Anim;
        e.animation.frame_fin = p_EndFrame;
        e.frame_count = p_FrameCount;
        std::fill(std::begin(e.frame_tab), std::end(e.frame_tab), KelSpw_FrameFree);
        KelSpw_Tab.count = std::max(KelSpw_Tab.count, p_Index + 1);
        return e;
    }

    static std::int32_t Id(std::int32_t p_Section, const char* p_Name) { return DefName_GetIdName(p_Section, p_Name); }

    // The commands the interpreter ran since the last clear of the capture, in order.
    std::vector<std::string> CommandsRun() const { return debug.ScriptCommands(); }

    // The error lines logged since the last clear of the capture, one a line.
    std::string Errors() const {
        std::string errors;
        for (const std::string& line : debug.Lines())
            if (line.find("<<< erreur") != std::string::npos) errors += line;
        return errors;
    }

    // The text of the game's end the step caused, empty when the game went on.
    template <class Step> std::string QuitText(Step p_Step) {
        debug.Clear();
        try {
            p_Step();
        } catch (const GameQuit&) {
            KelError_Reset();
            for (const std::string& line : debug.Lines())
                if (line.rfind("ERREUR: ", 0) == 0) return Trimmed(line.substr(8));
            return "(no message)";
        }
        return "";
    }

    testing_support::ManualClock clock{500.0};

private:
    static std::string Trimmed(std::string p_Line) {
        while (!p_Line.empty() && (p_Line.back() == '\n' || p_Line.back() == '\r'))
            p_Line.pop_back();
        return p_Line;
    }

public:

private:
    std::unique_ptr<NameTables> m_Names;
    int m_Data = 0;
};
