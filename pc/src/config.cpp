#include "config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "keyscript.h"
#include "setup_failure.h"

namespace pc {
namespace {

// The value of a variable, or nullopt when it is unset or empty.
std::optional<std::string> Variable(const char *name) {
    const char *value = std::getenv(name);
    // An empty value counts as unset, so callers may look at the first character of a result
    // without a length check.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

[[noreturn]] void BadValue(const char *name, const std::string &value, std::string_view expected) {
    std::string message = name;
    message += ": bad value \"" + value + "\" (";
    message.append(expected);
    message += ")";
    SetupFailure(message);
}

// Looks a variable's value up in a table of (word, meaning).
template <class T, std::size_t N>
T Choice(const char *name, const std::pair<std::string_view, T> (&table)[N], T fallback,
         std::string_view expected) {
    auto value = Variable(name);
    if (!value) return fallback;
    // The match is exact, case included: "VGA" is refused where "vga" is accepted.
    for (const auto &[word, meaning] : table)
        if (*value == word) return meaning;
    BadValue(name, *value, expected);
}

} // namespace

// Reads decimal digits and at most one suffix letter, giving nullopt for anything else, including
// signs and spaces. "64K" leaves value 64 and shift 10, so the result is 65536. The largest result
// is 2^63.
std::optional<uint64_t> ParseByteCount(const std::string &text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    std::size_t i = 0;
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Keeps the multiplication within 64 bits; the check after it then enforces the exact
        // limit.
        if (value > kLimit / 10) return std::nullopt; // the next digit would wrap
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > kLimit) return std::nullopt;
    }
    if (i == 0) return std::nullopt;
    int shift = 0;
    // True only when a single character follows the digits, so "10KB" falls to the branch below
    // and is refused.
    if (i + 1 == text.size()) {
        switch (text[i]) {
        case 'K': case 'k': shift = 10; break;
        case 'M': case 'm': shift = 20; break;
        case 'G': case 'g': shift = 30; break;
        default: return std::nullopt;
        }
    } else if (i != text.size()) {
        return std::nullopt;
    }
    // Compared before shifting, since the shift would silently drop high bits. With G the bound is
    // 2^33: 8589934592G is accepted, 8589934593G is not.
    if (value > (kLimit >> shift)) return std::nullopt;
    return value << shift;
}

namespace {

// True when `folder` is a folder of the effective user that no one else
// may write to: not a shared one such as /tmp, nor another user's (as
// root's HOME may be under sudo -E).
bool IsOwnFolder(const std::string &folder) {
    struct stat info{};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The parent folder of an absolute path.
std::string Parent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The folder a variable names if it is absolute and the user's own, or
// missing in a folder of the user's own (where the display makes it).
std::optional<std::string> OwnDirectory(const char *name) {
    auto value = Variable(name);
    if (!value || (*value)[0] != '/') return std::nullopt;
    struct stat info{};
    const bool usable = ::stat(value->c_str(), &info) == 0 ? IsOwnFolder(*value)
                                                           : errno == ENOENT && IsOwnFolder(Parent(*value));
    return usable ? value : std::nullopt;
}

} // namespace

std::string ReadDisplayPath() {
    if (auto path = Variable("PIXKIT_DISPLAY")) return *path;
    // Only folders of the user's own: nothing another user could make first.
    if (auto runtime = OwnDirectory("XDG_RUNTIME_DIR")) return *runtime + "/pixkit/display";
    if (auto cache = OwnDirectory("XDG_CACHE_HOME")) return *cache + "/pixkit/display";
    if (auto home = Variable("HOME"); home && (*home)[0] == '/') {
        // Never a folder in another user's home (root's HOME under sudo -E).
        return IsOwnFolder(*home) ? *home + "/.cache/pixkit/display" : std::string();
    }
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_dir && IsOwnFolder(entry->pw_dir))
        return std::string(entry->pw_dir) + "/.cache/pixkit/display";
    return std::string(); // no place: the display says so
}

bool DisplayPathIsDefault() { return !Variable("PIXKIT_DISPLAY"); }

MonitorChoice ReadMonitorChoice() {
    static constexpr std::pair<std::string_view, MonitorChoice> kTable[] = {
        {"auto", MonitorChoice::Auto}, {"window", MonitorChoice::Window},
        {"terminal", MonitorChoice::Terminal}, {"none", MonitorChoice::None}};
    return Choice("PIXKIT_MONITOR", kTable, MonitorChoice::Auto, "auto, window, terminal or none");
}

AdapterChoice ReadAdapter() {
    // The numbers are the driver and mode numbers of pc/graphics.h: hercules is 7, 0 (HERCMONO,
    // HERCMONOHI), and none carries -2, grNotDetected.
    static constexpr std::pair<std::string_view, AdapterChoice> kTable[] = {
        {"vga", {true, 9, 2}},     {"ega", {true, 3, 1}},      {"ega64", {true, 4, 1}},
        {"egamono", {true, 5, 3}}, {"hercules", {true, 7, 0}}, {"cga", {true, 1, 4}},
        {"mcga", {true, 2, 5}},    {"ibm8514", {true, 6, 1}},  {"att400", {true, 8, 5}},
        {"pc3270", {true, 10, 0}}, {"none", {false, -2, 0}}};
    // The fallback comes from AdapterChoice's own defaults, not from a table row, so editing a row
    // leaves the unset case as it was.
    return Choice("PIXKIT_ADAPTER", kTable, AdapterChoice{},
                  "vga, ega, ega64, egamono, hercules, cga, mcga, ibm8514, att400, pc3270 or none");
}

uint64_t ReadMemoryCapacity() {
    auto value = Variable("PIXKIT_MEMORY");
    if (!value) return uint64_t{1} << 30;
    auto bytes = ParseByteCount(*value);
    if (!bytes) BadValue("PIXKIT_MEMORY", *value, "a byte count with an optional K, M or G");
    return *bytes;
}

Config ReadConfig() {
    Config config;
    config.monitor = ReadMonitorChoice();
    config.display_path = ReadDisplayPath();
    config.display_is_default = DisplayPathIsDefault();
    config.adapter = ReadAdapter();
    if (const char *script = std::getenv("PIXKIT_KEYS")) {
        // Set but empty is a script of no keys: every key is Escape.
        std::string bad_word;
        config.keys = ParseKeyScript(script, &bad_word);
        if (!config.keys)
            SetupFailure("PIXKIT_KEYS: \"" + bad_word + "\" is not a key");
    }
    if (auto tones = Variable("PIXKIT_TONES")) config.tones_path = *tones;
    static constexpr std::pair<std::string_view, bool> kSound[] = {{"on", true}, {"off", false}};
    config.sound = Choice("PIXKIT_SOUND", kSound, true, "on or off");
    config.memory = ReadMemoryCapacity();
    static constexpr std::pair<std::string_view, Phosphor> kPhosphor[] = {
        {"white", Phosphor::White}, {"green", Phosphor::Green}, {"amber", Phosphor::Amber}};
    config.phosphor = Choice("PIXKIT_PHOSPHOR", kPhosphor, Phosphor::White, "white, green or amber");
    static constexpr std::pair<std::string_view, TerminalDrawing> kTerminal[] = {
        {"auto", TerminalDrawing::Auto}, {"kitty", TerminalDrawing::Kitty},
        {"sixel", TerminalDrawing::Sixel}, {"symbols", TerminalDrawing::Symbols}};
    config.terminal = Choice("PIXKIT_TERMINAL", kTerminal, TerminalDrawing::Auto,
                             "auto, kitty, sixel or symbols");
    return config;
}

} // namespace pc
