/*
 * Swaps what descriptor 2 refers to, so that writes to standard error land in a memory file and
 * can be copied to the terminal later. Keep sets up two descriptors once, the memory file and a
 * duplicate of the real standard error, and later calls only redirect again. WriteOut needs both:
 * it points descriptor 2 back, copies the file out and empties it for the next Keep.
 * StartFreshLine is independent of that state and works on whichever terminal descriptor it is
 * given. Both noexcept entry points put errno back, since a signal handler may have interrupted
 * code that is about to read it.
 */
#include "messages.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace pc {
namespace {

// Writes all of `bytes` to `fd`; false when the descriptor takes no more.
bool WriteAll(int fd, const char *bytes, size_t count) noexcept {
    for (size_t done = 0; done < count;) {
        ssize_t put = write(fd, bytes + done, count - done);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

long NowMs() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The column (from 1) in a cursor position report "ESC [ row ; column R"
// among `bytes`, or 0 while there is none.
int ReportedColumn(const char *bytes, int count) noexcept {
    // For ESC [ 12 ; 40 R the result is 40. Another sequence in front, such as ESC [ A from an
    // arrow key, only ends the inner loop, and the search goes on at the next byte. A report cut
    // short gives 0, so the caller reads more and scans again.
    for (int start = 0; start + 1 < count; ++start) {
        if (bytes[start] != '\x1b' || bytes[start + 1] != '[') continue;
        int i = start + 2, numbers = 0, value = 0;
        bool digits = false;
        for (; i < count; ++i) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                digits = true;
                // Stops long before the multiplication by ten could overflow an int.
                if (value > 100000) break;
            } else if (c == ';' && digits && numbers == 0) {
                numbers = 1;
                value = 0;
                digits = false;
            } else {
                if (c == 'R' && numbers == 1 && digits) return value;
                break;
            }
        }
    }
    return 0;
}

} // namespace

bool IsControllingTerminal(int fd) {
    // The session of a terminal is told only to the processes it is the
    // controlling terminal of: any other terminal fails.
    if (!isatty(fd)) return false;
    const pid_t session = tcgetsid(fd);
    return session != -1 && session == getsid(0);
}

TerminalMessages::~TerminalMessages() {
    WriteOut();
    if (kept_fd_ >= 0) close(kept_fd_);
    if (stderr_fd_ >= 0) close(stderr_fd_);
}

void TerminalMessages::Keep() {
    // Already set up by an earlier call: the same memory file is used again.
    if (kept_fd_ >= 0) {
        if (stderr_fd_ >= 0) dup2(kept_fd_, STDERR_FILENO);
        return;
    }
    if (!IsControllingTerminal(STDERR_FILENO)) return;
    const int kept = memfd_create("pixkit-stderr", MFD_CLOEXEC);
    // The duplicate is numbered 3 or higher, so it can't take the place of a closed standard
    // descriptor.
    const int real = kept >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (kept >= 0 && real >= 0 && dup2(kept, STDERR_FILENO) >= 0) {
        kept_fd_ = kept;
        stderr_fd_ = real;
        return;
    }
    if (kept >= 0) close(kept);
    if (real >= 0) close(real);
}

TerminalMessages::Ending TerminalMessages::WriteOut() noexcept {
    if (kept_fd_ < 0 || stderr_fd_ < 0) return Ending::Nothing;
    const int saved_errno = errno;
    // Must come before the copying: until then descriptor 2 may still be the memory file, and the
    // text would be appended to the file being read.
    dup2(stderr_fd_, STDERR_FILENO);
    char buffer[4096];
    off_t offset = 0;
    char last = 0;
    for (;;) {
        ssize_t got = pread(kept_fd_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        offset += got;
        last = buffer[got - 1];
        if (!WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(got))) break;
    }
    // Emptied, and written from the start again when next kept.
    if (ftruncate(kept_fd_, 0) != 0) {
        // The kept text stays; it would only be written again.
    }
    // Descriptor 2 shares this file position whenever Keep redirects it. Left at the old end, the
    // next message would follow a run of zero bytes.
    lseek(kept_fd_, 0, SEEK_SET);
    errno = saved_errno;
    if (offset == 0) return Ending::Nothing;
    return last == '\n' ? Ending::LineEnd : Ending::MidLine;
}

void StartFreshLine(int fd, int timeout_ms) noexcept {
    const int saved_errno = errno;
    static constexpr char kWhere[] = "\x1b[6n";
    if (!WriteAll(fd, kWhere, sizeof kWhere - 1)) {
        errno = saved_errno;
        return;
    }
    char answer[64];
    int have = 0, column = 0;
    const long end = NowMs() + timeout_ms;
    // The time left is worked out anew on each pass, so signals and typed keys don't prolong the
    // wait.
    while (column == 0) {
        const long left = end - NowMs();
        if (left <= 0) break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(wait.revents & POLLIN)) break;
        if (have == static_cast<int>(sizeof answer)) { // keys typed meanwhile: keep the tail
            // With all 64 bytes used, bytes 48 to 63 move to the front and 48 places come free. A
            // report split between two reads survives this.
            for (int i = 0; i < 16; ++i) answer[i] = answer[have - 16 + i];
            have = 16;
        }
        const ssize_t got = read(fd, answer + have, sizeof answer - static_cast<size_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<int>(got);
        column = ReportedColumn(answer, have);
    }
    // Without an answer the column is still 0, and nothing is written.
    if (column > 1) WriteAll(fd, "\r\n", 2);
    errno = saved_errno;
}

} // namespace pc
