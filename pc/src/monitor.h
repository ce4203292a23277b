// Monitors: what a person sees of the virtual PC. A monitor presents the
// shared display, may bring a live keyboard and a speaker, and gives the
// terminal back as it was when the program ends in any way.
//
// The window (SDL2) and terminal (libchafa) monitors implement this
// interface; `none` shows nothing, has no keyboard and no sound, and lets
// the clock run virtually.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config.h"
#include "display.h"

namespace pc {

class Monitor {
public:
    virtual ~Monitor() = default;

    // "none", "window", "terminal".
    virtual const char *Name() const = 0;

    // True when it shows the screen to a person: the machine then refreshes
    // it (rate-limited) and delay() waits in real time. False for `none`.
    virtual bool Shows() const = 0;

    // Shows what the display holds now (text or graphics, by its state).
    virtual void Present(const DisplayMemory &display) = 0;

    // True when PollKey can bring keys typed by a person.
    virtual bool HasKeyboard() const = 0;

    // A key event typed on the monitor (scan code << 8 | character), if one
    // is there; never waits.
    virtual std::optional<uint16_t> PollKey() = 0;

    // The speaker's square wave: start at `hertz`, stop.
    virtual void StartTone(unsigned hertz) = 0;
    virtual void StopTone() = 0;

    // False while a monitor opened when needed (OpenMonitorWhenNeeded) has
    // not been needed yet: nothing has been shown, so nothing is to be
    // refreshed or given back.
    virtual bool Started() const { return true; }
    // Gives the terminal back as it was (cooked mode, cursor shown, normal
    // screen). Called at exit and from the fatal-signal handler, so it must
    // be async-signal-safe, and it may be called more than once.
    virtual void Restore() noexcept = 0;
};

// The title of a window monitor: the program's name, and the file it
// shows when the program named one (pc_monitor_file).
std::string MonitorTitle();

// The monitor that shows nothing.
std::unique_ptr<Monitor> MakeNoneMonitor();

// The monitor PIXKIT_MONITOR chose. `auto` takes the first of window,
// terminal and none that starts; one named explicitly that cannot start is
// a set-up failure (status 253) with the reason.
std::unique_ptr<Monitor> OpenMonitor(const Config &config);

// The monitor PIXKIT_MONITOR chooses, opened only when the program first
// needs one: when it changes mode, asks for or waits for a key, waits in
// delay() or sounds a tone. A program that does none of these (monosnap
// reads the screen and leaves) starts no window and leaves the terminal
// alone. `started` runs once, right after the monitor has opened.
std::unique_ptr<Monitor> OpenMonitorWhenNeeded(const Config &config, void (*started)(Monitor &));

} // namespace pc
