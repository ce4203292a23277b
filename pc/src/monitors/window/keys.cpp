/*
 * Turns SDL key presses and typed text into PC key events. TranslateKeyDown and TranslateText keep
 * no state; WindowKeyboard adds keypad_, which holds a keypad press until Text drops it or Settle
 * hands it out as a cursor key.
 */
#include "keys.h"

#include <SDL2/SDL_keyboard.h>

#include "../../scan_codes.h"

namespace pc {
namespace {

// Enter, scan code 0x1C and character 13, packs to 0x1C0D.
constexpr uint16_t Event(unsigned scan, unsigned character) { return static_cast<uint16_t>(scan << 8 | character); }

WindowKey Key(uint16_t event) { return {WindowKey::Action::Key, event}; }

struct Extended {
    SDL_Keycode sym;
    uint8_t scan;
};

// Keys with a scan code and no character.
constexpr Extended kExtended[] = {
    {SDLK_HOME, 71}, {SDLK_UP, 72},     {SDLK_PAGEUP, 73},   {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},
    {SDLK_END, 79},  {SDLK_DOWN, 80},   {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    {SDLK_F1, 59},   {SDLK_F2, 60},     {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},   {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
};

// The keypad's keys as cursor keys (with Num Lock on they type digits).
constexpr Extended kKeypad[] = {
    {SDLK_KP_7, 71}, {SDLK_KP_8, 72}, {SDLK_KP_9, 73}, {SDLK_KP_4, 75}, {SDLK_KP_5, 76},      {SDLK_KP_6, 77},
    {SDLK_KP_1, 79}, {SDLK_KP_2, 80}, {SDLK_KP_3, 81}, {SDLK_KP_0, 82}, {SDLK_KP_PERIOD, 83},
};

} // namespace

// The switch comes first, so Ctrl+C interrupts before the Ctrl+letter rule could make it a key.
// With Alt held as well, C passes through every rule and gives None.
WindowKey TranslateKeyDown(int32_t sym, uint16_t mod) {
    const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (alt) return {WindowKey::Action::ToggleFullscreen, 0};
        return Key(Event(0x1C, 13));
    case SDLK_F11: return {WindowKey::Action::CyclePhosphor, 0};
    case SDLK_c:
        if (ctrl && !alt) return {WindowKey::Action::Interrupt, 0};
        break;
    case SDLK_ESCAPE: return Key(kEscapeEvent);
    case SDLK_BACKSPACE: return Key(Event(0x0E, 8));
    case SDLK_TAB: return Key(shift ? Event(0x0F, 0) : Event(0x0F, 9));
    default: break;
    }
    for (const Extended &key : kExtended)
        if (key.sym == sym) return Key(Event(key.scan, 0));
    for (const Extended &key : kKeypad)
        if (key.sym == sym) return {WindowKey::Action::Keypad, Event(key.scan, 0)};
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
        auto letter = EventForCharacter(static_cast<unsigned char>(sym));
        // Keeps the letter's scan code and puts the control code in place of its character: Ctrl+A
        // gives 1, Ctrl+Z 26.
        if (letter) return Key(static_cast<uint16_t>((*letter & 0xFF00) | static_cast<unsigned>(sym - SDLK_a + 1)));
    }
    return {};
}

std::optional<uint16_t> TranslateText(const char *utf8) {
    // A second byte means a non-ASCII character or longer text. The empty string is caught before
    // that byte is read.
    if (!utf8 || !utf8[0] || utf8[1]) return std::nullopt;
    return EventForCharacter(static_cast<unsigned char>(utf8[0]));
}

// A second keypad press overwrites the one waiting, so the caller must call Settle in between.
WindowKey WindowKeyboard::Press(int32_t sym, uint16_t mod) {
    WindowKey key = TranslateKeyDown(sym, mod);
    if (key.action != WindowKey::Action::Keypad) return key;
    keypad_ = key.event;
    return {};
}

WindowKey WindowKeyboard::Text(const char *utf8, bool ctrl) {
    // Returns before the reset, so a waiting keypad key survives for Settle.
    if (ctrl) return {};
    keypad_.reset(); // a keypad key typed this: its digit, not its cursor key
    if (auto event = TranslateText(utf8)) return Key(*event);
    return {};
}

// Clears keypad_ as it hands the key out, so calling again gives None.
WindowKey WindowKeyboard::Settle() {
    if (!keypad_) return {};
    const uint16_t event = *keypad_;
    keypad_.reset();
    return Key(event);
}

} // namespace pc
