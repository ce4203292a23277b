// pcscreen: shows what the virtual PC's screen holds.
//
//   pcscreen --text       the 80 x 25 text screen, one line a row, trailing
//                         blanks cut
//   pcscreen --state      the adapter's mode and geometry, "name value" lines
//   pcscreen FILE.gif     the graphics screen (current or last mode) as a GIF
//
// It reads the shared display ($PIXKIT_DISPLAY, else at the default place
// the display of the newest program still drawing, else the default one),
// changing nothing (with no display yet it says so and shows the blank
// screen a new one has), and starts no monitor. Exit status 0, 1 for a
// usage or write error (standard output's too), 253 for a display that
// cannot be opened.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "display.h"
#include "display_choice.h"
#include "pixkit/gif.h"
#include "setup_failure.h"

namespace {

constexpr const char *kUsage = "usage: pcscreen --text | --state | FILE.gif\n";

// 0 when everything printed reached standard output; else 1, said on
// standard error (a full disk, a closed output).
int OutputStatus() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "pcscreen: cannot write the standard output: %s\n", std::strerror(errno));
    return 1;
}

int PrintText(const pc::DisplayMemory &display) {
    for (const auto &row : display.text) {
        std::string line;
        for (const auto &cell : row) {
            unsigned char c = cell.character;
            line.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : c == 0 ? ' ' : '?');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
    return OutputStatus();
}

const char *MemoryName(pc::Memory memory) {
    switch (memory) {
    case pc::Memory::Hercules: return "hercules";
    case pc::Memory::Linear: return "linear";
    default: return "none";
    }
}

int PrintState(const pc::DisplayMemory &display) {
    const pc::AdapterState &state = display.state;
    pc::Geometry g = pc::CheckedGeometry(state);
    std::printf("mode %s\n", state.graphics ? "graphics" : "text");
    std::printf("driver %d\n", g.memory == pc::Memory::None ? 0 : static_cast<int>(state.driver));
    std::printf("graphmode %d\n", g.memory == pc::Memory::None ? 0 : static_cast<int>(state.mode));
    std::printf("width %d\nheight %d\ncolors %d\n", g.width, g.height, g.colors);
    std::printf("memory %s\n", MemoryName(g.memory));
    std::printf("textmode %d\n", state.text_mode);
    std::printf("cursor %d %d\n", state.cursor_x + 1, state.cursor_y + 1);
    return OutputStatus();
}

int BitsFor(int colors) {
    int bits = 1;
    while ((1 << bits) < colors) ++bits;
    return bits;
}

int WriteGif(const pc::DisplayMemory &display, const char *name) {
    pc::Geometry g = pc::CheckedGeometry(display.state);
    if (g.memory == pc::Memory::None) {
        std::fprintf(stderr, "pcscreen: no graphics mode has been used on this display\n");
        return 1;
    }
    const int bits = BitsFor(g.colors);
    std::vector<GifColorEntry> map(static_cast<std::size_t>(1) << bits);
    for (std::size_t i = 0; i < map.size(); ++i) {
        auto scale = [](uint8_t six) { return static_cast<unsigned char>(((six & 63) * 255 + 31) / 63); };
        map[i] = {scale(display.state.palette[i][0]), scale(display.state.palette[i][1]),
                  scale(display.state.palette[i][2])};
    }
    GifFileInfo *gif = EGifOpenFileName(name, 0);
    const bool made = gif != nullptr;
    bool ok = gif && EGifPutScreenDesc(gif, g.width, g.height, static_cast<int16_t>(bits), 0,
                                       static_cast<int16_t>(bits), map.data()) &&
              EGifPutImageDesc(gif, 0, 0, g.width, g.height, 0, static_cast<int16_t>(bits), nullptr);
    std::vector<unsigned char> row(static_cast<std::size_t>(g.width));
    for (int y = 0; ok && y < g.height; ++y) {
        if (g.memory == pc::Memory::Hercules) {
            const uint8_t *bytes = display.hercules + pc::HerculesRowOffset(y);
            for (int x = 0; x < g.width; ++x) row[static_cast<std::size_t>(x)] = bytes[x / 8] >> (7 - x % 8) & 1;
        } else {
            std::memcpy(row.data(), display.linear + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width),
                        row.size());
        }
        ok = EGifPutLine(gif, row.data(), g.width);
    }
    if (gif && !EGifCloseFile(gif)) ok = false;
    if (!ok) {
        std::fprintf(stderr, "pcscreen: cannot write %s\n", pc::Printable(name).c_str());
        PrintGifError();
        if (made) std::remove(name); // a part of a picture is none
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // A file-size limit (ulimit -f) makes a write fail, reported with the
    // status, instead of ending the program with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return OutputStatus();
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string what = argv[1];
    if (what[0] == '-' && what != "--text" && what != "--state") {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string why;
    auto display = pc::OpenDisplayToRead(pc::ReadDisplayPath(), pc::DisplayPathIsDefault(), &why);
    if (!display) pc::SetupFailure("PIXKIT_DISPLAY: " + why);
    if (!display->in_file())
        std::fprintf(stderr, "pcscreen: there is no display at %s yet: its screen is blank\n",
                     pc::Printable(display->path()).c_str());
    if (what == "--text") return PrintText(display->memory());
    if (what == "--state") return PrintState(display->memory());
    return WriteGif(display->memory(), argv[1]);
}
