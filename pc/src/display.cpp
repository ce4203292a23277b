#include "display.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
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

// The file open as `fd` under a number above the standard descriptors
// (0, 1, 2), so that a program started with one of them closed never
// writes its messages into it: `fd` itself, or a copy (and `fd` closed).
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// The folder of the display at `path`; "" for the current or root folder.
std::string DirectoryOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The folder of the display at `path` as a message or a directory walk
// names it: "/" for a display at the root, "." for a bare file name.
std::string FolderOf(const std::string &path) {
    const std::string directory = DirectoryOf(path);
    if (!directory.empty()) return directory;
    return path.starts_with('/') ? "/" : ".";
}

// True when `directory` (at a default place) is the user's own folder and
// no symbolic link; it is made private when others may look into it.
bool CheckOwnDirectory(const std::string &directory, std::string *why) {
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

// Makes sure the directory holding the display exists; see Open.
bool PrepareDirectory(const std::string &path, bool own_directory, std::string *why) {
    const std::string directory = DirectoryOf(path);
    if (directory.empty() || ::mkdir(directory.c_str(), 0700) == 0) return true;
    // The user's cache folder may not exist yet: it is made private, too.
    const std::string up = DirectoryOf(directory);
    if (errno == ENOENT && own_directory && !up.empty() && ::mkdir(up.c_str(), 0700) == 0 &&
        ::mkdir(directory.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        *why = Reason("cannot create " + directory);
        return false;
    }
    return !own_directory || CheckOwnDirectory(directory, why);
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

constexpr std::size_t kSize = sizeof(DisplayMemory);
constexpr const char *kNoPlace =
    "no folder of the user's own for the display (set PIXKIT_DISPLAY, XDG_RUNTIME_DIR or HOME)";

// What opening the file at a path came to.
struct Opening {
    enum class Outcome {
        Mapped,  // `memory` maps a sound display
        Missing, // no file there: make one
        Blank,   // for a reader: a file that holds no display of this version yet
        Changed, // the file was replaced meanwhile: open again
        Failed,  // refused or broken; *why says why
    } outcome = Outcome::Failed;
    DisplayMemory *memory = nullptr;
    int fd = -1; // with `memory`: the file, for the caller to close
    bool initialised = false;
};

Opening Failed(std::string *why, const std::string &reason) {
    *why = reason;
    return {};
}

DisplayMemory *Map(int fd) {
    void *mapping = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return mapping == MAP_FAILED ? nullptr : static_cast<DisplayMemory *>(mapping);
}

// The bytes of the file's locks (open-file locks, which belong to the open
// file and end with it): byte 0 while the file is checked and initialised,
// byte 1 while a program draws on it.
constexpr off_t kCheckingByte = 0;
constexpr off_t kDrawingByte = 1;

struct flock LockRequest(short type, off_t byte) {
    struct flock request{};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = byte;
    request.l_len = 1;
    return request;
}

// Holds the checking lock on a descriptor for the life of the object.
struct FileLock {
    int fd = -1;
    bool Take(int descriptor) {
        struct flock request = LockRequest(F_WRLCK, kCheckingByte);
        while (::fcntl(descriptor, F_OFD_SETLKW, &request) != 0)
            if (errno != EINTR) return false;
        fd = descriptor;
        return true;
    }
    ~FileLock() {
        if (fd < 0) return;
        struct flock request = LockRequest(F_UNLCK, kCheckingByte);
        ::fcntl(fd, F_OFD_SETLK, &request);
    }
};

// True when the path still names the file open as `fd`.
bool StillThere(const std::string &path, int fd) {
    struct stat named{}, open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Gives the file open as `fd` (the display at `path`, or one made for it)
// the display's size with every block of it reserved, so that a full file
// system is a failure here, never a signal when the mapping is written.
bool Reserve(int fd, const std::string &path, std::string *why) {
    int error = 0;
    while ((error = ::posix_fallocate(fd, 0, static_cast<off_t>(kSize))) == EINTR) {
    }
    if (error == 0) return true;
    errno = error;
    const std::string folder = FolderOf(path);
    *why = error == ENOSPC || error == EDQUOT ? Reason("no room for a display in " + folder)
                                              : Reason("cannot size " + path);
    return false;
}

// Makes a fresh display beside `path` and puts it there: as a new name
// (when another program made one meanwhile, that one is used) or over the
// file there (`replace`). Programs that map the old file keep it.
Opening MakeFresh(const std::string &path, bool replace, std::string *why) {
    std::string temporary = path + ".new-XXXXXX";
    FileHandle file;
    file.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file.fd < 0) return Failed(why, Reason("cannot create a display beside " + path));
    struct Remove {
        const std::string &name;
        ~Remove() { ::unlink(name.c_str()); } // gone once linked or renamed, too
    } remove{temporary};
    file.fd = AboveStandard(file.fd);
    if (file.fd < 0 || ::fchmod(file.fd, 0600) != 0) return Failed(why, Reason("cannot create " + path));
    // Locked while it is made, so that no one takes it for a dead
    // program's left-over (see RemoveLeftovers); one taken away before
    // that is made again.
    FileLock making;
    if (!making.Take(file.fd)) return Failed(why, Reason("cannot lock " + path));
    if (!StillThere(temporary, file.fd)) return {Opening::Outcome::Changed};
    if (!Reserve(file.fd, path, why)) return {};
    Opening opening{Opening::Outcome::Mapped};
    opening.memory = Map(file.fd);
    if (!opening.memory) return Failed(why, Reason("cannot map " + path));
    InitialiseDisplay(opening.memory);
    opening.initialised = true;
    const int put = replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str());
    if (put == 0) {
        std::swap(opening.fd, file.fd);
        return opening;
    }
    const int error = errno;
    ::munmap(opening.memory, kSize);
    if (!replace && error == EEXIST) return {Opening::Outcome::Changed};
    errno = error;
    return Failed(why, Reason("cannot create " + path));
}

// Opens a file of the display's folder (never following a symbolic link,
// never waiting for a FIFO's writer) above the standard descriptors.
int OpenInPlace(const std::string &path, int flags) {
    return AboveStandard(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// The display file at `path` opened and locked for checking, if it is a
// regular file of the user's own; the outcome Mapped means opened.
Opening OpenChecked(const std::string &path, FileHandle &file, FileLock &lock, std::string *why) {
    file.fd = OpenInPlace(path, O_RDWR);
    if (file.fd < 0 && errno == ENOENT) return {Opening::Outcome::Missing};
    if (file.fd < 0) return Failed(why, errno == ELOOP ? path + " is a symbolic link" : Reason(path));
    struct stat info{};
    if (::fstat(file.fd, &info) != 0) return Failed(why, Reason(path));
    if (!S_ISREG(info.st_mode)) return Failed(why, path + " is not a regular file");
    if (info.st_uid != ::geteuid()) return Failed(why, path + " belongs to another user");
    if (!lock.Take(file.fd)) return Failed(why, Reason("cannot lock " + path));
    if (!StillThere(path, file.fd)) return {Opening::Outcome::Changed};
    return {Opening::Outcome::Mapped};
}

// Opens the file at `path` if there is one and maps it when it is a display
// of this version. An empty file, or a display of another version or size,
// is replaced by a fresh one (for a reader, `may_change` false: Blank, and
// the file left as it is); only a display's own magic makes a file
// replaceable: any other file is refused and left as it was. While the file
// is checked and replaced it holds the checking lock, so that two programs
// starting together do not both initialise or replace it; one that waited
// finds the name moved on and opens the new file.
Opening OpenExisting(const std::string &path, bool may_change, std::string *why) {
    FileHandle file;
    FileLock lock;
    if (Opening opened = OpenChecked(path, file, lock, why); opened.outcome != Opening::Outcome::Mapped)
        return opened;
    struct stat info{};
    if (::fstat(file.fd, &info) != 0) return Failed(why, Reason(path));
    const Opening blank{Opening::Outcome::Blank};
    if (info.st_size == 0) return may_change ? MakeFresh(path, true, why) : blank;
    DisplayHeader header{};
    const ssize_t got = ::pread(file.fd, &header, sizeof header, 0);
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        return Failed(why, path + " is not a pixkit display (it is left as it is; name another file, "
                                  "or remove it)");
    // Another version's display: a program may still have it mapped, so it
    // is replaced by a new file, never shrunk.
    if (static_cast<std::size_t>(info.st_size) != kSize) return may_change ? MakeFresh(path, true, why) : blank;
    Opening opening{Opening::Outcome::Mapped};
    opening.memory = Map(file.fd);
    if (!opening.memory) return Failed(why, Reason("cannot map " + path));
    if (!HeaderMatches(*opening.memory) || !StateIsSound(opening.memory->state)) {
        // The same size: in place, in room reserved first.
        if (!may_change || !Reserve(file.fd, path, why)) {
            ::munmap(opening.memory, kSize);
            return may_change ? Opening{} : blank;
        }
        InitialiseDisplay(opening.memory);
        opening.initialised = true;
    }
    std::swap(opening.fd, file.fd);
    return opening;
}

// True when `name` is that of a display being made beside the display
// file `display` or one of its numbered ones: "display[.N].new-XXXXXX".
bool IsMakingName(const std::string &name, const std::string &display) {
    if (name.compare(0, display.size(), display) != 0) return false;
    std::size_t at = display.size();
    if (name.size() > at + 1 && name[at] == '.' && std::isdigit(static_cast<unsigned char>(name[at + 1])))
        for (++at; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]));) ++at;
    constexpr std::string_view kNew = ".new-";
    if (name.compare(at, kNew.size(), kNew) != 0 || name.size() != at + kNew.size() + 6) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at + kNew.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes the file at `path` if it is the user's own and no live program
// holds it locked as one it makes.
void RemoveIfAbandoned(const std::string &path) {
    FileHandle file;
    file.fd = OpenInPlace(path, O_RDWR);
    struct stat info{};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return;
    struct flock request = LockRequest(F_WRLCK, kCheckingByte);
    if (::fcntl(file.fd, F_OFD_SETLK, &request) == 0 && StillThere(path, file.fd)) ::unlink(path.c_str());
}

} // namespace

void SharedDisplay::RemoveLeftovers(const std::string &path) {
    const std::string folder = FolderOf(path);
    const std::string display = path.substr(path.rfind('/') + 1);
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (IsMakingName(name, display)) RemoveIfAbandoned(folder + "/" + name);
    }
}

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
    std::memset(&display->drawer, 0, sizeof display->drawer);
    std::memset(&display->state, 0, sizeof display->state);
    std::memset(display->hercules, 0, sizeof display->hercules);
    std::memset(display->linear, 0, sizeof display->linear);
    std::memset(&display->marks, 0, sizeof display->marks);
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
    if (path.empty()) {
        *why = kNoPlace;
        return nullptr;
    }
    if (!PrepareDirectory(path, own_directory, why)) return nullptr;
    // A few rounds: another program may make or replace the file meanwhile.
    for (int round = 0; round < 8; ++round) {
        Opening opening = OpenExisting(path, true, why);
        if (opening.outcome == Opening::Outcome::Failed) return nullptr;
        if (opening.outcome == Opening::Outcome::Missing) {
            opening = MakeFresh(path, false, why);
            if (opening.outcome == Opening::Outcome::Failed) return nullptr;
        }
        if (opening.outcome == Opening::Outcome::Mapped)
            return Make(opening.memory, opening.fd, path, opening.initialised);
    }
    *why = path + " keeps changing while it is opened";
    return nullptr;
}

std::unique_ptr<SharedDisplay> SharedDisplay::OpenToRead(const std::string &path, bool *missing, std::string *why) {
    if (path.empty()) {
        *why = kNoPlace;
        return nullptr;
    }
    for (int round = 0; round < 8; ++round) {
        Opening opening = OpenExisting(path, false, why);
        switch (opening.outcome) {
        case Opening::Outcome::Failed: return nullptr;
        case Opening::Outcome::Mapped: return Make(opening.memory, opening.fd, path, opening.initialised);
        case Opening::Outcome::Changed: continue;
        case Opening::Outcome::Missing: *missing = true; return Blank(path, why);
        case Opening::Outcome::Blank: return Blank(path, why);
        }
    }
    *why = path + " keeps changing while it is opened";
    return nullptr;
}

std::unique_ptr<SharedDisplay> SharedDisplay::Blank(const std::string &path, std::string *why) {
    void *mapping = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        *why = Reason("no memory for a blank screen");
        return nullptr;
    }
    InitialiseDisplay(static_cast<DisplayMemory *>(mapping));
    return Make(static_cast<DisplayMemory *>(mapping), -1, path, true);
}

std::unique_ptr<SharedDisplay> SharedDisplay::Make(DisplayMemory *memory, int fd, const std::string &path,
                                                   bool initialised) {
    std::unique_ptr<SharedDisplay> display(new SharedDisplay);
    display->memory_ = memory;
    display->fd_ = fd;
    display->path_ = path;
    display->initialised_ = initialised;
    return display;
}

bool SharedDisplay::LookAtDirectory(const std::string &path, bool *exists, std::string *why) {
    const std::string directory = DirectoryOf(path);
    struct stat info{};
    *exists = directory.empty() || ::lstat(directory.c_str(), &info) == 0 || errno != ENOENT;
    return !*exists || directory.empty() || CheckOwnDirectory(directory, why);
}

SharedDisplay::~SharedDisplay() {
    if (memory_) ::munmap(memory_, sizeof(DisplayMemory));
    if (fd_ >= 0) ::close(fd_); // and with it the locks
}

bool SharedDisplay::TakeForDrawing() {
    if (taken_) return true;
    struct flock request = LockRequest(F_WRLCK, kDrawingByte);
    if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &request) != 0) return false;
    if (!StillThere(path_, fd_)) { // removed or replaced meanwhile: no one would see it
        request.l_type = F_UNLCK;
        ::fcntl(fd_, F_OFD_SETLK, &request);
        return false;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    memory_->drawer.since_ns = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    memory_->drawer.pid = static_cast<int32_t>(::getpid());
    taken_ = true;
    return true;
}

bool SharedDisplay::Become(std::unique_ptr<SharedDisplay> other) {
    // MAP_FIXED swaps the pages at once: no moment without a mapping.
    if (::mmap(memory_, kSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, other->fd_, 0) == MAP_FAILED)
        return false;
    ::munmap(other->memory_, kSize);
    other->memory_ = nullptr;
    std::swap(fd_, other->fd_);
    std::swap(path_, other->path_);
    initialised_ = other->initialised_;
    taken_ = other->taken_;
    return true;
}

bool SharedDisplay::StillNamed() const { return fd_ >= 0 && StillThere(path_, fd_); }

std::optional<DrawerRecord> SharedDisplay::LiveDrawer(const std::string &path) {
    FileHandle file;
    file.fd = OpenInPlace(path, O_RDONLY);
    struct stat info{};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        static_cast<std::size_t>(info.st_size) != kSize)
        return std::nullopt;
    struct flock request = LockRequest(F_WRLCK, kDrawingByte);
    if (::fcntl(file.fd, F_OFD_GETLK, &request) != 0 || request.l_type == F_UNLCK) return std::nullopt;
    DisplayHeader header{};
    DrawerRecord drawer{};
    if (::pread(file.fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kDisplayVersion ||
        ::pread(file.fd, &drawer, sizeof drawer, offsetof(DisplayMemory, drawer)) != static_cast<ssize_t>(sizeof drawer))
        return std::nullopt;
    return drawer;
}

} // namespace pc
