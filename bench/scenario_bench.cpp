// The scenario's hot paths, which run on every click and arrival: the lookup of the last name
// of a 300-name section, and a full body search over a 63999-byte chapter whose guards test the
// last-declared variables. Each is timed against a plain scan of the same bytes in the same
// iterations (counter "x_scan": the operation's time over the scan's).
#include <benchmark/benchmark.h>

#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/file.h"
#include "game/kernel/variables.h"
#include "tools/writers/scenario_writer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using tools::ChapterWriter;
using tools::DefNamesWriter;

// The interpreter's own names first, then fillers up to 300 variables.
std::string Tables() {
    DefNamesWriter names;
    names.Section(0).Name("HERO").Section(1).Name("CMP_CLEF", {"1"}).Section(2).Name("SUJ", {"1"});
    names.Section(3);
    const char* own[] = {"FLAG",        "FLAGRECALAGE", "NUMFRAMEOBJET", "NUMFRAMEPERSO",
                         "CLICZONE",    "CLICPERSO",    "CLICOBJET",     "DEPOSEOBJ",
                         "OBJETENMAIN", "SACADOS",      "SUJET"};
    int count = 0;
    for (const char* name : own) {
        names.Name(name);
        ++count;
    }
    for (; count < 300; ++count)
        names.Name("VAR" + std::to_string(count));
    names.Section(4).Name("ZONE");
    return names.End().Text();
}

// Blocks whose guards fail on the last two variables, up to 63999 bytes.
std::string Chapter() {
    ChapterWriter chapter;
    chapter.Init().FinInit();
    for (int label = 1;; ++label) {
        ChapterWriter block;
        block.Label(label).Con("(VAR299=1)&(VAR298=2)").Set("(VAR297=1)");
        if (chapter.Text().size() + block.Text().size() > std::size_t(Interp_MaxChapterLength)) break;
        chapter.Line(block.Text().substr(0, block.Text().size() - 2));
    }
    // Padded with blank CR LF lines (a lone LF would be read as a CR LF and no longer fit).
    std::string text = chapter.Text();
    while (text.size() + 2 <= std::size_t(Interp_MaxChapterLength))
        text += "\r\n";
    text.resize(Interp_MaxChapterLength, ' ');
    return text;
}

struct Loaded {
    std::string tables = Tables();
    Loaded() { DefName_Init(tables.data(), std::int32_t(tables.size())); }
};

std::size_t PlainScan(const char* p_Bytes, std::size_t p_Size) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < p_Size; ++i)
        count += p_Bytes[i] == '/';
    return count;
}

template <class Operation>
void TimeAgainstScan(benchmark::State& p_State, const std::string& p_Bytes, Operation p_Operation) {
    double operationSeconds = 0, scanSeconds = 0;
    for (auto _ : p_State) {
        auto start = std::chrono::steady_clock::now();
        p_Operation();
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainScan(p_Bytes.data(), p_Bytes.size()));
        auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        operationSeconds += seconds;
        scanSeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    p_State.SetBytesProcessed(std::int64_t(p_State.iterations() * p_Bytes.size()));
    p_State.counters["x_scan"] = scanSeconds > 0 ? operationSeconds / scanSeconds : 0;
}

void BM_LookupLastName(benchmark::State& p_State) {
    Loaded loaded;
    TimeAgainstScan(p_State, loaded.tables,
                    [] { benchmark::DoNotOptimize(DefName_GetIdName(DefName_SectionVariables, "VAR299")); });
}
BENCHMARK(BM_LookupLastName)->UseManualTime();

// A data folder of its own holding the chapter as scenar\chapi001.con, the working directory
// while it lives: the chapter is loaded the game's way, so the walks know its length.
class ChapterFolder {
public:
    explicit ChapterFolder(const std::string& p_Text) : m_previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "scenario_bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_root = pattern;
        std::filesystem::create_directories(m_root / "Datas" / "scenar");
        std::ofstream(m_root / "Datas" / "scenar" / "chapi001.con", std::ios::binary) << p_Text;
        std::filesystem::current_path(m_root);
    }
    ~ChapterFolder() {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_root);
    }
    ChapterFolder(const ChapterFolder&) = delete;
    ChapterFolder& operator=(const ChapterFolder&) = delete;

private:
    std::filesystem::path m_previous, m_root;
};

void BM_BodySearch(benchmark::State& p_State) {
    Loaded loaded;
    const std::string chapter = Chapter();
    ChapterFolder folder(chapter);
    if (!LoadCurrentChap(1) || Interp_GetChapterLength() != std::int32_t(chapter.size())) {
        p_State.SkipWithError("the chapter did not load");
        return;
    }
    const char* body = Interp_SkipInitZone();
    TimeAgainstScan(p_State, chapter, [body] {
        if (Interp_NextCondition(body) != nullptr) std::abort();
    });
    Interp_FreeChapter();
}
BENCHMARK(BM_BodySearch)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
