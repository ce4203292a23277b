#include "display.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace pc {
namespace {

static_assert(std::is_trivially_copyable_v<DisplayMemory>);
constexpr char kMagic[8] = {'P', 'I', 'X', 'K', 'I', 'T', 'D', 'S'};

std::string Reason(const std::string &what) { return what + ": " + std::strerror(errno); }

// Closes a descriptor when it goes out of scope.
struct FileHandle {
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
};

// Makes sure the directory holding the display exists; see Open.
bool PrepareDirectory(const std::string &path, bool own_directory, std::string *why) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true; // the current or root directory
    std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) {
        *why = Reason("cannot create " + directory);
        return false;
    }
    if (!own_directory) return true;
    struct stat info{};
    if (::lstat(directory.c_str(), &info) != 0) {
        *why = Reason(directory);
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *why = directory + " is not a directory (symbolic links are refused)";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = directory + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(directory.c_str(), 0700) != 0) {
        *why = Reason("cannot make " + directory + " private");
        return false;
    }
    return true;
}

bool HeaderMatches(const DisplayMemory &display) {
    return std::memcmp(display.header.magic, kMagic, sizeof kMagic) == 0 &&
           display.header.version == kDisplayVersion && display.header.size == sizeof(DisplayMemory);
}

bool StateIsSound(const AdapterState &state) {
    if (state.graphics > 1 || state.cursor_x >= kTextColumns || state.cursor_y >= kTextRows) return false;
    if (state.memory == Memory::None) return state.graphics == 0;
    return CheckedGeometry(state).memory != Memory::None;
}

} // namespace

Geometry CheckedGeometry(const AdapterState &state) {
    Geometry g;
    int colors = state.colors;
    bool colors_ok = colors == 2 || colors == 4 || colors == 16 || colors == 256;
    if (state.memory == Memory::Hercules) {
        if (state.width == kHerculesWidth && state.height == kHerculesHeight && colors == 2)
            g = {Memory::Hercules, kHerculesWidth, kHerculesHeight, 2};
    } else if (state.memory == Memory::Linear) {
        if (state.width >= 1 && state.width <= kMaxWidth && state.height >= 1 && state.height <= kMaxHeight &&
            colors_ok)
            g = {Memory::Linear, state.width, state.height, colors};
    }
    return g;
}

void DefaultPalette(uint8_t (*palette)[3], int colors) {
    static constexpr uint8_t kSixteen[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 256; ++i) {
        uint8_t *entry = palette[i];
        if (i < 16) {
            std::memcpy(entry, kSixteen[i], 3);
        } else if (i < 32 || i >= 248) { // grey ramps
            int step = i < 32 ? i - 16 : i - 248 + 8;
            entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(step * 63 / 15 > 63 ? 63 : step * 63 / 15);
        } else { // a 6 x 6 x 6 colour cube
            int c = i - 32;
            entry[0] = static_cast<uint8_t>(c / 36 * 63 / 5);
            entry[1] = static_cast<uint8_t>(c / 6 % 6 * 63 / 5);
            entry[2] = static_cast<uint8_t>(c % 6 * 63 / 5);
        }
    }
    if (colors == 2) {
        std::memcpy(palette[1], kSixteen[15], 3);
    } else if (colors == 4) {
        static constexpr uint8_t kFour[4][3] = {{0, 0, 0}, {21, 63, 63}, {63, 21, 63}, {63, 63, 63}};
        std::memcpy(palette, kFour, sizeof kFour);
    }
}

void InitialiseDisplay(DisplayMemory *display) {
    std::memset(&display->header, 0, sizeof display->header);
    std::memset(&display->state, 0, sizeof display->state);
    std::memset(display->hercules, 0, sizeof display->hercules);
    std::memset(display->linear, 0, sizeof display->linear);
    for (auto &row : display->text)
        for (auto &cell : row) cell = {' ', 0x07};
    display->state.text_mode = 3; // C80
    DefaultPalette(display->state.palette, 16);
    display->header.version = kDisplayVersion;
    display->header.size = sizeof(DisplayMemory);
    std::memcpy(display->header.magic, kMagic, sizeof kMagic); // valid only when complete
}

std::unique_ptr<SharedDisplay> SharedDisplay::Open(const std::string &path, bool own_directory,
                                                   std::string *why) {
    if (!PrepareDirectory(path, own_directory, why)) return nullptr;
    FileHandle file;
    file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.fd < 0) {
        *why = errno == ELOOP ? path + " is a symbolic link" : Reason(path);
        return nullptr;
    }
    struct stat info{};
    if (::fstat(file.fd, &info) != 0) {
        *why = Reason(path);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = path + " is not a regular file";
        return nullptr;
    }
    if (info.st_uid != ::geteuid()) {
        *why = path + " belongs to another user";
        return nullptr;
    }
    // Only opening and initialising is locked, so that two programs starting
    // together do not both initialise a fresh file.
    while (::flock(file.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            *why = Reason("cannot lock " + path);
            return nullptr;
        }
    }
    constexpr std::size_t kSize = sizeof(DisplayMemory);
    bool fresh = false;
    if (::fstat(file.fd, &info) != 0) {
        *why = Reason(path);
        return nullptr;
    }
    if (static_cast<std::size_t>(info.st_size) != kSize) {
        // A file of another size is no display of this version: start afresh
        // (shrinking to nothing first, so that every byte reads as zero).
        if (::ftruncate(file.fd, 0) != 0 || ::ftruncate(file.fd, static_cast<off_t>(kSize)) != 0) {
            *why = Reason("cannot size " + path);
            return nullptr;
        }
        fresh = true;
    }
    void *mapping = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (mapping == MAP_FAILED) {
        *why = Reason("cannot map " + path);
        return nullptr;
    }
    std::unique_ptr<SharedDisplay> display(new SharedDisplay);
    display->memory_ = static_cast<DisplayMemory *>(mapping);
    display->path_ = path;
    if (fresh || !HeaderMatches(*display->memory_) || !StateIsSound(display->memory_->state)) {
        InitialiseDisplay(display->memory_);
        display->initialised_ = true;
    }
    ::flock(file.fd, LOCK_UN);
    return display;
}

SharedDisplay::~SharedDisplay() {
    if (memory_) ::munmap(memory_, sizeof(DisplayMemory));
}

} // namespace pc
