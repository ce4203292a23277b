#include "monitor.h"

#include "monitors/monitors.h"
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
