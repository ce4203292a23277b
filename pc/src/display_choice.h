// Which shared display a program uses when several programs run at once.
//
// Two programs that draw never share a display file. The display at the
// default place ($XDG_RUNTIME_DIR/pixkit/display, ...) is the machine's
// screen: a program that draws takes it, unless another live program
// draws on it; then it takes the first free one of "display.2" to
// "display.16" beside it, which lives only as long as it runs: when it
// ends and the default display is free, what it shows is copied there
// and its own file removed (at exit, and on a fatal signal when a monitor
// shows). So, once every drawing program has ended, the
// default display holds the screen of the one that ended last.
//
// A program reads (monosnap, pcscreen, and every program until it first
// draws) the display of the newest live program that draws, else the
// default display.
//
// A display named with PIXKIT_DISPLAY is that one file, for readers and
// drawers alike: a second program that would draw on it while another
// live program does is refused.
#pragma once

#include <memory>
#include <string>

#include "display.h"

namespace pc {

inline constexpr int kMostDrawers = 16; // displays at the default place

// The n-th display of the place `base` (1: base itself, else "base.n").
std::string NumberedDisplay(const std::string &base, int number);

// The display file a reader opens.
std::string DisplayToRead(const std::string &base, bool is_default);

// The display a program opens at its start, to read (see
// SharedDisplay::OpenToRead): the one DisplayToRead names, chosen again
// when that program ended and took its file away meanwhile; at the
// default place, only in a folder of the user's own. A blank screen in no
// file when there is no display yet; nullptr with *why when refused.
std::unique_ptr<SharedDisplay> OpenDisplayToRead(const std::string &base, bool is_default, std::string *why);

// Takes a display for drawing for the program that has `display` open,
// switching the mapping to another file of the place where needed (every
// pointer into the memory stays valid). False with *why when there is
// none to take.
bool TakeDisplayForDrawing(SharedDisplay *display, const std::string &base, bool is_default, std::string *why);

// For a program that took a display beside the default one: the default
// display, opened now, to hand the screen back to at the end; nullptr for
// one that draws on the default display (or a named one).
std::unique_ptr<SharedDisplay> OpenHome(const SharedDisplay &display, const std::string &base, bool is_default);

// At the end of a program that drew on a display beside the default one
// (`home`): its screen copied to the default display when that is free,
// its own file removed. Async-signal-safe; does its work once.
void HandBackDisplay(SharedDisplay *display, SharedDisplay *home) noexcept;

} // namespace pc
