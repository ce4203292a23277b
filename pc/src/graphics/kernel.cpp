// The kernel's driver table and mode changes.
#include "kernel.h"

#include <strings.h>

#include <cstdio>

#include "pc/graphics.h"

namespace pc {
namespace {

constexpr std::size_t kMaxUserDrivers = 10;
// User drivers are numbered from here by their position in the table, the standard ones ending at
// PC3270 just below. With ten places the numbers run from 11 to 20.
constexpr int kFirstUserDriver = 11;
constexpr std::size_t kMaxImageBytes = 65536;

// Modes 0 to 3 are 320 x 200 in 4 colours, mode 4 is 640 wide in 2 colours, and mode 5 exists if
// high_height is not 0. So CGA gets five modes and MCGA six.
std::vector<ModeInfo> FourColourModes(int medium_height, int high_height) {
    std::vector<ModeInfo> modes;
    for (int m = 0; m < 4; ++m) modes.push_back({m, 320, 200, 4});
    modes.push_back({4, 640, medium_height, 2});
    if (high_height) modes.push_back({5, 640, high_height, 2});
    return modes;
}

const std::vector<StandardDriver> &StandardDrivers() {
    // The order must follow the driver constants, because FindStandardDriver indexes with the
    // number less one: HERCMONO is 7 and stands in place 6. Being static, the table outlives the
    // pointers handed out from it.
    static const std::vector<StandardDriver> drivers = {
        {"CGA", FourColourModes(200, 0)},
        {"MCGA", FourColourModes(200, 480)},
        {"EGA", {{0, 640, 200, 16}, {1, 640, 350, 16}}},
        {"EGA64", {{0, 640, 200, 16}, {1, 640, 350, 4}}},
        {"EGAMONO", {{0, 640, 350, 2}, {3, 640, 350, 2}}},
        {"IBM8514", {{0, 640, 480, 256}, {1, 1024, 768, 256}}},
        {"HERCMONO", {{0, 720, 348, 2}}},
        {"ATT400", FourColourModes(200, 400)},
        {"VGA", {{0, 640, 200, 16}, {1, 640, 350, 16}, {2, 640, 480, 16}}},
        {"PC3270", {{0, 720, 350, 2}}},
    };
    return drivers;
}

void Report(const std::string &message) {
    std::string line = "pixkit: " + message + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace

const StandardDriver *FindStandardDriver(int driver) {
    // The range test also refuses DETECT, which is 0 and would otherwise index before the table.
    if (driver < CGA || driver > PC3270) return nullptr;
    return &StandardDrivers()[static_cast<std::size_t>(driver - 1)];
}

Kernel::Kernel(DisplayMemory &display, const AdapterChoice &adapter) : display_(display), adapter_(adapter) {
    surface_.linear = display_.linear;
    surface_.hercules = display_.hercules;
}

int Kernel::RegisterImage(const void *image) {
    if (!image) return result_ = grInvalidDriver;
    const char *text = static_cast<const char *>(image);
    // The image comes without a length, so its end is the first zero byte. The search stops at the
    // limit, and an image without a zero byte in that range is refused.
    const void *end = std::memchr(text, '\0', kMaxImageBytes);
    if (!end) return result_ = grInvalidDriver;
    DriverDescription description;
    std::string message;
    if (ParseDriverDescription(std::string_view(text, static_cast<std::size_t>(static_cast<const char *>(end) - text)),
                               "linked driver image", &description, &message) != grOk) {
        // The detail goes to standard error because the result code cannot carry it: an unknown
        // version also ends up as grInvalidDriver.
        Report(message);
        return result_ = grInvalidDriver;
    }
    // An image that names a standard device gets that device's number, and its own mode list is
    // not kept: a HERCMONO image gives 7 with the built-in modes.
    for (int driver = CGA; driver <= PC3270; ++driver)
        if (::strcasecmp(description.device.c_str(), FindStandardDriver(driver)->name) == 0) return driver;
    int number = InstallUserDriver(description.device.c_str(), nullptr);
    if (number < 0) return number;
    // The number may belong to a driver installed earlier under the same name; its image is then
    // set or replaced, and its detect function stays.
    UserDriver &entry = user_drivers_[static_cast<std::size_t>(number - kFirstUserDriver)];
    entry.has_image = true;
    entry.image = std::move(description);
    return number;
}

int Kernel::InstallUserDriver(const char *name, int (*detect)()) {
    // The name later becomes a file name with .bgi added, so separators are refused. The 32
    // letters match the limit for a device name in a description.
    if (!name || !*name || std::strlen(name) > 32 || std::strpbrk(name, "/\\")) return result_ = grError;
    for (std::size_t i = 0; i < user_drivers_.size(); ++i) {
        if (::strcasecmp(user_drivers_[i].name.c_str(), name) == 0) {
            // Installing a name again returns its old number. A null detect keeps the one already
            // there, which RegisterImage depends on.
            if (detect) user_drivers_[i].detect = detect;
            return kFirstUserDriver + static_cast<int>(i);
        }
    }
    // Tested after the search for the name, so a known driver can still be installed again when
    // the table is full.
    if (user_drivers_.size() >= kMaxUserDrivers) return result_ = grError;
    user_drivers_.push_back({name, detect, false, {}});
    return kFirstUserDriver + static_cast<int>(user_drivers_.size() - 1);
}

bool Kernel::DetectUser(int *driver, int *mode) {
    for (std::size_t i = 0; i < user_drivers_.size(); ++i) {
        if (!user_drivers_[i].detect) continue;
        // Detect functions are asked in the order of installation and the first answer of 0 or
        // more wins; that answer is the mode. Later functions are then not called.
        int found = user_drivers_[i].detect();
        if (found >= 0) {
            *driver = kFirstUserDriver + static_cast<int>(i);
            *mode = found;
            return true;
        }
    }
    return false;
}

void Kernel::Detect(int *driver, int *mode) {
    int found_driver = grNotDetected, found_mode = 0;
    // Without an adapter the user's detect functions are not called at all and the driver stays
    // grNotDetected. With one, they take precedence over the adapter's own driver and mode.
    if (adapter_.present && !DetectUser(&found_driver, &found_mode)) {
        found_driver = adapter_.driver;
        found_mode = adapter_.mode;
    }
    if (found_driver < 0) result_ = grNotDetected;
    if (driver) *driver = found_driver;
    if (mode) *mode = found_mode;
}

int Kernel::ResolveDriver(int driver, const std::string &path, DriverDescription *out, bool *hercules) {
    *hercules = false;
    // Standard drivers need no file. Just the standard HERCMONO selects the Hercules memory; a
    // user driver draws in linear memory.
    if (const StandardDriver *standard = FindStandardDriver(driver)) {
        out->device = standard->name;
        out->modes = standard->modes;
        *hercules = driver == HERCMONO;
        return grOk;
    }
    std::size_t index = static_cast<std::size_t>(driver - kFirstUserDriver);
    // User driver 12 is index 1. The index is used just after both limits have been tested.
    if (driver < kFirstUserDriver || index >= user_drivers_.size()) return grInvalidDriver;
    const UserDriver &user = user_drivers_[index];
    // A linked image takes precedence over a file of the same name, so no directory is searched.
    if (user.has_image) {
        *out = user.image;
        return grOk;
    }
    std::string message;
    int result = LoadDriverDescription(user.name, path, out, &message);
    if (result != grOk) Report("graphics driver " + user.name + ": " + message);
    return result;
}

void Kernel::Init(int *driver, int *mode, const char *path) {
    int result = grOk;
    int chosen_driver = driver ? *driver : grInvalidDriver;
    int chosen_mode = mode ? *mode : 0;
    DriverDescription description;
    bool hercules = false;
    const ModeInfo *info = nullptr;
    // Both pointers are needed, for the request and for the answer. A null one is an error even
    // with an adapter present.
    if (!driver || !mode) {
        result = grError;
    } else if (!adapter_.present) {
        result = grNotDetected;
    } else {
        // DETECT replaces the requested mode as well as the driver.
        if (chosen_driver == DETECT) Detect(&chosen_driver, &chosen_mode);
        result = ResolveDriver(chosen_driver, path ? path : "", &description, &hercules);
        if (result == grOk) {
            info = description.FindMode(chosen_mode);
            if (!info) {
                result = grInvalidMode;
                // Standard modes are fixed, so a wrong number is left to the result code. For a
                // user driver the mode list comes from a description, and the message says which
                // one lacks the mode.
                if (chosen_driver >= kFirstUserDriver)
                    Report("graphics driver " + description.device + ": no mode " + std::to_string(chosen_mode));
            }
        }
    }
    if (result != grOk) {
        result_ = result;
        // A failure puts the code in *driver and leaves *mode alone. The current mode, if there is
        // one, stays active, as nothing of it has been changed yet.
        if (driver) *driver = result;
        return;
    }
    *driver = chosen_driver;
    *mode = chosen_mode;
    // info points into the local description, so EnterMode copies the values it needs.
    EnterMode(chosen_driver, *info, hercules);
    result_ = grOk;
}

void Kernel::EnterMode(int driver, const ModeInfo &mode, bool hercules) {
    AdapterState &state = display_.state;
    // The surface is set up first because SetClip takes its stride and memory from it, and
    // ClearDevice its size.
    surface_.width = mode.width;
    surface_.height = mode.height;
    // The colour count is a power of two, so one less is a mask of the valid bits: 16 gives 0x0F
    // and 256 gives 0xFF. It is also the highest colour, used as the starting colour below.
    surface_.mask = static_cast<uint8_t>(mode.colors - 1);
    surface_.is_hercules = hercules;
    screen_ = {0, 0, mode.width - 1, mode.height - 1};
    viewport_ = screen_;
    color_ = fill_color_ = surface_.mask;
    fill_pattern_ = SOLID_FILL;
    write_mode_ = COPY_PUT;
    // Must be set before ClearDevice, which otherwise would just store grNoInitGraph and leave the
    // old picture.
    active_ = true;
    SetClip(screen_, 0, 0);

    state.graphics = 0; // consistent again once the geometry is stored
    state.driver = driver;
    state.mode = mode.number;
    state.width = mode.width;
    state.height = mode.height;
    state.colors = mode.colors;
    state.memory = hercules ? Memory::Hercules : Memory::Linear;
    DefaultPalette(state.palette, mode.colors);
    // The memory is cleared while the state still says no graphics, so the new mode is announced
    // with its geometry, palette and an empty picture in place.
    ClearDevice();
    state.graphics = 1;
    // Counted last, so a changed count goes with a complete state.
    ++state.changes;
}

void Kernel::Close() {
    if (!active_) return;
    // From here on the drawing methods refuse with grNoInitGraph. The result code itself is not
    // touched by closing.
    active_ = false;
    clip_ = viewport_ = screen_ = Rect{};
    AdapterState &state = display_.state;
    state.graphics = 0;
    for (auto &row : display_.text)
        for (auto &cell : row) cell = {' ', 0x07};
    state.cursor_x = state.cursor_y = 0;
    ++state.changes;
}

void Kernel::SetPalette(int index, int red, int green, int blue) {
    // The limit is the size of the palette table and not the colours of the current mode. No
    // graphics mode is needed.
    if (index < 0 || index > 255) {
        result_ = grError;
        return;
    }
    uint8_t *entry = display_.state.palette[index];
    // Six bits a component are kept, so 63 is the brightest and 64 wraps to 0.
    entry[0] = static_cast<uint8_t>(red & 63);
    entry[1] = static_cast<uint8_t>(green & 63);
    entry[2] = static_cast<uint8_t>(blue & 63);
}

void Kernel::SetViewport(int left, int top, int right, int bottom, int clip) {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    // The corners are screen coordinates, not relative to the current viewport, and must be in
    // order. A refused call leaves the old viewport in force.
    if (left < 0 || top < 0 || right < left || bottom < top || right > screen_.right || bottom > screen_.bottom) {
        result_ = grError;
        return;
    }
    viewport_ = {left, top, right, bottom};
    // The origin moves to the viewport's corner even when clipping is off; then drawing may reach
    // the whole screen, with negative coordinates left of or above the corner.
    SetClip(clip ? viewport_ : screen_, left, top);
}

// The one place that sets clip, origin and window together, so they agree. It has to run again
// whenever the surface's width or memory changes, as EnterMode does.
void Kernel::SetClip(const Rect &clip, int origin_x, int origin_y) {
    clip_ = clip;
    origin_x_ = origin_x;
    origin_y_ = origin_y;
    // With x + dx taken as unsigned, a column left of the clip wraps to a huge number, so one
    // comparison with last_column covers both sides. A viewport at 100 without clipping on a 640
    // wide screen gives dx 100 and last_column 639.
    window_.dx = static_cast<unsigned>(origin_x - clip.left);
    window_.dy = static_cast<unsigned>(origin_y - clip.top);
    window_.last_column = static_cast<unsigned>(clip.right - clip.left);
    window_.last_row = static_cast<unsigned>(clip.bottom - clip.top);
    window_.stride = static_cast<std::size_t>(surface_.width);
    // The address of the clip's top left pixel: for a clip at 10,20 and a stride of 320 it is 6410
    // bytes into the memory. Hercules memory is not linear, so it gets a null pointer.
    window_.first = surface_.is_hercules ? nullptr
                                         : surface_.linear + static_cast<std::size_t>(clip.top) * window_.stride +
                                               static_cast<std::size_t>(clip.left);
}

void Kernel::SetWriteMode(int mode) {
    // Lines take fewer operations than PutImage: the OR, AND and NOT ones are refused, and the old
    // mode stays.
    if (mode != COPY_PUT && mode != XOR_PUT) {
        result_ = grError;
        return;
    }
    write_mode_ = mode;
}

void Kernel::SetFillStyle(int pattern, int color) {
    if (pattern != EMPTY_FILL && pattern != SOLID_FILL) {
        result_ = grError;
        return;
    }
    fill_pattern_ = pattern;
    // Bits beyond the mode's colours are dropped, so 17 in a 16 colour mode becomes 1. The colour
    // is kept even with EMPTY_FILL, though Bar then paints 0.
    fill_color_ = static_cast<uint8_t>(color) & surface_.mask;
}

} // namespace pc
