// The virtual PC: the one machine state of a program. It is set up on the
// first call of any service (configuration read and checked, shared display
// opened, monitor started) and lives until the process ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "config.h"
#include "display.h"
#include "graphics/kernel.h"
#include "keyscript.h"
#include "monitor.h"

namespace pc {

// The heap of the programs' large blocks (pc/heap.h).
class Heap {
public:
    explicit Heap(uint64_t capacity) : capacity_(capacity) {}
    void *Allocate(std::size_t bytes);
    void Release(void *block);
    uint64_t Available() const { return capacity_ - used_; }

private:
    uint64_t capacity_;
    uint64_t used_ = 0;
};

// Keys from the script or the monitor's keyboard (pc/keyboard.h).
class Keyboard {
public:
    Keyboard(std::optional<std::vector<ScriptKey>> script, Monitor &monitor);
    uint16_t Peek(); // bioskey(1)
    uint16_t Take(); // bioskey(0)

private:
    void ChooseSource();
    std::optional<KeyScript> script_;
    bool source_chosen_ = false;
    Monitor &monitor_;
    std::optional<uint16_t> typed_; // a key from the monitor not yet taken
};

// The speaker, the clock and the tone log (pc/speaker.h).
class Speaker {
public:
    Speaker(const std::string &log_path, bool sound, Monitor &monitor);
    ~Speaker();
    void Start(unsigned hertz);
    void Stop();
    void Advance(unsigned milliseconds) { now_ms_ += milliseconds; }
    uint64_t Now() const { return now_ms_; }

private:
    int log_fd_ = -1; // the tone log, closed by the destructor
    std::string log_path_;
    bool sound_;
    Monitor &monitor_;
    unsigned hertz_ = 0; // 0: silent
    uint64_t started_ms_ = 0;
    uint64_t now_ms_ = 0; // the machine's clock
};

// The text console's process state (the screen itself is in the display).
struct ConsoleState {
    uint8_t attribute = 0x07;
    uint8_t previous_mode = 3; // for textmode(LASTMODE)
};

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
