// The virtual PC: the one machine state of a program. It is set up on the
// first call of any service (configuration read and checked, shared display
// opened, monitor started) and lives until the process ends. It holds the
// devices (devices/), which know nothing of it; the services (console.cpp,
// heap.cpp, keyboard.cpp, speaker.cpp, video.cpp, graphics/bgi.cpp) reach
// them through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "config.h"
#include "devices/console.h"
#include "devices/heap.h"
#include "devices/keyboard.h"
#include "devices/speaker.h"
#include "display.h"
#include "graphics/kernel.h"
#include "monitor.h"

namespace pc {

class Machine {
public:
    // The machine, set up on first use.
    static Machine &Get();
    // The machine if it is set up, else nullptr (for the hot paths and the
    // exit handlers).
    static Machine *IfRunning() { return current_.get(); }

    const Config &config() const { return config_; }
    // The display the program sees (see display_choice.h for which).
    DisplayMemory &display() { return display_->memory(); }
    // The same, for a service that changes it: on the first call the
    // display becomes this program's own for drawing (no other live
    // program draws on it). The memory stays at the same address.
    DisplayMemory &DrawingDisplay();
    Monitor &monitor() { return *monitor_; }
    Kernel &kernel() { return kernel_; }
    Keyboard &keyboard() { return keyboard_; }
    Speaker &speaker() { return speaker_; }
    Heap &heap() { return heap_; }
    ConsoleState &console() { return console_; }

    enum class Cause { Poll, Wait, Delay, ModeChange, Exit };
    // Lets the monitor show the display: at most about 60 times a second for
    // polls, waits and delays; always for mode changes and the exit.
    void Refresh(Cause cause);

    ~Machine();

    // See testing::ResetMachine.
    static void Reset(std::unique_ptr<Monitor> monitor);

private:
    Machine(Config config, std::unique_ptr<SharedDisplay> display, std::unique_ptr<Monitor> monitor);
    static std::unique_ptr<Machine> Create(std::unique_ptr<Monitor> monitor);
    static void AtExit();
    void Finish(); // what the exit does: end the tone, last refresh, restore, hand back
    // From the fatal-signal handlers: the terminal given back, the screen
    // handed back to the default display.
    static void GiveBackTerminal() noexcept;
    void InstallExitPath();
    static void InstallSignalHandlers(Monitor &monitor); // once a monitor that shows has started

    static std::unique_ptr<Machine> current_;

    Config config_;
    std::unique_ptr<SharedDisplay> display_;
    std::unique_ptr<SharedDisplay> home_; // the default display, drawn beside
    std::unique_ptr<Monitor> monitor_;
    Kernel kernel_;
    Keyboard keyboard_;
    Speaker speaker_;
    Heap heap_;
    ConsoleState console_;
    std::chrono::steady_clock::time_point last_refresh_{};
};

namespace testing {
// For tests: ends the machine as at exit (without leaving the process), so
// that the next call sets it up again from the environment; given a
// monitor, sets the new machine up at once with that monitor instead of
// the one PIXKIT_MONITOR names.
void ResetMachine(std::unique_ptr<Monitor> monitor = nullptr);
} // namespace testing

} // namespace pc
