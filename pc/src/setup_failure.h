// The one way the virtual PC stops a program it cannot set up: a bad
// configuration value, a display that cannot be opened, a monitor that was
// asked for and cannot start.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The status of a set-up failure, shared with the programs.
inline constexpr int kSetupFailureStatus = 253;

// Writes "pixkit: <message>\n" to stderr, the message Printable, and ends
// the program with status 253 (exit handlers run, so the terminal is given
// back).
[[noreturn]] void SetupFailure(std::string_view message);

// `text` with every control byte and every byte past ASCII written as
// \xNN, so that a message shows a value or a path and cannot drive the
// terminal.
std::string Printable(std::string_view text);

} // namespace pc
