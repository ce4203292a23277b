// The BIOS keyboard (pc/keyboard.h): keys from the key script, or the
// monitor's keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "../config.h"
#include "../keyscript.h"
#include "../monitor.h"

namespace pc {

class Keyboard {
public:
    Keyboard(std::optional<std::vector<ScriptKey>> script, Monitor &monitor);
    uint16_t Peek(); // bioskey(1)
    // bioskey(0); `waiting` is called while it waits for a person to type
    // (to keep the monitor showing the screen).
    uint16_t Take(const std::function<void()> &waiting);

private:
    void ChooseSource();
    std::optional<KeyScript> script_;
    bool source_chosen_ = false;
    Monitor &monitor_;
    std::optional<uint16_t> typed_; // a key from the monitor not yet taken
};

} // namespace pc
