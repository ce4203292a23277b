// Closing a window as a window manager's close button does, or destroying
// it from another client (the X libraries' names stay out of the tests).
#pragma once

#include <string>

namespace pixkit::test {

// Sends WM_DELETE_WINDOW to `window` on X display `display_name`.
bool CloseWindow(const std::string &display_name, unsigned long window);

// Destroys `window` as another client may: XDestroyWindow from a
// connection of its own.
bool DestroyWindow(const std::string &display_name, unsigned long window);

} // namespace pixkit::test
