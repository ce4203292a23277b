// The text console's process state (pc/console.h); the screen itself is in
// the shared display.
#pragma once

#include <cstdint>

namespace pc {

struct ConsoleState {
    uint8_t attribute = 0x07;
    uint8_t previous_mode = 3; // for textmode(LASTMODE)
};

} // namespace pc
