// The window's keyboard: SDL key presses and typed text as PC key events,
// and the monitor's own controls, which never reach the program.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

struct WindowKey {
    enum class Action {
        None,
        Key,
        // A keypad digit or point: `event` is its cursor key (Num Lock off),
        // unless the key also types text (Num Lock on): see WindowKeyboard.
        Keypad,
        Interrupt, // Ctrl+C: the program is interrupted as from a terminal
        ToggleFullscreen,
        CyclePhosphor,
    } action = Action::None;
    uint16_t event = 0; // for Key and Keypad: scan code << 8 | character
};

// A key press (SDL_Keycode `sym`, SDL_Keymod `mod`). Keys that type a
// printable character give None here: they arrive as text (TranslateText),
// so that the keyboard layout decides the character. Handled: Escape,
// Enter, Backspace, Tab, the arrows, Home, End, Page Up/Down, Insert,
// Delete, the keypad (keypad 5 too), F1-F10, Ctrl+letter; Ctrl+C
// interrupts, Alt+Enter toggles full screen and F11 cycles the phosphor
// colour.
WindowKey TranslateKeyDown(int32_t sym, uint16_t mod);

// Typed text (UTF-8, one key's worth): the event of a single printable
// ASCII character, else nullopt.
std::optional<uint16_t> TranslateText(const char *utf8);

// The window's events in the order they come, as what each one does. A
// keypad key is decided by what follows it: the text it types, when it
// types one (the keyboard's own Num Lock is on), gives its digit, else it is
// its cursor key; so one press is one key whatever the Num Lock state, and
// whatever SDL believes that state to be.
class WindowKeyboard {
public:
    // A key press: what it does now (nothing yet for a keypad key).
    WindowKey Press(int32_t sym, uint16_t mod);
    // Typed text (ignored while Ctrl is held: Ctrl+key is the press).
    WindowKey Text(const char *utf8, bool ctrl);
    // Before any other event, and when no more events wait: a keypad key
    // that typed nothing is its cursor key.
    WindowKey Settle();

private:
    std::optional<uint16_t> keypad_; // the cursor key of a keypad press waiting for its text
};

} // namespace pc
