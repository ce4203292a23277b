// Progress printing that the quiet flag silences.
#include <pixkit/qprintf.h>

#include <array>
#include <cstdarg>
#include <cstdio>

int16_t GifQuitePrint = 0;

namespace {
// Room for every progress text the programs print, with its terminating
// null; longer texts are cut short by vsnprintf, never written past it.
constexpr std::size_t kTextCapacity = 128;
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
}
