#include "screen.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace pc {
namespace {

uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// How long the way out waits for the terminal to tell where the cursor is.
constexpr int kCursorTimeoutMs = 300;

} // namespace

TerminalScreen::~TerminalScreen() {
    Release();
    if (fd_ >= 0) close(fd_);
}

bool TerminalScreen::Open(std::string *why) {
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        *why = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    if (tcgetattr(fd_, &saved_) != 0) {
        *why = std::string("/dev/tty is not a terminal (") + std::strerror(errno) + ")";
        return false;
    }
    if (!Foreground()) {
        *why = "the program runs in the background of its terminal";
        return false;
    }
    Raw();
    return true;
}

bool TerminalScreen::Foreground() const { return fd_ >= 0 && tcgetpgrp(fd_) == getpgrp(); }

void TerminalScreen::Raw() {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // Marked first: a signal that comes while the mode changes gives back
    // the saved mode (giving it back unchanged is harmless).
    raw_ = 1;
    if (tcsetattr(fd_, TCSADRAIN, &raw) != 0) raw_ = 0;
}

void TerminalScreen::Query(TerminalKeyDecoder *decoder, std::deque<uint16_t> *keys, int timeout_ms) {
    Write(seq::kQuery);
    const uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
    while (!decoder->answers().device_attributes) {
        const uint64_t now = NowMs();
        if (now >= end) break;
        pollfd wait{fd_, POLLIN, 0};
        int ready = poll(&wait, 1, static_cast<int>(end - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ReadInput(decoder, NowMs());
        // Answers are taken out as the decoder parses: let it look.
        while (decoder->Pending()) {
            auto key = decoder->Next(NowMs());
            if (!key) break;
            keys->push_back(*key);
        }
    }
    silent_ = !decoder->answers().device_attributes;
}

void TerminalScreen::EnterScreen() {
    if (on_screen_) return;
    Write(seq::kEnterScreen);
    on_screen_ = 1;
    wanted_screen_ = 1;
    // Keep what the program writes to this terminal's standard error until
    // the normal screen is back.
    messages_.Keep();
}

void TerminalScreen::Release(bool ask_cursor) noexcept {
    const int saved_errno = errno;
    bool left = false;
    if (fd_ >= 0) {
        // Cut short in the middle of a picture string (a sixel or kitty
        // picture): end the string, or the terminal would take what follows
        // as picture data.
        cut_ = 0; // these go out whole
        if (writing_) Put(seq::kStringTerminator);
        if (on_screen_) {
            if (kitty_) Put(seq::kKittyDeleteAll);
            Put(seq::kLeaveScreen);
            on_screen_ = 0;
            left = true;
        }
        // The rest of a cut-short Write (after a stop and continue) is not
        // for the normal screen.
        if (writing_) cut_ = 1;
    }
    // The messages kept meanwhile, and the shell's prompt on a line of its
    // own (not after the program's last progress line).
    const TerminalMessages::Ending ending = messages_.WriteOut();
    if (left && ending == TerminalMessages::Ending::MidLine) {
        if (write(fd_, "\r\n", 2) != 2) {
            // Nothing more to do for a terminal that takes no more.
        }
    } else if (ask_cursor && left && ending == TerminalMessages::Ending::Nothing && raw_ && !silent_)
        StartFreshLine(fd_, kCursorTimeoutMs);
    if (fd_ >= 0 && raw_) {
        tcsetattr(fd_, TCSADRAIN, &saved_);
        raw_ = 0;
    }
    errno = saved_errno;
}

bool TerminalScreen::Retake() {
    if (fd_ < 0 || !Foreground()) return false;
    if (!raw_) {
        tcgetattr(fd_, &saved_); // the shell may have changed it meanwhile
        Raw();
    }
    if (wanted_screen_ && !on_screen_) EnterScreen();
    return true;
}

void TerminalScreen::ReadInput(TerminalKeyDecoder *decoder, uint64_t now_ms) {
    for (;;) {
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, 0) <= 0) return;
        if (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
        if (!(wait.revents & POLLIN)) return;
        char buffer[256];
        ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EIO) hung_up_ = true;
        if (got <= 0) return;
        decoder->Feed(std::string_view(buffer, static_cast<std::size_t>(got)), now_ms);
        if (static_cast<std::size_t>(got) < sizeof buffer) return;
    }
}

void TerminalScreen::Write(std::string_view bytes) noexcept {
    cut_ = 0;
    writing_ = 1;
    Put(bytes);
    writing_ = 0;
    cut_ = 0;
}

void TerminalScreen::Put(std::string_view bytes) noexcept {
    if (fd_ < 0) return;
    std::size_t done = 0;
    while (done < bytes.size() && !cut_) {
        ssize_t put = write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

void TerminalScreen::Size(int *columns, int *rows, int *pixel_width, int *pixel_height) const {
    winsize size{};
    if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        *columns = 80;
        *rows = 24;
        *pixel_width = *pixel_height = 0;
        return;
    }
    *columns = size.ws_col;
    *rows = size.ws_row;
    *pixel_width = size.ws_xpixel;
    *pixel_height = size.ws_ypixel;
}

} // namespace pc
