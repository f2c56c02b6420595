// What the puzzle worlds' end-to-end runs share: a demo tree at 640 x 480 whose new game's chapter
// enters a puzzle world at a view, and a count of the log lines holding a fragment.
#pragma once

#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace puzzle_runs {

inline int Count(const testing_support::ScriptedRun& p_Run, const std::string& p_Fragment) {
    return static_cast<int>(
        std::count_if(p_Run.logLines.begin(), p_Run.logLines.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

// The new game's chapter (a script starts it from the start page with tools::DemoStartGameLines)
// runs the commands given, then enters the view of the world file; each condition then runs its
// command (a way to log a flag the units set).
inline void StartIn(const testing_support::ScriptedGame& p_Game, const std::string& p_Wam, int p_Vue,
                    const std::vector<std::string>& p_Sets,
                    const std::vector<std::pair<std::string, std::string>>& p_Reports = {}) {
    p_Game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                           .Set("Resolution", "640 480")
                                           .Set("PixelFormat", "32bits")
                                           .Set("FullScreen", "false")
                                           .Set("Langue", "fra")
                                           .Set("SousTitre", "fra")
                                           .Set("LogFile", "true")
                                           .Text());
    tools::ChapterWriter chapter;
    chapter.Comment("a puzzle world").Init().Set("(MONDE=1)");
    for (const std::string& set : p_Sets)
        chapter.Set(set);
    chapter.Set("(CHANGEWAM=" + p_Wam + ")").Set("(VUE=" + std::to_string(p_Vue) + ")").FinInit();
    for (const auto& [condition, set] : p_Reports)
        chapter.Con(condition).Set(set);
    p_Game.Write("Datas/scenar/" + tools::ChapterFileName(600), chapter.Text());
}

} // namespace puzzle_runs
