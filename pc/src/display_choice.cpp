/*
 * Decides which display file of a place a program reads or draws on, by probing the numbered paths
 * for live drawers. A reader follows the drawer with the latest start time, while a program about
 * to draw walks the same numbers in order and keeps the first one it can lock. Another program may
 * act between a probe and the open or lock after it, so a file gone or taken by then can lead to
 * another choice. A mapping made by OpenHome receives the screen in HandBackDisplay.
 */
#include "display_choice.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

namespace pc {

std::string NumberedDisplay(const std::string &base, int number) {
    return number == 1 ? base : base + "." + std::to_string(number);
}

// Equal start times go to the higher number, and with no live drawer the answer is base. With
// drawers on base since 500 and on base.3 since 900, it is base.3.
std::string DisplayToRead(const std::string &base, bool is_default) {
    if (!is_default) return base;
    std::string newest = base;
    uint64_t newest_since = 0;
    for (int number = 1; number <= kMostDrawers; ++number) {
        const std::string path = NumberedDisplay(base, number);
        const std::optional<DrawerRecord> drawer = SharedDisplay::LiveDrawer(path);
        if (drawer && drawer->since_ns >= newest_since) {
            newest = path;
            newest_since = drawer->since_ns;
        }
    }
    return newest;
}

std::unique_ptr<SharedDisplay> OpenDisplayToRead(const std::string &base, bool is_default, std::string *why) {
    bool exists = true;
    if (is_default && !SharedDisplay::LookAtDirectory(base, &exists, why)) return nullptr;
    if (!exists) return SharedDisplay::Blank(base, why);
    for (int round = 0; round < kMostDrawers; ++round) {
        const std::string path = DisplayToRead(base, is_default);
        bool missing = false;
        std::unique_ptr<SharedDisplay> display = SharedDisplay::OpenToRead(path, &missing, why);
        // Only a numbered file that vanished is worth another round, because its program ended
        // after DisplayToRead saw it. A missing base ends the search with what OpenToRead gave.
        if (!missing || path == base) return display;
    }
    return SharedDisplay::Blank(base, why);
}

namespace {

std::string InUse(const std::string &path) {
    std::string message = path + " is in use: another program draws on it";
    if (auto drawer = SharedDisplay::LiveDrawer(path)) message += " (process " + std::to_string(drawer->pid) + ")";
    return message + "; give this one a display of its own";
}

} // namespace

namespace {

// Takes a display of the place for drawing (see TakeDisplayForDrawing);
// false with *why empty when every one is taken.
bool TakeOneOfThePlace(SharedDisplay *display, const std::string &base, bool is_default, std::string *why) {
    // The default display first, then the first free one beside it.
    const int places = is_default ? kMostDrawers : 1;
    for (int number = 1; number <= places; ++number) {
        const std::string path = NumberedDisplay(base, number);
        // A blank screen is refused here even on its own path, and goes on to Open and Become
        // below.
        if (path == display->path() && display->TakeForDrawing()) return true;
        if (SharedDisplay::LiveDrawer(path)) continue;
        std::unique_ptr<SharedDisplay> other = SharedDisplay::Open(path, is_default, why);
        if (!other) return false;
        if (!other->TakeForDrawing()) continue; // taken meanwhile
        if (display->Become(std::move(other))) return true;
        *why = "cannot map " + path;
        return false;
    }
    return false;
}

} // namespace

bool TakeDisplayForDrawing(SharedDisplay *display, const std::string &base, bool is_default, std::string *why) {
    // TakeOneOfThePlace leaves this empty when every display is taken, and the messages below
    // depend on that.
    why->clear();
    if (TakeOneOfThePlace(display, base, is_default, why)) {
        SharedDisplay::RemoveLeftovers(base); // of programs that died while they made one
        return true;
    }
    if (!why->empty()) return false;
    if (!is_default) {
        *why = InUse(base);
    } else {
        *why = std::to_string(kMostDrawers) + " programs draw at once at " + base + "; no display is free";
    }
    return false;
}

std::unique_ptr<SharedDisplay> OpenHome(const SharedDisplay &display, const std::string &base, bool is_default) {
    if (!is_default || !display.taken() || display.path() == base) return nullptr;
    std::string why;
    return SharedDisplay::Open(base, true, &why); // none: nothing is handed back
}

void HandBackDisplay(SharedDisplay *display, SharedDisplay *home) noexcept {
    // The unlink below makes StillNamed false, so a second call stops here.
    if (!home || !display->taken() || !display->StillNamed()) return;
    if (home->TakeForDrawing()) {
        DisplayMemory &to = home->memory();
        const DisplayMemory &from = display->memory();
        // The header and drawer record are left out, so home keeps its own.
        to.state = from.state;
        std::memcpy(to.hercules, from.hercules, sizeof to.hercules);
        std::memcpy(to.text, from.text, sizeof to.text);
        std::memcpy(to.linear, from.linear, sizeof to.linear);
        to.marks = from.marks;
    }
    ::unlink(display->path().c_str());
}

} // namespace pc
