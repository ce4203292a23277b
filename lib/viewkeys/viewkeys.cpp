// The viewers' key reader and tones.
#include "pixkit/viewkeys.h"

#include "pc/keyboard.h"
#include "pc/speaker.h"

// Turns BIOS keyboard events into single key codes and sounds tones on the speaker. GetRawKey
// spreads an extended key over two calls, 0 first and then the scan code held in PendingScanCode;
// GetKey joins the two again and loops until it has a key it can return.
int16_t NoBeep = 0;

namespace {

// The scan code of an extended key, kept for the next GetRawKey; 0 when
// none is pending.
uint16_t PendingScanCode = 0;

int16_t TranslateScanCode(uint16_t scan) {
    switch (scan) {
    case PC_SCAN_HOME: return KEY_HOME;
    case PC_SCAN_UP: return KEY_UP;
    case PC_SCAN_PGUP: return KEY_PGUP;
    case PC_SCAN_LEFT: return KEY_LEFT;
    case PC_SCAN_RIGHT: return KEY_RIGHT;
    case PC_SCAN_END: return KEY_END;
    case PC_SCAN_DOWN: return KEY_DOWN;
    case PC_SCAN_PGDN: return KEY_PGDN;
    case PC_SCAN_INS: return KEY_INSERT;
    case PC_SCAN_DEL: return KEY_DELETE;
    default: return 0; // function keys, keypad 5, - and +: ignored
    }
}

} // namespace

extern "C" {

int16_t KeyWaiting(void) { return bioskey(PC_KEY_READY) != 0 ? 1 : 0; }

// After a 0 the caller must call again, or the leftover scan code is taken for the next character:
// Up, scan code 72, would read as 'H'.
uint16_t GetRawKey(void) {
    if (PendingScanCode != 0) {
        uint16_t scan = PendingScanCode;
        PendingScanCode = 0;
        return scan;
    }
    auto event = static_cast<uint16_t>(bioskey(PC_KEY_READ));
    if ((event & 0xFF) != 0) return event;
    PendingScanCode = static_cast<uint16_t>(event >> 8);
    return 0;
}

int16_t GetKey(void) {
    for (;;) {
        // As signed char, bytes from 128 up turn negative, fail the printable test below and end
        // in the warning tones.
        auto ch = static_cast<signed char>(GetRawKey() & 0xFF);
        if (ch == 0) {
            if (int16_t key = TranslateScanCode(GetRawKey())) return key;
            continue;
        }
        switch (ch) {
        case 8: return KEY_BACKSPACE;
        case 10:
        case 13: return KEY_ENTER;
        case 27: return KEY_ESC;
        default: break;
        }
        if (ch >= 32 && ch <= 126) return ch >= 'a' && ch <= 'z' ? static_cast<int16_t>(ch - 'a' + 'A') : ch;
        Tone(800, 100);
        Tone(300, 200);
    }
}

void Tone(int16_t Frequency, int16_t Duration) {
    if (NoBeep) return;
    // The step through uint16_t stops sign extension: -1 becomes 65535, not 4294967295.
    sound(static_cast<unsigned>(static_cast<uint16_t>(Frequency)));
    delay(static_cast<unsigned>(static_cast<uint16_t>(Duration)));
    nosound();
}

} // extern "C"
