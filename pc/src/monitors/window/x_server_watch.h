// The window monitor on an X server: Xlib's default handlers end the
// program with status 1 on any error and run the exit handlers (which wait
// on the dead connection) when the server goes away. These take their
// place: a window destroyed by another client is a closed window, a lost
// server ends the program at once with a message and status 253.
#pragma once

struct SDL_Window;

namespace pc {

class XServerWatch {
public:
    XServerWatch() = default;
    ~XServerWatch();
    XServerWatch(const XServerWatch &) = delete;
    XServerWatch &operator=(const XServerWatch &) = delete;

    // Installs the handlers when `window` is on X (SDL's x11 driver);
    // otherwise does nothing.
    void Watch(SDL_Window *window);
    // True once another client has destroyed the window.
    bool WindowLost() const;
    // False on an X server where no window manager that takes full-screen
    // requests (one of the common desktop conventions) runs: a window is
    // then made to cover the screen by its own size and place. True
    // elsewhere.
    bool FullScreenRequestsTaken() const;
    // Waits for the server's answers to everything sent, so that their
    // errors reach these handlers (SDL puts Xlib's back when it quits).
    void TakeErrors();

private:
    void *display_ = nullptr; // the X connection (SDL's), when watched
};

} // namespace pc
