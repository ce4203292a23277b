// The speaker's and the clock's services (pc/speaker.h), on the machine's
// speaker; delay() keeps a monitor that shows current while it waits.
#include <time.h>

#include "machine.h"
#include "pc/speaker.h"

extern "C" {

void sound(unsigned frequency) { pc::Machine::Get().speaker().Start(frequency); }

void nosound(void) { pc::Machine::Get().speaker().Stop(); }

void delay(unsigned milliseconds) {
    pc::Machine &machine = pc::Machine::Get();
    machine.Refresh(pc::Machine::Cause::Delay);
    if (machine.monitor().Shows()) {
        // Real time, in slices, so the monitor stays current.
        unsigned left = milliseconds;
        while (left > 0) {
            unsigned slice = left < 10 ? left : 10;
            timespec pause{0, static_cast<long>(slice) * 1000 * 1000};
            nanosleep(&pause, nullptr);
            left -= slice;
            machine.Refresh(pc::Machine::Cause::Delay);
        }
    }
    machine.speaker().Advance(milliseconds);
}

} // extern "C"
