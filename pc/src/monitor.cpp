/*
 * Picks the configured monitor and puts off opening it until a call needs it. The wrapper from
 * OpenMonitorWhenNeeded forwards its calls through Open, which on first use runs OpenMonitor and
 * then the started callback, and afterwards reuses the same monitor. The file name set by
 * pc_monitor_file is kept apart from this, for MonitorTitle to read.
 */
#include "monitor.h"

#include <errno.h>

#include "monitors/monitors.h"
#include "pc/monitor.h"
#include "setup_failure.h"

namespace pc {
namespace {

// The file the program named with pc_monitor_file.
std::string &ShownFile() {
    static std::string file;
    return file;
}

// With Shows false, Machine::Refresh returns before Present, and no signal handlers are installed.
class NoneMonitor final : public Monitor {
public:
    const char *Name() const override { return "none"; }
    bool Shows() const override { return false; }
    void Present(const DisplayMemory &) override {}
    bool HasKeyboard() const override { return false; }
    std::optional<uint16_t> PollKey() override { return std::nullopt; }
    void StartTone(unsigned) override {}
    void StopTone() override {}
    void Restore() noexcept override {}
};

// Opens the chosen monitor on its first use. Restore and StopTone do not
// open it: before it has opened there is nothing to give back or to stop.
class MonitorWhenNeeded final : public Monitor {
public:
    // The configuration is copied because opening happens later, after Machine::Create has moved
    // its own away.
    MonitorWhenNeeded(const Config &config, void (*started)(Monitor &)) : config_(config), started_(started) {}
    const char *Name() const override { return Open().Name(); }
    // Even this question opens the monitor, so Machine::Finish checks Started before its last
    // refresh.
    bool Shows() const override { return Open().Shows(); }
    void Present(const DisplayMemory &display) override { Open().Present(display); }
    bool HasKeyboard() const override { return Open().HasKeyboard(); }
    std::optional<uint16_t> PollKey() override { return Open().PollKey(); }
    void StartTone(unsigned hertz) override { Open().StartTone(hertz); }
    void StopTone() override {
        if (opened_) opened_->StopTone();
    }
    bool Started() const override { return opened_ != nullptr; }
    void Restore() noexcept override {
        if (opened_) opened_->Restore();
    }

private:
    Monitor &Open() const {
        if (!opened_) {
            opened_ = OpenMonitor(config_);
            // opened_ is set first, so a signal handler installed by this callback finds a monitor
            // to restore.
            if (started_) started_(*opened_);
        }
        return *opened_;
    }

    Config config_;
    void (*started_)(Monitor &);
    mutable std::unique_ptr<Monitor> opened_;
};

} // namespace

std::unique_ptr<Monitor> OpenMonitorWhenNeeded(const Config &config, void (*started)(Monitor &)) {
    return std::make_unique<MonitorWhenNeeded>(config, started);
}

std::string MonitorTitle() {
    const std::string program = program_invocation_short_name && *program_invocation_short_name
                                    ? program_invocation_short_name
                                    : "pixkit";
    // For a program "view" showing "a.pcx" the title is "view - a.pcx".
    return ShownFile().empty() ? program : program + " - " + ShownFile();
}

std::unique_ptr<Monitor> MakeNoneMonitor() { return std::make_unique<NoneMonitor>(); }

std::unique_ptr<Monitor> OpenMonitor(const Config &config) {
    std::string why;
    switch (config.monitor) {
    case MonitorChoice::None: return MakeNoneMonitor();
    case MonitorChoice::Window:
        if (auto monitor = OpenWindowMonitor(config, &why)) return monitor;
        // No return follows, so this relies on SetupFailure not coming back; otherwise control
        // would fall into the terminal case.
        SetupFailure("PIXKIT_MONITOR=window: " + why);
    case MonitorChoice::Terminal:
        if (auto monitor = OpenTerminalMonitor(config, &why)) return monitor;
        SetupFailure("PIXKIT_MONITOR=terminal: " + why);
    case MonitorChoice::Auto:
        // Here a failed start is no error: the reason is dropped and the next choice is tried.
        if (auto monitor = OpenWindowMonitor(config, &why)) return monitor;
        if (auto monitor = OpenTerminalMonitor(config, &why)) return monitor;
        return MakeNoneMonitor();
    }
    return MakeNoneMonitor();
}

} // namespace pc

// The name is copied, so the caller may reuse its buffer; null clears it, leaving the program's
// name alone in the title.
extern "C" void pc_monitor_file(const char *name) { pc::ShownFile() = name ? name : ""; }
