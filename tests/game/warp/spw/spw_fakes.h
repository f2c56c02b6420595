// Recording fakes for the view-animation tests: log lines, tagged blocks, files known by name
// with the parser's answer and frame count, recorded owner states and the loop mode.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace spw_fakes {

struct GameEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SpwFile {
    std::int32_t size = 64;
    int parseResult = 0; // what the parser answers
    std::int32_t frames = 10;
};

struct Recorder {
    std::vector<std::string> lines; // debug and error log lines
    std::map<std::string, SpwFile> files;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> states; // (id, kind) -> state
    std::int32_t blocks = 0;                                              // tagged blocks taken and not freed
    bool failAllocation = false;
    bool parserCalled = false;
    std::int32_t loop = 3;
};
extern Recorder rec;

void Reset();
std::size_t CountLines(const std::string& p_Fragment);

} // namespace spw_fakes
