// The window's keyboard: SDL key presses and typed text as PC key events,
// and the monitor's own controls, which never reach the program.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

struct WindowKey {
    enum class Action { None, Key, ToggleFullscreen, CyclePhosphor } action = Action::None;
    uint16_t event = 0; // for Key: scan code << 8 | character
};

// A key press (SDL_Keycode `sym`, SDL_Keymod `mod`). Keys that type a
// printable character give None here: they arrive as text (TranslateText),
// so that the keyboard layout decides the character. Handled: Escape,
// Enter, Backspace, Tab, the arrows, Home, End, Page Up/Down, Insert,
// Delete, the keypad without Num Lock (keypad 5 too), F1-F10, Ctrl+letter;
// Alt+Enter toggles full screen and F11 cycles the phosphor colour.
WindowKey TranslateKeyDown(int32_t sym, uint16_t mod);

// Typed text (UTF-8, one key's worth): the event of a single printable
// ASCII character, else nullopt.
std::optional<uint16_t> TranslateText(const char *utf8);

} // namespace pc
