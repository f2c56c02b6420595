#include "tests/support/x_server.h"

#include "tests/support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace testing_support {
namespace {

// The program's path along PATH; empty when it is not installed.
std::string FindOnPath(const std::string& p_Name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / p_Name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// The tools the tests run against the server, each from its own package.
constexpr const char* kTools[] = {"xwininfo", "xdotool"};

// Reads what the server writes on the pipe until its end of line; polled a bounded number of
// times, each up to 100 ms, as the server starts.
std::string ReadDisplayNumber(int p_Fd) {
    std::string number;
    for (int polls = 0; polls < 100; ++polls) {
        pollfd p{p_Fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t n = read(p_Fd, &c, 1);
        if (n <= 0) return {};
        if (c == '\n') return number;
        number += c;
    }
    return {};
}

} // namespace

XServer::XServer(int p_Width, int p_Height) {
    for (const char* tool : kTools)
        if (FindOnPath(tool).empty()) m_Unavailable += std::string(m_Unavailable.empty() ? "" : ", ") + tool;
    if (!m_Unavailable.empty()) {
        m_Unavailable = "X tools not installed: " + m_Unavailable;
        return;
    }
    const std::string server = FindOnPath("Xvfb");
    if (server.empty()) {
        m_Unavailable = "Xvfb not installed";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_Unavailable = "no pipe for Xvfb";
        return;
    }
    const std::string screen = std::to_string(p_Width) + "x" + std::to_string(p_Height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    // The reading end stays here; programs other threads start meanwhile do not hold it.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Made before the fork: between fork and exec the child calls only what is safe there, as
    // other threads may hold the allocator's lock.
    m_Pid = fork();
    if (m_Pid == 0) {
        // The server picks a free display number and writes it on the pipe once it listens.
        execl(server.c_str(), server.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (m_Pid < 0) {
        close(fds[0]);
        m_Unavailable = "cannot start Xvfb";
        return;
    }
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        m_Unavailable = "Xvfb did not start";
        return;
    }
    m_Display = ":" + number;
}

XServer::~XServer() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGTERM);
    int status = 0;
    waitpid(m_Pid, &status, 0);
}

bool XServer::RunTool(const std::string& p_Tool, const std::vector<std::string>& p_Args,
                      std::string& p_Output) const {
    if (!m_Unavailable.empty()) return false;
    const ProgramResult result = RunProgram(FindOnPath(p_Tool), p_Args, {"DISPLAY=" + m_Display}, {}, 30);
    p_Output = result.output;
    return result.exitCode == 0;
}

std::vector<XWindow> XServer::TopLevelWindows() const {
    std::vector<XWindow> windows;
    std::string tree;
    if (!RunTool("xwininfo", {"-root", "-children"}, tree)) return windows;
    // A child line: "     0x200002 "title": ("name" "class")  800x600+0+0  +0+0"
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t id = line.find_first_not_of(' ');
        if (id == std::string::npos || line.compare(id, 2, "0x") != 0) continue;
        XWindow window;
        window.id = line.substr(id, line.find(' ', id) - id);
        std::string info;
        if (!RunTool("xwininfo", {"-id", window.id}, info)) continue;
        const auto value = [&](const std::string& p_Key) {
            const std::size_t at = info.find(p_Key);
            return at == std::string::npos
                       ? std::string()
                       : info.substr(at + p_Key.size(), info.find('\n', at) - at - p_Key.size());
        };
        window.width = std::atoi(value("Width: ").c_str());
        window.height = std::atoi(value("Height: ").c_str());
        window.viewable = value("Map State: ") == "IsViewable";
        windows.push_back(window);
    }
    return windows;
}

bool XServer::Type(const std::string& p_Keys) const {
    std::string output;
    return RunTool("xdotool", {"key", p_Keys}, output);
}

} // namespace testing_support
