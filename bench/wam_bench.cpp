// World-file loading against the number of views of one place: files of 1,000, 10,000 and 100,000
// views (each with a destination and a three-cornered zone) read by the game's reader. Counter
// "ns_per_view" is the load's processor time per view: flat from one size to the next when
// loading is linear in the file; "walked_per_view" the records the appenders walked past, per view.
#include <benchmark/benchmark.h>

#include "game/warp/wam.h"
#include "game/warp/warp_testing.h"
#include "tools/writers/wam_writer.h"

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// The world files written once per size, removed at exit.
class Worlds {
public:
    ~Worlds() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    const std::string& Path(int p_Views) {
        auto found = m_Paths.find(p_Views);
        if (found != m_Paths.end()) return found->second;
        tools::WamWriter writer;
        writer.Lieu("bench", 1);
        for (int i = 0; i < p_Views; ++i)
            writer.Vue("vu" + std::to_string(i % 10000) + ".jp6", i)
                .Destination({"traj.hnm", i + 1})
                .Zone(1, i + 1, "", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        std::filesystem::create_directories(m_Dir);
        const std::string path = m_Dir + "/w" + std::to_string(p_Views) + ".wam";
        writer.End().WriteFile(path);
        return m_Paths.emplace(p_Views, path).first->second;
    }

private:
    std::string m_Dir =
        (std::filesystem::temp_directory_path() / ("kelmora_wam_bench-" + std::to_string(::getpid())))
            .string();
    std::map<int, std::string> m_Paths;
};
Worlds TheWorlds;

// The processor time of this thread: other programs on the machine do not count.
double ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void BM_LoadWorld(benchmark::State& p_State) {
    const int views = static_cast<int>(p_State.range(0));
    const CString path(TheWorlds.Path(views).c_str());
    // One load first: the first allocation of a block that size maps fresh pages, which later
    // loads reuse.
    wam_load_game(path);
    const std::uint64_t walkedBefore = wam_ListSteps();
    const double start = ThreadCpuNanoseconds();
    for (auto _ : p_State) {
        if (wam_load_game(path) != 1) {
            p_State.SkipWithError("the world file did not load");
            break;
        }
        benchmark::DoNotOptimize(wam_game.lieux);
    }
    const double nanoseconds = ThreadCpuNanoseconds() - start;
    const double loads = static_cast<double>(p_State.iterations());
    p_State.counters["ns_per_view"] = nanoseconds / (loads * static_cast<double>(views));
    p_State.counters["walked_per_view"] =
        static_cast<double>(wam_ListSteps() - walkedBefore) / (loads * static_cast<double>(views));
    wam_free_game();
}
BENCHMARK(BM_LoadWorld)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
