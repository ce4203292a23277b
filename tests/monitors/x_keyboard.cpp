/*
 * Reads and locks Num Lock and looks up key codes, with a separate Xlib connection for each query
 * or change, closed by its handle on every return path.
 */
#include "x_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace pixkit::test {
namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The modifier bits that Num_Lock sets on this server (Mod2 as a rule).
unsigned NumLockMask(Display *display) { return XkbKeysymToModifiers(display, XK_Num_Lock); }

} // namespace

std::optional<bool> NumLockOn(const std::string &display_name) {
    DisplayHandle display(XOpenDisplay(display_name.c_str()));
    if (!display) return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(display.get(), XkbUseCoreKbd, &state) != Success) return std::nullopt;
    const unsigned mask = NumLockMask(display.get());
    // With no modifier bound to Num_Lock, the test below would report "off" for a state that is
    // unknown.
    if (mask == 0) return std::nullopt;
    return (state.locked_mods & mask) != 0;
}

bool SetNumLock(const std::string &display_name, bool on) {
    {
        DisplayHandle display(XOpenDisplay(display_name.c_str()));
        if (!display) return false;
        const unsigned mask = NumLockMask(display.get());
        // The mask confines the change to Num Lock's bits, so other locked modifiers stay.
        if (mask == 0 || !XkbLockModifiers(display.get(), XkbUseCoreKbd, mask, on ? mask : 0)) return false;
        // The request is only buffered until now; waiting for the server lets the new connection
        // below see its effect.
        XSync(display.get(), False);
    }
    // An empty optional equals neither true nor false, so a failed query gives false.
    return NumLockOn(display_name) == on;
}

int KeyCode(const std::string &display_name, const std::string &keysym) {
    DisplayHandle display(XOpenDisplay(display_name.c_str()));
    if (!display) return 0;
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // A known keysym that sits on no key also gives 0, from Xlib itself.
    return sym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), sym);
}

} // namespace pixkit::test
