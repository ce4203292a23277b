// The terminal's side of the terminal monitor: raw mode, the alternate
// screen, the capability query, and giving the terminal back. Everything
// that may run in a signal handler (Release) uses only async-signal-safe
// calls.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "keys.h"
#include "messages.h"

namespace pc {

// The terminal's escape sequences that the monitor writes.
namespace seq {
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[2J";
inline constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Ends a control string (a sixel DCS, a kitty APC); outside one it does
// nothing.
inline constexpr std::string_view kStringTerminator = "\x1b\\";
inline constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";
// Asks for kitty graphics (answered only by terminals that have them), the
// cell size in pixels, and the primary device attributes (answered by all,
// so it ends the wait).
inline constexpr std::string_view kQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";
} // namespace seq

class TerminalScreen {
public:
    TerminalScreen() = default;
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen &) = delete;
    TerminalScreen &operator=(const TerminalScreen &) = delete;

    // Opens /dev/tty and takes it into raw mode (keys as typed, no echo;
    // Ctrl+C, Ctrl+Z and Ctrl+\ still signal). False with the reason.
    bool Open(std::string *why);

    // Sends the capability query and reads the answers for up to
    // `timeout_ms` through the decoder; keys typed meanwhile go to *keys.
    void Query(TerminalKeyDecoder *decoder, std::deque<uint16_t> *keys, int timeout_ms);

    // Switches to the alternate screen, hides the cursor and keeps the
    // program's standard error (when it is this terminal) until Release, so
    // that messages written while the picture shows are not lost with the
    // alternate screen.
    void EnterScreen();
    bool on_screen() const { return on_screen_ != 0; }

    // Gives the terminal back as it was: normal screen, cursor, cooked
    // mode, the kept standard error written out. With `ask_cursor`, asks
    // the terminal where the cursor is when a new line may be needed for
    // the shell's prompt; never on a stop, when the shell may have the
    // terminal already and would take the answer as typed. Async-signal-
    // safe; may be called more than once.
    void Release(bool ask_cursor = true) noexcept;

    // Takes the terminal again after Release (raw mode; the alternate
    // screen if it was in use). False while the process is in the
    // background.
    bool Retake();

    // Reads what the terminal has sent, without waiting.
    void ReadInput(TerminalKeyDecoder *decoder, uint64_t now_ms);
    // True once a read found the terminal hung up (its window closed, its
    // tmux pane killed): nothing will ever come from it again.
    bool hung_up() const { return hung_up_; }

    // Writes all of `bytes` (retrying on interruption).
    void Write(std::string_view bytes) noexcept;

    // The size in cells, and in pixels if the terminal tells (0 if not).
    void Size(int *columns, int *rows, int *pixel_width, int *pixel_height) const;

    void set_kitty(bool kitty) { kitty_ = kitty; }

private:
    void Raw();
    bool Foreground() const;
    void Put(std::string_view bytes) noexcept; // Write without the mark

    int fd_ = -1;      // /dev/tty, closed by the destructor
    TerminalMessages messages_;
    bool silent_ = false; // the terminal did not answer the query
    bool hung_up_ = false;
    termios saved_{};
    volatile sig_atomic_t raw_ = 0;
    volatile sig_atomic_t on_screen_ = 0;
    volatile sig_atomic_t wanted_screen_ = 0; // the alternate screen was in use when released
    volatile sig_atomic_t writing_ = 0;       // a Write is under way (may be inside a picture string)
    volatile sig_atomic_t cut_ = 0;           // Release cut that Write short: write no more of it
    bool kitty_ = false;
};

} // namespace pc
