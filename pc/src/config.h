// The virtual PC's set-up, read from the environment (PIXKIT_*). Each
// reader validates its variable; a bad value is a set-up failure naming the
// variable (status 253). An empty value counts as unset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

enum class MonitorChoice { Auto, Window, Terminal, None };
enum class Phosphor { White, Green, Amber };
enum class TerminalDrawing { Auto, Kitty, Sixel, Symbols };

// What automatic detection finds: a standard driver number and its best
// mode, or no graphics hardware.
struct AdapterChoice {
    bool present = true;
    int driver = 9; // VGA
    int mode = 2;   // VGAHI
};

// One key of the script: its BIOS event and when it arrives.
struct ScriptKey {
    uint16_t event = 0;
    enum class Arrival { OnWait, TypedAhead, AfterPolls } arrival = Arrival::OnWait;
    uint32_t polls = 0; // for AfterPolls: bioskey(1) calls before it waits
};

struct Config {
    MonitorChoice monitor = MonitorChoice::Auto;
    std::string display_path;
    bool display_is_default = true; // no PIXKIT_DISPLAY: the default place
    AdapterChoice adapter;
    std::optional<std::vector<ScriptKey>> keys; // set: the script replaces the keyboard
    std::string tones_path;                     // empty: no tone log
    bool sound = true;
    uint64_t memory = uint64_t{1} << 30;
    Phosphor phosphor = Phosphor::White;
    TerminalDrawing terminal = TerminalDrawing::Auto;
};

// Every variable, validated.
Config ReadConfig();

// The single readers (ReadConfig uses them; tools that need only one call
// it alone).
std::string ReadDisplayPath();
// True when PIXKIT_DISPLAY is unset (the path is one of the defaults).
bool DisplayPathIsDefault();
MonitorChoice ReadMonitorChoice();
AdapterChoice ReadAdapter();
uint64_t ReadMemoryCapacity();

// Parses a byte count with an optional K, M or G suffix (either case,
// powers of 1024); nullopt for anything else or a value past 2^63.
std::optional<uint64_t> ParseByteCount(const std::string &text);

} // namespace pc
