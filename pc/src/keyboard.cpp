// The BIOS keyboard's service (pc/keyboard.h), on the machine's keyboard.
#include "machine.h"
#include "pc/keyboard.h"

extern "C" int bioskey(int cmd) {
    pc::Machine &machine = pc::Machine::Get();
    switch (cmd) {
    case PC_KEY_READ: {
        // Refreshing before the key is taken lets a person see what was drawn before the wait;
        // Take gets the same refresh as a callback to call.
        machine.Refresh(pc::Machine::Cause::Wait);
        return machine.keyboard().Take([&machine] { machine.Refresh(pc::Machine::Cause::Wait); });
    }
    case PC_KEY_READY:
        machine.Refresh(pc::Machine::Cause::Poll);
        return machine.keyboard().Peek();
    default: return 0;
    }
}
