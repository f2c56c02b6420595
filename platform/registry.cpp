#include "platform/registry.h"

#include "platform/dynlib.h"
#include "platform/file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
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

// Text saved as UTF-16 without its mark: a zero byte beside every ASCII character, all on the
// same side.
bool WideText(const std::string& p_Text) {
    const std::size_t length = std::min<std::size_t>(p_Text.size(), 64) & ~std::size_t{1};
    if (length == 0) return false;
    bool evenZero = true, oddZero = true;
    for (std::size_t at = 0; at < length; at += 2) {
        evenZero = evenZero && p_Text[at] == '\0';
        oddZero = oddZero && p_Text[at + 1] == '\0';
    }
    return evenZero != oddZero;
}

// A CR that ends a line alone: the CRs before an LF (CR LF, CR CR LF) belong to its line end.
bool HasLoneCr(const std::string& p_Text) {
    for (std::size_t at = p_Text.find('\r'); at != std::string::npos; at = p_Text.find('\r', at)) {
        const std::size_t after = p_Text.find_first_not_of('\r', at);
        if (after == std::string::npos || p_Text[after] != '\n') return true;
        at = after;
    }
    return false;
}

// Why the text cannot be taken as a registry file, wherever the fault stands; empty when it is
// text with LF or CR LF line ends. Noise holding a line that happens to look like a section is
// refused for what it is rather than read for that line.
// Offsets count from the start of the file, p_Start (past a UTF-8 mark) being where the text begins.
std::string NotRegistryText(const std::string& p_Text, std::size_t p_Start) {
    if (p_Text.starts_with("\xFF\xFE") || p_Text.starts_with("\xFE\xFF") || WideText(p_Text))
        return "UTF-16 text, UTF-8 or ASCII expected";
    for (std::size_t at = p_Start; at < p_Text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(p_Text[at]);
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F) {
            char where[96];
            std::snprintf(where, sizeof where, "not text: byte 0x%02X at offset %zu", byte, at);
            return where;
        }
    }
    if (HasLoneCr(p_Text)) return "lines end with CR alone, LF or CR LF expected";
    return {};
}

// Read as the configuration is: a UTF-8 byte-order mark and CR LF line ends, as any editor may
// save them, are accepted.
RegistryData Load() {
    RegistryData data;
    std::string text;
    data.problem = ReadHostFile(RegistryFilePath(), text, FileKind::Registry);
    if (!data.problem.empty()) return data;
    const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (text.find_first_not_of(" \t\r\n", start) == std::string::npos) {
        data.problem = "empty";
        return data;
    }
    data.problem = NotRegistryText(text, start);
    if (!data.problem.empty()) return data;
    text.erase(0, start);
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
    if (data.keys.empty()) data.problem = "no [key] section";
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
