// The monitors for people: a window (SDL2) and the terminal (libchafa).
// Each factory starts its monitor or returns nullptr and says in *why what
// is missing.
#pragma once

#include <memory>
#include <string>

#include "../config.h"
#include "../monitor.h"

namespace pc {

// A monitor of type M (made from the configuration) once its Start(why)
// has succeeded; nullptr when it has not. The factories below are made of
// it.
template <class M>
std::unique_ptr<Monitor> StartMonitor(const Config &config, std::string *why) {
    auto monitor = std::make_unique<M>(config);
    if (!monitor->Start(why)) return nullptr;
    return monitor;
}

// A window on the display server (X11 or Wayland); fails when none answers.
std::unique_ptr<Monitor> OpenWindowMonitor(const Config &config, std::string *why);

// The controlling terminal (/dev/tty); fails when there is none.
std::unique_ptr<Monitor> OpenTerminalMonitor(const Config &config, std::string *why);

} // namespace pc
