// The program's messages while a monitor holds the terminal: what the
// program writes to its standard error, when that is the controlling
// terminal, is kept in a memory file while the alternate screen shows (it
// would be wiped with it) and written out when the normal screen is back.
// Everything that may run in a signal handler (WriteOut) uses only
// async-signal-safe calls.
#pragma once

namespace pc {

// True when descriptor `fd` is the controlling terminal of this process
// (the terminal that /dev/tty names), whatever name it was opened by.
bool IsControllingTerminal(int fd);

class TerminalMessages {
public:
    TerminalMessages() = default;
    ~TerminalMessages();
    TerminalMessages(const TerminalMessages &) = delete;
    TerminalMessages &operator=(const TerminalMessages &) = delete;

    // Starts keeping standard error when it is the controlling terminal;
    // again after WriteOut. Does nothing when standard error goes
    // elsewhere (a file, a pipe, another terminal).
    void Keep();

    // How the text written out ended.
    enum class Ending { Nothing, LineEnd, MidLine };

    // Gives standard error back and writes out what was kept (then forgets
    // it). Async-signal-safe; may be called more than once.
    Ending WriteOut() noexcept;

private:
    int kept_fd_ = -1;   // the kept standard error (a memory file), or -1
    int stderr_fd_ = -1; // the real standard error while it is kept
};

// Puts the cursor of terminal `fd` (in raw mode) at the start of a line:
// asks the terminal where the cursor is (for up to `timeout_ms`) and
// starts a new line unless it is in the first column. Bytes that arrive
// meanwhile are dropped. Async-signal-safe.
void StartFreshLine(int fd, int timeout_ms) noexcept;

} // namespace pc
