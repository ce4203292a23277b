// Progress printing that the quiet flag silences.
#include <pixkit/qprintf.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>

int16_t GifQuitePrint = 0;

namespace {
// Room for every progress text the programs print, with its terminating
// null; longer texts are cut short by vsnprintf, never written past it.
constexpr std::size_t kTextCapacity = 128;

// A program that buffers the error stream (the viewers do, to write a
// picture's row counter in a few writes) still shows its progress as it
// goes: the stream is flushed when the last flush here is this long ago.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);
std::chrono::steady_clock::time_point g_last_flush;
} // namespace

extern "C" void GifQprintf(const char *format, ...) {
    if (GifQuitePrint != 0) return;
    std::array<char, kTextCapacity> text;
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (length < 0) return; // an encoding error leaves nothing to print
    std::fputs(text.data(), stderr);
    const auto now = std::chrono::steady_clock::now();
    if (now - g_last_flush >= kFlushInterval) {
        std::fflush(stderr); // nothing to do when the stream is unbuffered
        g_last_flush = now;
    }
}
