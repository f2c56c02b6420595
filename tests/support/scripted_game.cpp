/*
 * Sets up a throwaway copy of the demo data tree, runs the game program on it headless with a
 * script, and turns what the run left behind into values a test can check. ScriptedGame owns the
 * temporary folder, and Run clears the previous run's shots and logs before starting the program
 * through RunProgramUntil. Afterwards it reads back the log and decodes every TGA shot with
 * CaptureOfBytes. The free functions then check those results: region compares that write the
 * actual and expected frames on failure, log order, sanitizer output, bubble placement, and tone
 * power in disk-driver audio.
 */
#include "tests/support/scripted_game.h"

#include "framework/bitmap.h"
#include "framework/tga.h"
#include "tests/support/demo_tree_cache.h"
#include "tests/support/output_file.h"
#include "tests/support/run_program.h"
#include "tools/demo/demo_menus.h"
#include "tools/writers/text_tables.h"
#include "tools/writers/tga_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// The bytes of a file of the run, empty when it is missing; what is no file fails the test.
std::string ReadBytes(const fs::path& path) {
    // A missing file and an empty one both give an empty string, so callers cannot tell them
    // apart.
    return ReadOutputFile(path).value_or(std::string());
}

// Only the low 24 bits are printed, as six upper-case digits: 0x12ABCDEF gives "ABCDEF".
std::string Hex(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

// Each of the three low bytes is compared on its own and the top byte is ignored: 0x102030 against
// 0x112230 differs by 1, 2 and 0, so it passes at tolerance 2 and fails at 1.
bool Close(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// Slashes become underscores so that a test name holding '/' stays one folder instead of nesting.
fs::path FailureFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
    for (char& c : name)
        if (c == '/') c = '_';
    return fs::current_path() / "frames" / name;
}

// A stream over bytes held in memory, read in place.
class BytesBuffer : public std::streambuf {
public:
    // Only the get area is set, so the stream can never write through the cast; the string must
    // outlive the stream.
    explicit BytesBuffer(const std::string& p_Bytes) {
        char* begin = const_cast<char*>(p_Bytes.data()); // only read
        setg(begin, begin, begin + p_Bytes.size());
    }
};

// Only image type 2 with 24 or 32 bits per pixel is accepted; any other header, or too few bytes,
// gives nullopt.
std::optional<Capture> CaptureOfBytes(const std::string& p_Bytes) {
    BytesBuffer buffer(p_Bytes);
    std::istream in(&buffer);
    CTgaHeader header;
    if (!in || !TgaReadHeader(in, header) || header.m_ImageType != 2 ||
        (header.m_BitsPerPixel != 24 && header.m_BitsPerPixel != 32))
        return std::nullopt;
    // Decoded straight from the bytes, without a surface in between: a run's shots come to
    // hundreds of megabytes.
    const std::size_t pixelBytes = header.m_BitsPerPixel / 8u;
    // A 32-bit row is width * 4 bytes, and the loop below steps 4 bytes per pixel, which skips the
    // alpha byte.
    const std::size_t width = header.m_Width, height = header.m_Height, rowBytes = width * pixelBytes;
    // Pixels start after the 18-byte header, the ID field and any colour map: with no ID and a map
    // of 256 entries of 24 bits that is 18 + 768 = 786.
    const std::size_t start =
        18u + header.m_IdLength +
        (header.m_ColourMapType == 1
             ? header.m_ColourMapLength * ((static_cast<std::size_t>(header.m_ColourMapEntrySize) + 7u) / 8u)
             : 0u);
    // A 2 x 2 24-bit image with no ID or map needs 18 + 6 * 2 = 30 bytes; fewer means the file was
    // cut short.
    if (p_Bytes.size() < start + rowBytes * height) return std::nullopt; // cut short
    // Without the top-down flag the file stores the bottom row first, so output row y comes from
    // stored row height - 1 - y.
    const bool topDown = header.m_Descriptor & CTgaHeader::TopDown;
    Capture capture;
    capture.width = header.m_Width;
    capture.height = header.m_Height;
    capture.pixels.resize(width * height);
    std::uint32_t* out = capture.pixels.data();
    for (std::size_t y = 0; y < height; ++y) {
        // Stored bytes are blue, green, red, and they are packed as 0x00RRGGBB.
        const auto* p = reinterpret_cast<const std::uint8_t*>(p_Bytes.data()) + start +
                        (topDown ? y : height - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < width; ++x, p += pixelBytes)
            *out++ = p[0] | p[1] << 8 | p[2] << 16;
    }
    return capture;
}

} // namespace

std::optional<Capture> ReadCapture(const fs::path& path) {
    return CaptureOfBytes(ReadBytes(path)); // no bytes, no header: nullopt
}

// Pixels go out as blue, green, red, the order CaptureOfBytes reads back. Folder creation errors
// are ignored, and a failure shows only as TgaWriteFile's false.
bool WriteCapture(const fs::path& path, const Capture& capture) {
    TgaImageSpec spec;
    spec.m_Width = static_cast<std::uint16_t>(capture.width);
    spec.m_Height = static_cast<std::uint16_t>(capture.height);
    spec.m_BitsPerPixel = 24;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(capture.pixels.size() * 3);
    for (const std::uint32_t p : capture.pixels) {
        bytes.push_back(static_cast<std::uint8_t>(p));
        bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        bytes.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    return TgaWriteFile(path.string(), spec, bytes);
}

// Each 4-byte frame is a left and then a right 16-bit sample, copied in host byte order, and a
// trailing partial frame is dropped. Left 1000 and right -200 give 400.
std::vector<double> ReadDiskAudio(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    std::vector<double> mono;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::int16_t left = 0, right = 0;
        std::memcpy(&left, &bytes[at], 2);
        std::memcpy(&right, &bytes[at + 2], 2);
        mono.push_back((left + right) / 2.0);
    }
    return mono;
}

// This is a Goertzel filter at 22050 Hz. Empty input returns 0 before the division by the size;
// for 440 Hz the coefficient is 2cos(2π·440/22050), about 1.984.
double TonePower(const std::vector<double>& signal, double hertz) {
    if (signal.empty()) return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hertz / 22050.0);
    double previous = 0.0, older = 0.0;
    for (const double value : signal) {
        const double current = value + coefficient * previous - older;
        older = previous;
        previous = current;
    }
    // The power is divided by the sample count squared, so a steady tone gives a comparable figure
    // whatever the recording's length.
    const double power = previous * previous + older * older - coefficient * previous * older;
    return power / static_cast<double>(signal.size()) / static_cast<double>(signal.size());
}

::testing::AssertionResult RegionMatches(const Capture& capture, const Region& region,
                                         const std::function<std::uint32_t(int x, int y)>& expected,
                                         int tolerance) {
    // A region that is empty or reaches outside the frame is refused before the loops index pixels
    // with it.
    if (region.width <= 0 || region.height <= 0 || region.x < 0 || region.y < 0 ||
        region.x + region.width > capture.width || region.y + region.height > capture.height)
        return ::testing::AssertionFailure()
               << "region " << region.name << " (" << region.x << "," << region.y << " " << region.width
               << "x" << region.height << ") is not inside the " << capture.width << "x" << capture.height
               << " frame";
    // The expected picture starts as a copy of the capture, so the two written files differ only
    // inside the region.
    Capture wanted = capture;
    std::size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x) {
            // The expected colour's top byte is dropped, matching the 0x00RRGGBB captures.
            const std::uint32_t want = expected(x, y) & 0xFFFFFF;
            wanted.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(capture.width) +
                          static_cast<std::size_t>(x)] = want;
            if (Close(capture.At(x, y), want, tolerance)) continue;
            // The pixels are scanned row by row, so the reported first difference is the topmost,
            // then leftmost.
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    const fs::path folder = FailureFolder();
    // The expected file is written only if the actual one was.
    const bool written = WriteCapture(folder / (region.name + "-actual.tga"), capture) &&
                         WriteCapture(folder / (region.name + "-expected.tga"), wanted);
    return ::testing::AssertionFailure()
           << "region " << region.name << " (" << region.x << "," << region.y << " " << region.width << "x"
           << region.height << "): " << differing << " pixels differ, the first at (" << firstX << ","
           << firstY << "): " << Hex(capture.At(firstX, firstY)) << " instead of "
           << Hex(wanted.At(firstX, firstY))
           << (written ? "; frames written to " + folder.string() : "; the frames could not be written");
}

::testing::AssertionResult NoSanitizerReport(const ScriptedRun& run) {
    // The marks are tried in turn, and the first one found ends the search, so a "Sanitizer" line
    // is quoted even when a "runtime error:" line comes earlier.
    for (const char* mark : {"Sanitizer", "runtime error:"}) {
        const std::size_t at = run.output.find(mark);
        if (at == std::string::npos) continue;
        // The quote runs from just after the newline before the mark to the next newline, or to
        // the end of the output.
        const std::size_t begin = run.output.rfind('\n', at), end = run.output.find('\n', at);
        const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
        return ::testing::AssertionFailure()
               << "a sanitizer report: " << run.output.substr(from, end == std::string::npos ? end : end - from);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LogInOrder(const ScriptedRun& run, std::initializer_list<const char*> fragments) {
    // Searching from found + 1 makes each fragment need a strictly later line: two fragments that
    // share one line fail.
    std::size_t at = 0;
    for (const char* fragment : fragments) {
        const std::size_t found = run.FindLine(fragment, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << fragment << "\" not found in order in:\n"
                                                 << run.log;
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsMenuSprite(const Capture& capture, const std::string& name, int frame,
                                           int toX) {
    // The frames depend on the capture's width. A toX at or left of the sprite's X gives a width
    // of 0 or less, which RegionMatches reports as a region outside the frame.
    const std::vector<tools::SprPicture> frames = tools::DemoMenuSprite(name, capture.width);
    if (frame < 0 || std::size_t(frame) >= frames.size())
        return ::testing::AssertionFailure() << name << " has no frame " << frame;
    const tools::SprPicture& picture = frames[std::size_t(frame)];
    const int width = std::min(picture.Width, toX - picture.X);
    return RegionMatches(capture, {name, picture.X, picture.Y, width, picture.Height}, [&](int x, int y) {
        return picture.Pixels[std::size_t(y - picture.Y) * std::size_t(picture.Width) +
                              std::size_t(x - picture.X)] &
               0xFFFFFFu;
    });
}

::testing::AssertionResult BubbleFramesItsText(const Capture& with, const Capture& without) {
    // The bubble is found as pixels of exactly this fill colour in `with` that do not have it in
    // `without`; their bounding box is taken.
    constexpr std::uint32_t BubbleFill = 0x4B6074;
    if (with.width != without.width || with.height != without.height)
        return ::testing::AssertionFailure() << "shots of different sizes";
    // The box starts inverted, so any hit sets it and right still below 0 means there was none.
    int left = with.width, top = with.height, right = -1, bottom = -1;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (with.At(x, y) == BubbleFill && without.At(x, y) != BubbleFill) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return ::testing::AssertionFailure() << "no bubble";
    // The frame: two pixels around the fill, whose last column and row its dark edge covers.
    left -= 2, top -= 2, right += 3, bottom += 3;
    int outside = 0, text = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            // Only changed pixels count: a pixel outside the box is a fault, and a non-fill one
            // inside its inner part (the two-pixel border excluded) counts as text.
            if (with.At(x, y) == without.At(x, y)) continue;
            if (x < left || x > right || y < top || y > bottom) {
                if (outside++ == 0) firstX = x, firstY = y;
            } else if (x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1 &&
                       with.At(x, y) != BubbleFill) {
                ++text;
            }
        }
    const auto box = [&] {
        return std::to_string(left) + "," + std::to_string(top) + " - " + std::to_string(right) + "," +
               std::to_string(bottom);
    };
    if (outside > 0)
        return ::testing::AssertionFailure() << outside << " pixels changed outside the bubble " << box()
                                             << ", the first at " << firstX << "," << firstY;
    // Fewer than 20 text pixels is taken as no text.
    if (text < 20) return ::testing::AssertionFailure() << "no text in the bubble " << box();
    return ::testing::AssertionSuccess() << "bubble " << box();
}

// A `from` at or past the last line gives npos.
std::size_t ScriptedRun::FindLine(const std::string& fragment, std::size_t from) const {
    for (std::size_t i = from; i < logLines.size(); ++i)
        if (logLines[i].find(fragment) != std::string::npos) return i;
    return std::string::npos;
}

// mkdtemp fills in the six X's in place and makes the folder, which is then filled by
// WriteDemoTreeOnce with the options.
ScriptedGame::ScriptedGame(const tools::DemoTreeOptions& options) {
    char pattern[] = "/tmp/kelmora-run-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("ScriptedGame: cannot create a temporary folder");
    m_Root = pattern;
    WriteDemoTreeOnce(m_Root.string(), options);
}

// Errors are ignored so that destruction never throws.
ScriptedGame::~ScriptedGame() {
    std::error_code ignored;
    fs::remove_all(m_Root, ignored);
}

// Missing parent folders are made first, and this overload throws if that fails; an existing file
// is replaced whole.
void ScriptedGame::Write(const std::string& path, const std::string& bytes) const {
    fs::create_directories((m_Root / path).parent_path());
    std::ofstream(m_Root / path, std::ios::binary) << bytes;
}

// The whole configuration is rewritten with these settings only; LogFile true is what gives Run a
// log to read.
void ScriptedGame::SetWindowSize(int width, int height) const {
    Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                    .Set("Resolution", std::to_string(width) + " " + std::to_string(height))
                                    .Set("PixelFormat", "32bits")
                                    .Set("FullScreen", "false")
                                    .Set("Langue", "fra")
                                    .Set("SousTitre", "fra")
                                    .Set("LogFile", "true")
                                    .Text());
}

std::string ScriptedGame::Read(const std::string& path) const {
    return ReadBytes(m_Root / path);
}

// The first entry whose name begins with "KeLog_Crash" is returned, in directory order; a missing
// Datas folder gives empty.
std::string ScriptedGame::RunningLog() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(m_Root / "Datas", ignored))
        if (entry.path().filename().string().rfind("KeLog_Crash", 0) == 0) return ReadBytes(entry.path());
    return {};
}

// Clearing shots and .log files before the start keeps the files collected afterwards to this run.
ScriptedRun ScriptedGame::Run(const std::string& script, const RunOptions& options) const {
    std::error_code ignored;
    fs::remove_all(m_Root / "shots", ignored);
    for (const auto& entry : fs::directory_iterator(m_Root / "Datas", ignored))
        if (entry.path().extension() == ".log") fs::remove(entry.path(), ignored);
    Write("run.script", script);
    // The script path is relative, because the program runs with the root as its working
    // directory.
    std::vector<std::string> args = {"--script", "run.script"};
    // A seed left unset and a step of 0 are left off the command line.
    if (options.seed) args.insert(args.end(), {"--seed", std::to_string(*options.seed)});
    if (options.stepMs) args.insert(args.end(), {"--fixed-step", std::to_string(options.stepMs)});
    if (!options.record.empty()) args.insert(args.end(), {"--record", options.record});
    std::vector<std::string> env = {
        "SDL_VIDEODRIVER=dummy", "KELMORA_REGISTRY=" + (m_Root / "registry.ini").string(),
        "KELMORA_LOCK_DIR=" + m_Root.string(), "KELMORA_DISCS=" + tools::DemoDiscFolders(m_Root.string())};
    const bool ownAudio = std::any_of(
        options.environment.begin(), options.environment.end(),
        [](const std::string& p_Variable) { return p_Variable.rfind("SDL_AUDIODRIVER=", 0) == 0; });
    if (!ownAudio) env.push_back("SDL_AUDIODRIVER=dummy");
    // The caller's entries go last, so in the merge RunProgramUntil makes they replace the
    // defaults of the same name.
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    const ProgramResult program = RunProgramUntil(KELMORA3_PATH, args, env, m_Root.string(),
                                                  options.terminateWhen, options.timeoutSeconds);

    ScriptedRun run;
    run.exitCode = program.exitCode;
    run.output = program.output;
    run.peakKilobytes = program.peakKilobytes;
    // The log of a run that went through the shut-down, else the running log it left.
    for (const auto& entry : fs::directory_iterator(m_Root / "Datas", ignored)) {
        const std::string name = entry.path().filename().string();
        // kelmora3.log is always taken over a KeLog_ file, whatever the order; a KeLog_ file is
        // kept only while no log has been read.
        if (name == "kelmora3.log" || (run.log.empty() && name.rfind("KeLog_", 0) == 0))
            run.log = ReadBytes(entry.path());
    }
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);)
        run.logLines.push_back(line);
    for (const auto& entry : fs::directory_iterator(m_Root / "shots", ignored)) {
        if (entry.path().extension() != ".tga") continue;
        const std::string name = entry.path().stem().string();
        std::string bytes = ReadBytes(entry.path()); // read once for both
        // A shot that fails to decode is left out of shots, but its bytes are still kept in
        // shotFiles when asked for.
        if (auto capture = CaptureOfBytes(bytes)) run.shots[name] = std::move(*capture);
        if (options.keepShotFiles) run.shotFiles[name] = std::move(bytes);
    }
    return run;
}

} // namespace testing_support
