// The window's keys as PC key events, and the monitor's own controls.
#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include "monitors/window_keys.h"

namespace pc {
namespace {

constexpr uint16_t Ev(unsigned scan, unsigned character) { return static_cast<uint16_t>(scan << 8 | character); }

struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    WindowKey::Action action;
    uint16_t event;
};

TEST(WindowKeys, KeyPressesGivePcKeysOrMonitorControls) {
    using A = WindowKey::Action;
    const Case cases[] = {
        {SDLK_ESCAPE, KMOD_NONE, A::Key, Ev(1, 27)},
        {SDLK_RETURN, KMOD_NONE, A::Key, Ev(0x1C, 13)},
        {SDLK_KP_ENTER, KMOD_NUM, A::Key, Ev(0x1C, 13)},
        {SDLK_BACKSPACE, KMOD_NONE, A::Key, Ev(0x0E, 8)},
        {SDLK_TAB, KMOD_NONE, A::Key, Ev(0x0F, 9)},
        {SDLK_TAB, KMOD_LSHIFT, A::Key, Ev(0x0F, 0)},
        {SDLK_LEFT, KMOD_NONE, A::Key, Ev(75, 0)},
        {SDLK_RIGHT, KMOD_NONE, A::Key, Ev(77, 0)},
        {SDLK_UP, KMOD_NONE, A::Key, Ev(72, 0)},
        {SDLK_DOWN, KMOD_NONE, A::Key, Ev(80, 0)},
        {SDLK_HOME, KMOD_NONE, A::Key, Ev(71, 0)},
        {SDLK_END, KMOD_NONE, A::Key, Ev(79, 0)},
        {SDLK_PAGEUP, KMOD_NONE, A::Key, Ev(73, 0)},
        {SDLK_PAGEDOWN, KMOD_NONE, A::Key, Ev(81, 0)},
        {SDLK_INSERT, KMOD_NONE, A::Key, Ev(82, 0)},
        {SDLK_DELETE, KMOD_NONE, A::Key, Ev(83, 0)},
        {SDLK_F1, KMOD_NONE, A::Key, Ev(59, 0)},
        {SDLK_F10, KMOD_NONE, A::Key, Ev(68, 0)},
        // the keypad without Num Lock moves; with it, it types (as text)
        {SDLK_KP_8, KMOD_NONE, A::Key, Ev(72, 0)},
        {SDLK_KP_5, KMOD_NONE, A::Key, Ev(76, 0)},
        {SDLK_KP_PERIOD, KMOD_NONE, A::Key, Ev(83, 0)},
        {SDLK_KP_8, KMOD_NUM, A::None, 0},
        // Ctrl+letter: the letter's scan code, characters 1..26
        {SDLK_a, KMOD_LCTRL, A::Key, Ev(0x1E, 1)},
        {SDLK_z, KMOD_RCTRL, A::Key, Ev(0x2C, 26)},
        // printable keys come as text, not here
        {SDLK_a, KMOD_NONE, A::None, 0},
        {SDLK_SPACE, KMOD_NONE, A::None, 0},
        // the monitor's controls
        {SDLK_RETURN, KMOD_LALT, A::ToggleFullscreen, 0},
        {SDLK_F11, KMOD_NONE, A::CyclePhosphor, 0},
        {SDLK_F12, KMOD_NONE, A::None, 0},
    };
    for (const Case &c : cases) {
        WindowKey key = TranslateKeyDown(c.sym, c.mod);
        EXPECT_EQ(key.action, c.action) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        EXPECT_EQ(key.event, c.event) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

TEST(WindowKeys, TextGivesTheCharacterWithItsKeysScanCode) {
    EXPECT_EQ(TranslateText("u"), Ev(0x16, 'u'));
    EXPECT_EQ(TranslateText("U"), Ev(0x16, 'U'));
    EXPECT_EQ(TranslateText("+"), Ev(0x0D, '+'));
    EXPECT_EQ(TranslateText(" "), Ev(0x39, ' '));
    EXPECT_FALSE(TranslateText("\xc3\xa9").has_value()); // not a PC key of the US layout
    EXPECT_FALSE(TranslateText("ab").has_value());
    EXPECT_FALSE(TranslateText("").has_value());
}

} // namespace
} // namespace pc
