// The window's keys as PC key events, and the monitor's own controls.
#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <vector>

#include "monitors/window/keys.h"

namespace pc {
namespace {

// Packs a key event the PC way, with the scan code in the high byte and the character in the low
// one: Ev(1, 27) is 0x011B, and the Up arrow, which has no character, is Ev(72, 0) or 0x4800. The
// character must stay below 256, or its bits would run into the scan code.
constexpr uint16_t Ev(unsigned scan, unsigned character) { return static_cast<uint16_t>(scan << 8 | character); }

// One key press and the translation expected for it.
struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    WindowKey::Action action;
    // Compared for every row, so a press that gives no PC key must leave the event 0 as well.
    uint16_t event;
};

// Each row is translated by itself, with no state carried from one press to the next. That is why
// a keypad key gets an action of its own here: whether it types a digit is known only once later
// events arrive.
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
        // the keypad: its cursor key, unless it types a digit (WindowKeyboard),
        // whatever SDL says of Num Lock
        {SDLK_KP_8, KMOD_NONE, A::Keypad, Ev(72, 0)},
        {SDLK_KP_5, KMOD_NONE, A::Keypad, Ev(76, 0)},
        {SDLK_KP_PERIOD, KMOD_NONE, A::Keypad, Ev(83, 0)},
        {SDLK_KP_8, KMOD_NUM, A::Keypad, Ev(72, 0)},
        {SDLK_KP_0, KMOD_NUM, A::Keypad, Ev(82, 0)},
        // Ctrl+letter: the letter's scan code, characters 1..26; Ctrl+C
        // interrupts as in a terminal
        {SDLK_a, KMOD_LCTRL, A::Key, Ev(0x1E, 1)},
        {SDLK_z, KMOD_RCTRL, A::Key, Ev(0x2C, 26)},
        {SDLK_d, KMOD_LCTRL, A::Key, Ev(0x20, 4)},
        {SDLK_c, KMOD_LCTRL, A::Interrupt, 0},
        {SDLK_c, KMOD_RCTRL | KMOD_NUM, A::Interrupt, 0},
        {SDLK_c, KMOD_LCTRL | KMOD_LALT, A::None, 0},
        {SDLK_c, KMOD_NONE, A::None, 0},
        // printable keys come as text, not here
        {SDLK_a, KMOD_NONE, A::None, 0},
        {SDLK_SPACE, KMOD_NONE, A::None, 0},
        // the monitor's controls
        {SDLK_RETURN, KMOD_LALT, A::ToggleFullscreen, 0},
        {SDLK_F11, KMOD_NONE, A::CyclePhosphor, 0},
        {SDLK_F12, KMOD_NONE, A::None, 0},
    };
    for (const Case &c : cases) {
        // A row has no label, so the failure messages name the key and its modifiers instead.
        WindowKey key = TranslateKeyDown(c.sym, c.mod);
        EXPECT_EQ(key.action, c.action) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        EXPECT_EQ(key.event, c.event) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

// Upper and lower case share a scan code and differ only in the low byte: "u" gives 0x1675 and "U"
// gives 0x1655. An empty result compares unequal to any event, so a missing translation fails the
// check.
TEST(WindowKeys, TextGivesTheCharacterWithItsKeysScanCode) {
    EXPECT_EQ(TranslateText("u"), Ev(0x16, 'u'));
    EXPECT_EQ(TranslateText("U"), Ev(0x16, 'U'));
    EXPECT_EQ(TranslateText("+"), Ev(0x0D, '+'));
    EXPECT_EQ(TranslateText(" "), Ev(0x39, ' '));
    EXPECT_FALSE(TranslateText("\xc3\xa9").has_value()); // not a PC key of the US layout
    // Exactly one character makes a key; longer or empty text gives none.
    EXPECT_FALSE(TranslateText("ab").has_value());
    EXPECT_FALSE(TranslateText("").has_value());
}

// One step of the window's events: a key press, typed text, or anything
// else (the end of the events included).
struct Step {
    // Selects the WindowKeyboard call the step makes: Press, Text or Settle.
    enum class Kind { Press, Text, Other } kind;
    SDL_Keycode sym = 0;
    uint16_t mod = KMOD_NONE;
    const char *text = "";
    // Ctrl was held when the text arrived. Such text must add no key, since the press before it
    // already stands for the keystroke.
    bool ctrl = false;
};

Step Press(SDL_Keycode sym, uint16_t mod = KMOD_NONE) { return {Step::Kind::Press, sym, mod}; }
Step Text(const char *text, bool ctrl = false) { return {Step::Kind::Text, 0, KMOD_NONE, text, ctrl}; }
constexpr Step kOther{Step::Kind::Other};

// Steps fed in order to one keyboard, and all the keys that must come out of them, in order.
struct Sequence {
    const char *what;
    std::vector<Step> steps;
    std::vector<uint16_t> keys;
};

// The press of a keypad key yields nothing at first and is held. Text that follows replaces it
// with the digit, while Settle releases it as the cursor key. So KP_2 then "2" gives only 0x0332,
// and KP_2 then another event gives only 0x5000.
TEST(WindowKeyboard, AKeypadPressIsOneKeyWhateverTheNumLockState) {
    // The digit carries scan code 3, that of the 2 in the main row, not the keypad's 80, because
    // it is translated from text.
    const uint16_t down = Ev(80, 0), up = Ev(72, 0), two = Ev(3, '2');
    const Sequence sequences[] = {
        {"Num Lock on: the digit once", {Press(SDLK_KP_2, KMOD_NUM), Text("2"), kOther}, {two}},
        {"Num Lock off: the cursor key once", {Press(SDLK_KP_2), kOther}, {down}},
        {"the keyboard types a digit where SDL saw no Num Lock", {Press(SDLK_KP_2), Text("2"), kOther}, {two}},
        {"Shift with Num Lock: no text, the cursor key", {Press(SDLK_KP_2, KMOD_NUM | KMOD_LSHIFT), kOther}, {down}},
        {"presses in a row", {Press(SDLK_KP_2), kOther, Press(SDLK_KP_8), kOther, Press(SDLK_KP_2, KMOD_NUM), Text("2"), kOther}, {down, up, two}},
        {"a key press settles the keypad key before it", {Press(SDLK_KP_2), kOther, Press(SDLK_DOWN)}, {down, down}},
        {"Ctrl+keypad: the cursor key", {Press(SDLK_KP_2, KMOD_LCTRL), Text("2", true), kOther}, {down}},
        {"letters come as text", {Press(SDLK_a), Text("a"), kOther}, {Ev(0x1E, 'a')}},
        {"Ctrl+letter comes as the press", {Press(SDLK_a, KMOD_LCTRL), Text("a", true), kOther}, {Ev(0x1E, 1)}},
        {"text alone", {Text("+"), Text("u")}, {Ev(0x0D, '+'), Ev(0x16, 'u')}},
        {"nothing waiting settles to nothing", {kOther, kOther}, {}},
    };
    for (const Sequence &sequence : sequences) {
        // A fresh keyboard for each sequence, so that a keypad key still held cannot leak into the
        // next one.
        WindowKeyboard keyboard;
        std::vector<uint16_t> keys;
        for (const Step &step : sequence.steps) {
            WindowKey key = step.kind == Step::Kind::Press  ? keyboard.Press(step.sym, step.mod)
                            : step.kind == Step::Kind::Text ? keyboard.Text(step.text, step.ctrl)
                                                            : keyboard.Settle();
            // Keypad must not come out of the keyboard: a held key is reported as None until it is
            // decided.
            if (key.action == WindowKey::Action::Key) keys.push_back(key.event);
            else EXPECT_EQ(key.action, WindowKey::Action::None) << sequence.what;
        }
        // Comparing the whole list catches a key that is lost, doubled or out of order.
        EXPECT_EQ(keys, sequence.keys) << sequence.what;
    }
}

} // namespace
} // namespace pc
