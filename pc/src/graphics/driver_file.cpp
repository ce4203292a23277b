/*
 * Finds a driver description by name and turns its text into a checked DriverDescription.
 * LoadDriverDescription searches the caller's directory first, then those from
 * KernelDriverDirectories, and the first matching file decides the result even when it cannot be
 * read or parsed. The text is read whole under a size limit and parsed line by line, and the
 * caller's description is replaced only when every line has passed. Failures come back as a
 * graphics error code with a message naming the place.
 */
#include "driver_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/graphics.h"

#ifndef PIXKIT_INSTALLED_DRIVER_DIR
// An empty default means no such directory: KernelDriverDirectories leaves empty names out, and
// InBuildTree answers false for an empty build directory.
#define PIXKIT_INSTALLED_DRIVER_DIR ""
#endif
#ifndef PIXKIT_SOURCE_DRIVER_DIR
#define PIXKIT_SOURCE_DRIVER_DIR ""
#endif
#ifndef PIXKIT_BUILD_DIR
#define PIXKIT_BUILD_DIR ""
#endif

namespace pc {
namespace {

constexpr std::size_t kMaxDescriptionBytes = 65536;

// The views point into the caller's text and last only as long as it does. A carriage return
// counts as a blank, so files with CRLF line ends parse the same.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A decimal number within [low, high], or -1.
int Number(std::string_view word, int low, int high) {
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow. Leading zeros
    // count: "00640" gives 640, but "000640" is refused.
    if (word.empty() || word.size() > 5) return -1;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high ? value : -1;
}

bool DeviceName(std::string_view word) {
    if (word.empty() || word.size() > 32) return false;
    // Spelled-out ranges keep the answer independent of the locale, which isalnum would not.
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string ExecutableDirectory() {
    char buffer[4096];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the length must be passed on.
    std::string path(buffer, static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The entry of `directory` named `file` without regard to case (an exact
// match first), or "".
std::string FindFile(const std::string &directory, const std::string &file) {
    if (directory.empty()) return {};
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir) return {};
    std::vector<std::string> matches;
    while (dirent *entry = ::readdir(dir.get())) {
        // Directory entries hold no slash, so a name containing one matches nothing and the search
        // stays inside this directory.
        if (::strcasecmp(entry->d_name, file.c_str()) == 0) matches.emplace_back(entry->d_name);
    }
    if (matches.empty()) return {};
    // readdir gives entries in no fixed order; sorting makes the choice repeatable. Asked for
    // "ega.bgi" with "Ega.bgi" and "EGA.BGI" present, it picks "EGA.BGI", as capitals sort first.
    std::sort(matches.begin(), matches.end());
    auto exact = std::find(matches.begin(), matches.end(), file);
    std::string separator = directory.back() == '/' ? "" : "/";
    return directory + separator + (exact != matches.end() ? *exact : matches.front());
}

// Reads a whole (small) file; grOk, grIOerror or grInvalidDriver (too big).
int ReadSmallFile(const std::string &path, std::string *text, std::string *message) {
    // Not blocking, so that a pipe of that name cannot make the open wait.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *message = path + ": " + std::strerror(errno);
        return grIOerror;
    }
    struct stat info{};
    // Checked on the open descriptor rather than the path, so the file examined is the one read
    // below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *message = path + ": not a regular file";
        ::close(fd);
        return grIOerror;
    }
    text->clear();
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *message = path + ": " + std::strerror(errno);
            ::close(fd);
            return grIOerror;
        }
        if (got == 0) break;
        text->append(buffer, static_cast<std::size_t>(got));
        // Tested after each block, so reading stops at most 4096 bytes past the limit, even if the
        // file keeps growing. Exactly 65536 bytes still pass.
        if (text->size() > kMaxDescriptionBytes) {
            *message = path + ": too large for a driver description";
            ::close(fd);
            return grInvalidDriver;
        }
    }
    ::close(fd);
    return grOk;
}

} // namespace

// The pointer leads into `modes` and is good only until that vector changes. The parser uses this
// same search to catch duplicates.
const ModeInfo *DriverDescription::FindMode(int number) const {
    for (const auto &mode : modes)
        if (mode.number == number) return &mode;
    return nullptr;
}

int ParseDriverDescription(std::string_view text, const std::string &origin, DriverDescription *out,
                           std::string *message) {
    // Filled locally and moved to *out at the very end, so a failed parse leaves the caller's
    // description as it was.
    DriverDescription description;
    bool have_format = false;
    int line_number = 0;
    // Captures line_number by reference, so each message carries the line reached at the time of
    // the failure.
    auto fail = [&](int code, const std::string &what) {
        *message = origin + ":" + std::to_string(line_number) + ": " + what;
        return code;
    };
    std::size_t position = 0;
    while (position <= text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++line_number;
        // Cut before the zero-byte test, so only the part ahead of the # is held to it.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (line.find('\0') != std::string_view::npos) return fail(grInvalidDriver, "not a text file");
        auto words = Words(line);
        if (words.empty()) continue;
        // The format line must be the first statement, though blank and comment lines may precede
        // it. Later statements are looked at only once the version is known to be 1.
        if (!have_format) {
            if (words[0] != "pixkit-bgi" || words.size() != 2)
                return fail(grInvalidDriver, "not a driver description (\"pixkit-bgi 1\" expected first)");
            if (words[1] != "1") return fail(grInvalidVersion, "unknown format version " + std::string(words[1]));
            have_format = true;
        } else if (words[0] == "device") {
            if (words.size() != 2 || !DeviceName(words[1]))
                return fail(grInvalidDriver, "device needs one name of 1 to 32 letters, digits or _");
            if (!description.device.empty()) return fail(grInvalidDriver, "device named twice");
            description.device = std::string(words[1]);
        } else if (words[0] == "mode") {
            if (words.size() != 5) return fail(grInvalidDriver, "mode needs number, width, height, colours");
            // Number returns -1 for a malformed or out-of-range word, and the tests below turn
            // that into messages. "mode 1 640 480 16" becomes {1, 640, 480, 16}.
            ModeInfo mode{Number(words[1], 0, 99), Number(words[2], 1, 1600), Number(words[3], 1, 1200),
                          Number(words[4], 2, 256)};
            if (mode.number < 0) return fail(grInvalidDriver, "mode number must be 0 to 99");
            if (mode.width < 0 || mode.height < 0)
                return fail(grInvalidDriver, "mode size must be 1x1 to 1600x1200");
            // Also catches the -1 from Number, besides values such as 3 that lie in its range but
            // are not allowed.
            if (mode.colors != 2 && mode.colors != 4 && mode.colors != 16 && mode.colors != 256)
                return fail(grInvalidDriver, "colours must be 2, 4, 16 or 256");
            if (description.FindMode(mode.number))
                return fail(grInvalidDriver, "mode " + std::to_string(mode.number) + " listed twice");
            description.modes.push_back(mode);
        } else {
            return fail(grInvalidDriver, "unknown statement \"" + std::string(words[0]) + "\"");
        }
    }
    // Reached with no format line when the text holds only blanks and comments. The errors from
    // here on name the last line counted.
    if (!have_format) return fail(grInvalidDriver, "empty driver description");
    if (description.device.empty()) return fail(grInvalidDriver, "no device line");
    if (description.modes.empty()) return fail(grInvalidDriver, "no mode line");
    *out = std::move(description);
    return grOk;
}

namespace {

// Whether `directory` lies in the build tree this kernel was built in.
bool InBuildTree(const std::string &directory) {
    if (directory.empty() || PIXKIT_BUILD_DIR[0] == '\0') return false;
    // The kernel reports /proc/self/exe with symbolic links resolved, so the build directory must
    // be resolved too before the two are compared.
    std::unique_ptr<char, void (*)(void *)> build(::realpath(PIXKIT_BUILD_DIR, nullptr), ::free);
    if (!build) return false;
    const std::string tree = std::string(build.get()) + "/";
    // The slash on both sides makes whole path components match: with the tree /a/build, both
    // /a/build and /a/build/bin are inside, but /a/build2 is not.
    return (directory + "/").compare(0, tree.size(), tree) == 0;
}

} // namespace

std::vector<std::string> KernelDriverDirectories() {
    std::vector<std::string> directories;
    auto add = [&](std::string directory) {
        // Compares spelling only, so one directory written in two ways is listed twice; the search
        // then merely looks there again.
        if (!directory.empty() && std::find(directories.begin(), directories.end(), directory) == directories.end())
            directories.push_back(std::move(directory));
    };
    const std::string exe = ExecutableDirectory();
    // A program run from the build tree uses the source drivers alone, so installed descriptions
    // cannot stand in for a missing one.
    if (InBuildTree(exe)) {
        add(PIXKIT_SOURCE_DRIVER_DIR);
        return directories;
    }
    if (!exe.empty()) add(exe + "/../share/pixkit/drivers");
    add(PIXKIT_INSTALLED_DRIVER_DIR);
    return directories;
}

int LoadDriverDescription(const std::string &name, const std::string &first_directory, DriverDescription *out,
                          std::string *message) {
    std::vector<std::string> directories;
    if (!first_directory.empty()) directories.push_back(first_directory);
    for (auto &directory : KernelDriverDirectories()) directories.push_back(std::move(directory));
    const std::string file = name + ".bgi";
    for (const auto &directory : directories) {
        std::string path = FindFile(directory, file);
        // A directory that is missing or cannot be opened also yields an empty path, and the
        // search moves on.
        if (path.empty()) continue;
        std::string text;
        // A file that was found but fails to load ends the search; a later directory is not tried
        // in its place.
        if (int result = ReadSmallFile(path, &text, message); result != 0) return result;
        return ParseDriverDescription(text, path, out, message);
    }
    *message = "no driver description " + file + " in";
    // Lists the directories in the order they were searched.
    for (const auto &directory : directories) *message += " " + directory;
    return grFileNotFound;
}

} // namespace pc
