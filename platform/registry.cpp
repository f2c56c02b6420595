#include "platform/registry.h"

#include "platform/dynlib.h"
#include "platform/file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Lower-cased, backslash-separated, no leading or trailing separators.
std::string NormaliseKey(const std::string& key) {
    std::string k = Lower(key);
    std::replace(k.begin(), k.end(), '/', '\\');
    while (!k.empty() && k.front() == '\\')
        k.erase(k.begin());
    while (!k.empty() && k.back() == '\\')
        k.pop_back();
    return k;
}

struct RegistryData {
    std::map<std::string, std::map<std::string, std::string>> keys; // key -> name -> value
    std::string problem; // why the file cannot be read; empty when it was read
};

// Read as the configuration is: a UTF-8 byte-order mark and CR LF line ends, as any editor may
// save them, are accepted.
RegistryData Load() {
    RegistryData data;
    std::string text;
    data.problem = ReadHostFile(RegistryFilePath(), text);
    if (!data.problem.empty()) return data;
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::istringstream in(text);
    std::string line, section;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = NormaliseKey(line.substr(1, line.size() - 2));
            data.keys[section];
            inSection = true;
            continue;
        }
        const auto eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        data.keys[section][Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
    }
    return data;
}

} // namespace

std::string RegistryFilePath() {
    if (const char* env = std::getenv("KELMORA_REGISTRY"); env && *env) return env;
    return ProgramDirectory() + "registry.ini";
}

std::string RegistryFileProblem() {
    return Load().problem;
}

bool RegistryKeyExists(const std::string& key) {
    const RegistryData data = Load();
    const std::string k = NormaliseKey(key);
    for (const auto& [name, values] : data.keys) {
        if (name == k) return true;
        if (name.size() > k.size() && name.compare(0, k.size(), k) == 0 && name[k.size()] == '\\')
            return true;
    }
    return false;
}

std::optional<std::string> RegistryReadValue(const std::string& key, const std::string& name) {
    const RegistryData data = Load();
    const auto it = data.keys.find(NormaliseKey(key));
    if (it == data.keys.end()) return std::nullopt;
    const auto v = it->second.find(Lower(name));
    if (v == it->second.end()) return std::nullopt;
    return v->second;
}

} // namespace platform
