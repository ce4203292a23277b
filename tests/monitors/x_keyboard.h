// The X server's keyboard as the window tests need it: the Num Lock state,
// set as another client (or the lock key pressed in another window) sets
// it, and the key codes of the server's own keyboard map.
#pragma once

#include <optional>
#include <string>

namespace pixkit::test {

// Locks or unlocks Num Lock on X display `display_name`; true when the
// server then reports that state.
bool SetNumLock(const std::string &display_name, bool on);

// Num Lock's state on X display `display_name`, if it could be asked.
std::optional<bool> NumLockOn(const std::string &display_name);

// The key code that types the key named `keysym` (e.g. "KP_Down",
// "Num_Lock") on that display's keyboard map; 0 when there is none.
int KeyCode(const std::string &display_name, const std::string &keysym);

} // namespace pixkit::test
