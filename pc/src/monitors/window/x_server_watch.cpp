#include "x_server_watch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

#include "../../setup_failure.h"

namespace pc {
namespace {

// Xlib's handlers are process-wide, so what they act on is too; there is
// at most one window.
std::atomic<unsigned long> g_window{0}; // the watched window's X id
std::atomic<bool> g_window_lost{false};

// An error about the window (destroyed by another client) makes it a
// closed window. Other errors are not the program's to end on.
int OnError(Display *, XErrorEvent *error) {
    const unsigned long window = g_window.load();
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && window != 0 &&
        error->resourceid == window)
        g_window_lost = true;
    return 0;
}

// The connection is gone: nothing of the window can be given back or
// waited for, so the program ends here, without its exit handlers (they
// would draw on the dead connection).
int OnConnectionLost(Display *) {
    static constexpr char kMessage[] = "pixkit: PIXKIT_MONITOR=window: the display server went away\n";
    const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(kSetupFailureStatus);
}

} // namespace

void XServerWatch::Watch(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    display_ = info.info.x11.display;
    g_window_lost = false;
    g_window = info.info.x11.window;
    XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnConnectionLost);
}

bool XServerWatch::WindowLost() const { return display_ && g_window_lost.load(); }

bool XServerWatch::FullScreenRequestsTaken() const {
    if (!display_) return true;
    auto *display = static_cast<Display *>(display_);
    // Such a manager names its own window on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *value = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &items, &after, &value);
    const bool named = got == Success && type == XA_WINDOW && items == 1;
    if (value) XFree(value);
    return named;
}

void XServerWatch::TakeErrors() {
    if (display_) XSync(static_cast<Display *>(display_), False);
}

XServerWatch::~XServerWatch() {
    if (display_) g_window = 0;
}

} // namespace pc
