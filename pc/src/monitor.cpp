#include "monitor.h"

#include "setup_failure.h"

namespace pc {
namespace {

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

// A monitor that is not part of this build yet: it cannot start. The
// window and terminal monitors replace these factories.
std::unique_ptr<Monitor> OpenWindowMonitor(const Config &, std::string *why) {
    *why = "the window monitor is not available in this build";
    return nullptr;
}

std::unique_ptr<Monitor> OpenTerminalMonitor(const Config &, std::string *why) {
    *why = "the terminal monitor is not available in this build";
    return nullptr;
}

} // namespace

std::unique_ptr<Monitor> MakeNoneMonitor() { return std::make_unique<NoneMonitor>(); }

std::unique_ptr<Monitor> OpenMonitor(const Config &config) {
    std::string why;
    switch (config.monitor) {
    case MonitorChoice::None: return MakeNoneMonitor();
    case MonitorChoice::Window:
        if (auto monitor = OpenWindowMonitor(config, &why)) return monitor;
        SetupFailure("PIXKIT_MONITOR=window: " + why);
    case MonitorChoice::Terminal:
        if (auto monitor = OpenTerminalMonitor(config, &why)) return monitor;
        SetupFailure("PIXKIT_MONITOR=terminal: " + why);
    case MonitorChoice::Auto:
        if (auto monitor = OpenWindowMonitor(config, &why)) return monitor;
        if (auto monitor = OpenTerminalMonitor(config, &why)) return monitor;
        return MakeNoneMonitor();
    }
    return MakeNoneMonitor();
}

} // namespace pc
