#include "machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "display_choice.h"
#include "fatal_signals.h"
#include "setup_failure.h"

namespace pc {

std::unique_ptr<Machine> Machine::current_;

namespace {
constexpr auto kRefreshInterval = std::chrono::milliseconds(16); // about 60 a second
// A file that outgrows the size limit (ulimit -f) is a failed write for the
// program to report with its status, not a signal that ends it: set when
// the program starts, before its first write.
[[maybe_unused]] const bool kFileSizeLimitFailsWrites = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}();
// A program started with standard input, output or error closed would
// give that number to the next file it opens (the display, the tone log,
// the picture) and then write its messages into it: each closed one is
// opened on /dev/null before the program opens anything.
[[maybe_unused]] const bool kStandardDescriptorsOpen = [] {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) < 0) return false;
    return true;
}();
} // namespace

// Members are initialised in the order the class declares them, so config_, display_ and monitor_
// must stay declared ahead of kernel_, keyboard_ and speaker_, which are built from them.
Machine::Machine(Config config, std::unique_ptr<SharedDisplay> display, std::unique_ptr<Monitor> monitor)
    : config_(std::move(config)), display_(std::move(display)), monitor_(std::move(monitor)),
      kernel_(display_->memory(), config_.adapter), keyboard_(config_.keys, *monitor_),
      speaker_(config_.tones_path, config_.sound, *monitor_), heap_(config_.memory) {}

Machine::~Machine() = default;

std::unique_ptr<Machine> Machine::Create(std::unique_ptr<Monitor> monitor) {
    Config config = ReadConfig();
    std::string why;
    auto display = OpenDisplayToRead(config.display_path, config.display_is_default, &why);
    if (!display) SetupFailure("PIXKIT_DISPLAY: " + why);
    if (!monitor) monitor = OpenMonitorWhenNeeded(config, &Machine::InstallSignalHandlers);
    return std::unique_ptr<Machine>(new Machine(std::move(config), std::move(display), std::move(monitor)));
}

Machine &Machine::Get() {
    if (!current_) {
        current_ = Create(nullptr);
        current_->InstallExitPath();
    }
    return *current_;
}

// The old machine is finished and destroyed before the new one is created. Without a monitor
// current_ stays null, and the next Get does the set-up.
void Machine::Reset(std::unique_ptr<Monitor> monitor) {
    if (current_) {
        current_->Finish();
        current_.reset();
    }
    if (monitor) {
        current_ = Create(std::move(monitor));
        current_->InstallExitPath();
    }
}

void Machine::Refresh(Cause cause) {
    if (!monitor_->Shows()) return;
    auto now = std::chrono::steady_clock::now();
    // A forced refresh also restarts the interval: after a mode change at 100 ms, a poll at 110 ms
    // is dropped and one at 116 ms is shown.
    bool forced = cause == Cause::ModeChange || cause == Cause::Exit;
    if (!forced && now - last_refresh_ < kRefreshInterval) return;
    last_refresh_ = now;
    monitor_->Present(display());
}

DisplayMemory &Machine::DrawingDisplay() {
    if (!display_->taken()) {
        std::string why;
        if (!TakeDisplayForDrawing(display_.get(), config_.display_path, config_.display_is_default, &why))
            SetupFailure("PIXKIT_DISPLAY: " + why);
        home_ = OpenHome(*display_, config_.display_path, config_.display_is_default);
    }
    return display_->memory();
}

void Machine::Finish() {
    speaker_.Stop();
    // Refresh asks Shows, which would open a monitor that was never needed; the Started test keeps
    // a program from opening a window just to exit.
    if (monitor_->Started()) Refresh(Cause::Exit);
    monitor_->Restore();
    HandBackDisplay(display_.get(), home_.get());
}

void Machine::AtExit() {
    if (Machine *machine = IfRunning()) machine->Finish();
}

void Machine::GiveBackTerminal() noexcept {
    if (Machine *machine = IfRunning()) {
        machine->monitor_->Restore();
        HandBackDisplay(machine->display_.get(), machine->home_.get());
    }
}

void Machine::InstallExitPath() {
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        std::atexit(&Machine::AtExit);
        at_exit_registered = true;
    }
    // A monitor still waiting to be needed gets its handlers later, through the callback given to
    // OpenMonitorWhenNeeded.
    if (monitor_->Started()) InstallSignalHandlers(*monitor_);
}

void Machine::InstallSignalHandlers(Monitor &monitor) {
    if (!monitor.Shows()) return; // nothing to give back
    CatchFatalSignals(&Machine::GiveBackTerminal);
}

namespace testing {
void ResetMachine(std::unique_ptr<Monitor> monitor) { Machine::Reset(std::move(monitor)); }
} // namespace testing

} // namespace pc
