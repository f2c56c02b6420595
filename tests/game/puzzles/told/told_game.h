// What the tests of the voiced puzzles share on the real game modules: the names of the star
// room, the hub, Rhea and the market, the dialogue lines they play with their voice files, the
// game's window and sound device, and readers of the frame tables and the sounds playing.
#pragma once

#include "game/kernel/anim.h"
#include "game/kernel/file.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/sujet.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/scene3d/voice_lines.h"
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tests/support/manual_clock.h"
#include "tools/demo/told_worlds.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/dialogue_tables_writer.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

class ToldTest : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        CDialogue_ResetTables();
        KelDial_FocaleDame = KelDial_FocaleMons = 0.0f;
        KelWarp_ResetCamera();
        StartDisplay();
        StartSound();
        std::vector<std::string> sujets;
        int parameter = 1;
        for (const std::string& sujet : tools::HubSubjects())
            sujets.push_back(sujet + "," + std::to_string(parameter++));
        std::vector<std::string> objets = {"PMA_ETOILESLIGHT", "PMA_LIENSLIGHT", "MMA_PIERRE"};
        const std::vector<std::string>& bubbles = tools::InterdimBubbles();
        objets.insert(objets.end(), bubbles.begin(), bubbles.end());
        for (const char* more : {"INT_BULLESFLOUES", "INT_BULLESMOYENNES", "INT_BULLESNETTES"})
            if (std::find(objets.begin(), objets.end(), more) == objets.end()) objets.push_back(more);
        std::vector<std::string> zones;
        for (const tools::PuzzleWorld& world :
             {tools::PmagiWorld(), tools::MmarchdWorld(), tools::InterdimWorld(), tools::RheaWorld()})
            for (const std::string& zone : tools::PuzzleWorldNames(world, 4))
                if (std::find(zones.begin(), zones.end(), zone) == zones.end()) zones.push_back(zone);
        Names({{"INT_DAUPHIN", "INT_VIEUX", "INT_VIEILLE", "MMA_GARDE"}, objets, sujets, {}, zones});
        // The lines the units play, each with its voice file (a tenth of a second of tone).
        std::vector<tools::ComLine> lines;
        std::vector<tools::DialRecord> texts;
        for (const auto& [dialogue, line] : VoiceLines) {
            const std::string voice = "d" + std::to_string(dialogue) + "_" + std::to_string(line);
            lines.push_back({dialogue, line, voice, "hero", 1, 0, 0});
            texts.push_back({"hero", dialogue, line, "texte " + std::to_string(dialogue) + "." + std::to_string(line)});
        }
        tools::PersoBlock hero;
        hero.name = hero.mesh = "hero";
        tree->Write("scenar/info.txt", tools::WriteInfoText({hero}));
        tree->Write("scenar/com.txt", tools::WriteComText(lines));
        tree->Write("loc/text/fra/dial.txt", tools::WriteDialText(texts));
        KelDial_MainInit();
        for (const auto& [dialogue, line] : VoiceLines)
            WriteSound(Voice(dialogue, line));
        KelMain_SetLoop(KelMain_loop_WARP);
    }

    void TearDown() override {
        KelDial_ReleaseOnQuit();
        KelDial_StopAllVoices();
        KelSound_StopAllSfx();
        CDialogue_ResetTables();
        PuzzleUnitTest::TearDown();
    }

    // Another start in the same test: the scenario, the subjects, the view's animations, the
    // dialogue and voices, and the log as a fresh game has them.
    void Restart() {
        KelDial_ReleaseOnQuit();
        KelDial_StopAllVoices();
        KelError_Reset();
        Interp_ClearVariables();
        KelSujet_Reset();
        KelSpw_FreeAll();
        ClearLog();
    }

    // A world file of the demo's voiced puzzles, written and loaded as the scenario's CHANGEWAM
    // loads it (in the first world's directories).
    void LoadWorld(const tools::PuzzleWorld& p_World) {
        tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", p_World, false);
        KelWam_Load(CString(p_World.wam.c_str()));
    }

    // A sound file of a tenth of a second at a data-tree path the game names ("sfx\\x.apc").
    void WriteSound(const std::string& p_Path) {
        std::vector<std::int16_t> samples(2205);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(6000.0 * std::sin(0.125 * static_cast<double>(i)));
        const std::vector<std::uint8_t> bytes = ApcEncodeFile(samples, false, 22050);
        tree->Write(p_Path, std::string(bytes.begin(), bytes.end()));
    }

    // The voice file of a dialogue line, as the dialogue tables name it.
    static std::string Voice(std::int32_t p_Dialogue, std::int32_t p_Line) {
        return CDialogue::GetApcNameFromDial(p_Dialogue, p_Line).c_str();
    }
    static bool Playing(const std::string& p_Sound) { return KelSound_IsSfxPlaying(CString(p_Sound.c_str())); }
    // A sound playing comes to its end, and the next sound tick frees it as it frees every
    // effect that has played: its next start loads it again.
    static void Ends(const std::string& p_Sound) {
        KelSound_StopSfx(CString(p_Sound.c_str()));
        KelTimer_SoundTick = 1;
        KelSound_Update();
        KelTimer_SoundTick = 0;
    }
    // How often a dialogue line was started as a voice: each start after the voice has ended
    // loads it again, which the sound service logs.
    std::size_t VoicesLoaded(std::int32_t p_Dialogue, std::int32_t p_Line) const {
        return CountLog("KelSound_LoadSfx(" + Voice(p_Dialogue, p_Line) + ") : OK");
    }

    // The frames an object's frame table shows.
    static std::set<std::int32_t> FrameTab(std::int32_t p_Objet) {
        std::set<std::int32_t> frames;
        const KelSpw_Entry* entry = KelAnim_FindSlot(p_Objet, 2);
        if (entry == nullptr) return frames;
        for (std::int32_t slot : entry->frame_tab) {
            if (slot == KelSpw_FrameFree) break;
            if (slot != KelSpw_FrameSkipped) frames.insert(slot);
        }
        return frames;
    }

    static constexpr std::pair<std::int32_t, std::int32_t> VoiceLines[] = {
        {216, 1}, {216, 2}, {216, 3}, {183, 1}, {189, 1}, {190, 1}, {192, 1}};
};
