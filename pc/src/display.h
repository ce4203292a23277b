// The shared display: the adapter's memories and state in one file that
// every program of the virtual PC maps, so that one screen outlives the
// program that drew it.
//
// Layout of the file (all fields native-endian; one machine):
//   DisplayHeader                    magic, version, size of the whole file
//   DrawerRecord                     who draws on it, since when
//   AdapterState                     mode, geometry, palette, text cursor
//   hercules[65536]                  page 0 then page 1, interleaved rows
//   text[25][80]                     character and attribute per cell
//   linear[kLinearBytes]             one byte per pixel, row after row
//   marks                            text and lines the graphics kernel drew
//
// Writers store straight into the mapping: no system call and no lock. The
// file is locked (byte 0, an open-file lock) only while it is checked and
// initialised. The program that draws on it holds a second lock (byte 1)
// for as long as it runs, so that no other program draws on it meanwhile;
// readers only look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pc {

inline constexpr int kMaxWidth = 1600;  // largest mode a driver may declare
inline constexpr int kMaxHeight = 1200;
inline constexpr std::size_t kLinearBytes = std::size_t{kMaxWidth} * kMaxHeight;
inline constexpr std::size_t kHerculesBytes = 65536;
inline constexpr std::size_t kHerculesPageBytes = 32768;
inline constexpr int kHerculesWidth = 720;
inline constexpr int kHerculesHeight = 348;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

// Byte offset of Hercules row y (0..347 shown; up to 363 in the page).
constexpr std::size_t HerculesRowOffset(int y) {
    return static_cast<std::size_t>(y % 4) * 8192 + static_cast<std::size_t>(y / 4) * 90;
}

enum class Memory : uint32_t { None = 0, Hercules = 1, Linear = 2 };

struct DisplayHeader {
    char magic[8];     // "PIXKITDS"
    uint32_t version;  // kDisplayVersion
    uint32_t size;     // sizeof(DisplayMemory)
};

// The program that took the display for drawing; valid only while the
// drawing lock is held.
struct DrawerRecord {
    uint64_t since_ns; // CLOCK_MONOTONIC when it took the display
    int32_t pid;
    uint32_t reserved;
};

struct TextCell {
    uint8_t character;
    uint8_t attribute;
};

struct AdapterState {
    uint32_t graphics;   // 1 while in graphics mode
    // The current graphics mode, or the last one in text mode; driver 0 and
    // Memory::None before any.
    int32_t driver;
    int32_t mode;
    int32_t width;
    int32_t height;
    int32_t colors;
    Memory memory;
    uint32_t changes;    // bumped at every mode change
    uint8_t palette[256][3]; // 6-bit red, green, blue
    uint8_t text_mode;   // C80, ...
    uint8_t cursor_x;    // 0..79
    uint8_t cursor_y;    // 0..24
    uint8_t reserved;
};

// Text the graphics kernel drew with its font and the straight lines it
// drew, remembered so that a monitor that cannot show the screen's pixels
// sharply (a terminal's symbols) can show them as characters. A mark holds
// only while the screen's pixels still match it: whatever is drawn over it
// takes it away without the kernel knowing.
inline constexpr int kMarkCount = 32;
inline constexpr int kMarkText = 80;

enum class MarkKind : uint8_t { None = 0, Text = 1, Line = 2 };

struct ScreenMark {
    MarkKind kind;
    uint8_t colour;   // the colour drawn with
    uint8_t length;   // characters of text
    uint8_t exclusive; // a line drawn by exclusive or
    int16_t x, y;     // text: its top left pixel; line: one end
    int16_t x2, y2;   // line: the other end (the same row or column)
    uint32_t check;   // line: a hash of its pixels as drawn
    char text[kMarkText];
};

struct ScreenMarks {
    uint32_t changes; // AdapterState::changes of the mode the marks are in
    uint32_t next;    // the mark to use next, modulo kMarkCount
    ScreenMark marks[kMarkCount];
};

struct DisplayMemory {
    DisplayHeader header;
    DrawerRecord drawer;
    AdapterState state;
    alignas(64) uint8_t hercules[kHerculesBytes];
    TextCell text[kTextRows][kTextColumns];
    alignas(64) uint8_t linear[kLinearBytes];
    ScreenMarks marks;
};

inline constexpr uint32_t kDisplayVersion = 3;

// The adapter's graphics geometry if the state holds a consistent one
// (a damaged or foreign file cannot make a reader leave the buffers).
struct Geometry {
    Memory memory = Memory::None;
    int width = 0;
    int height = 0;
    int colors = 0;
};
Geometry CheckedGeometry(const AdapterState &state);

// Puts a fresh state into *display: text mode, blank text screen, no
// graphics mode yet, both graphics memories zero, default palette.
void InitialiseDisplay(DisplayMemory *display);

// The mapping of one shared display file, for the life of the object.
class SharedDisplay {
public:
    // Opens (creating it and its directory if needed) and maps the file;
    // on failure returns nullptr and says why in *why. With
    // `own_directory` (the default locations) the directory must be the
    // user's own, not a symbolic link, and is kept at mode 0700; otherwise
    // a missing directory is created at mode 0700.
    static std::unique_ptr<SharedDisplay> Open(const std::string &path, bool own_directory,
                                               std::string *why);

    // For a program that only looks (a reader, and every program until it
    // first draws): the display file at `path` mapped as it is, never
    // created, initialised or replaced. Where the file holds no display of
    // this version yet (empty, another version's, damaged), or is missing
    // (*missing set), a blank screen of the program's own in no file, as a
    // new display would be (Blank). nullptr with *why when refused.
    static std::unique_ptr<SharedDisplay> OpenToRead(const std::string &path, bool *missing, std::string *why);
    // A blank screen standing for the display at `path`, in no file: the
    // program draws on a file only once it takes one (TakeForDrawing
    // refuses this one; Become puts a file in its place). nullptr with
    // *why when the system has no memory for it.
    static std::unique_ptr<SharedDisplay> Blank(const std::string &path, std::string *why);
    // For a default place, before any file in the folder of `path` is
    // opened: false with *why when the folder exists but is not the user's
    // own (see Open); *exists says whether it exists. Creates nothing.
    static bool LookAtDirectory(const std::string &path, bool *exists, std::string *why);

    ~SharedDisplay();
    SharedDisplay(const SharedDisplay &) = delete;
    SharedDisplay &operator=(const SharedDisplay &) = delete;

    DisplayMemory &memory() { return *memory_; }
    const std::string &path() const { return path_; }
    // False for a Blank screen.
    bool in_file() const { return fd_ >= 0; }
    // True when the file had to be initialised on opening.
    bool initialised() const { return initialised_; }

    // Takes the display for drawing: true when no other live program
    // draws on it (and its path still names it); it is then this
    // program's until the object goes.
    bool TakeForDrawing();
    bool taken() const { return taken_; }
    // True while the path still names this file.
    bool StillNamed() const;

    // Puts `other`'s file in this mapping's place, at the same address, so
    // that every pointer into the memory stays valid and now reaches the
    // other file; `other` is used up. False (this one unusable) if the
    // system cannot map it.
    bool Become(std::unique_ptr<SharedDisplay> other);

    // Removes what programs that died while they made a display beside the
    // display file at `path` (or beside its numbered ones) left behind:
    // the files "NAME[.N].new-XXXXXX" that no live program is making.
    static void RemoveLeftovers(const std::string &path);

    // The drawer of the display file at `path` while a live program draws
    // on it; nullopt when none does (or there is no such display). Looks
    // without changing anything.
    static std::optional<DrawerRecord> LiveDrawer(const std::string &path);

private:
    SharedDisplay() = default;
    static std::unique_ptr<SharedDisplay> Make(DisplayMemory *memory, int fd, const std::string &path,
                                               bool initialised);
    DisplayMemory *memory_ = nullptr; // the mapping, unmapped by the destructor
    int fd_ = -1;                     // the file, kept open for the drawing lock; none for a Blank one
    std::string path_;
    bool initialised_ = false;
    bool taken_ = false;
};

// The standard palettes, 6-bit per component.
void DefaultPalette(uint8_t (*palette)[3], int colors);

} // namespace pc
