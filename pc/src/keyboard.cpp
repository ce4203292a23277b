// The BIOS keyboard: the key script, or the monitor's keys.
#include <time.h>

#include "machine.h"
#include "pc/keyboard.h"

namespace pc {

Keyboard::Keyboard(std::optional<std::vector<ScriptKey>> script, Monitor &monitor) : monitor_(monitor) {
    // With no script and no keyboard to type on, the script is empty: every
    // key is Escape and no run waits for ever.
    if (script || !monitor.HasKeyboard()) script_.emplace(script ? std::move(*script) : std::vector<ScriptKey>{});
}

uint16_t Keyboard::Peek() {
    if (script_) {
        monitor_.PollKey(); // keeps a live monitor answering; its keys are not used
        return script_->Poll();
    }
    if (!typed_) typed_ = monitor_.PollKey();
    return typed_ ? *typed_ : 0;
}

uint16_t Keyboard::Take() {
    if (script_) return script_->Take();
    while (!typed_) {
        typed_ = monitor_.PollKey();
        if (typed_) break;
        Machine::Get().Refresh(Machine::Cause::Wait);
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    uint16_t key = *typed_;
    typed_.reset();
    return key;
}

} // namespace pc

extern "C" int bioskey(int cmd) {
    pc::Machine &machine = pc::Machine::Get();
    switch (cmd) {
    case PC_KEY_READ: {
        machine.Refresh(pc::Machine::Cause::Wait);
        return machine.keyboard().Take();
    }
    case PC_KEY_READY:
        machine.Refresh(pc::Machine::Cause::Poll);
        return machine.keyboard().Peek();
    default: return 0;
    }
}
