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
// screen a new one has), and starts no monitor: what it shows is the
// virtual PC's snapshot of the screen (pc/snapshot.h). Exit status 0, 1
// for a usage or write error (standard output's too), 253 for a display
// that cannot be opened.
#include <pc/snapshot.h>
#include <pixkit/gif.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/output_status.h"

namespace {

constexpr const char *kUsage = "usage: pcscreen --text | --state | FILE.gif\n";
constexpr const char *kProgram = "pcscreen";

// The snapshot, given back on every way out.
struct FreeSnapshot {
    void operator()(PcSnapshot *snapshot) const { pc_snapshot_free(snapshot); }
};
using Snapshot = std::unique_ptr<PcSnapshot, FreeSnapshot>;

// `text` as the messages show a name: control bytes and bytes past ASCII
// as \xNN.
std::string Printable(const char *text) {
    std::string shown(pc_printable(text, nullptr, 0), '\0');
    pc_printable(text, shown.data(), shown.size() + 1);
    return shown;
}

int PrintText(const PcSnapshot *snapshot) {
    for (int row = 1; row <= PC_TEXT_ROWS; ++row) {
        unsigned char characters[PC_TEXT_COLUMNS];
        pc_snapshot_text_row(snapshot, row, characters);
        std::string line;
        for (unsigned char c : characters)
            line.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : c == 0 ? ' ' : '?');
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
    return tools::OutputStatus(kProgram);
}

const char *MemoryName(PcSnapshotMemory memory) {
    switch (memory) {
    case PC_MEMORY_HERCULES: return "hercules";
    case PC_MEMORY_LINEAR: return "linear";
    default: return "none";
    }
}

int PrintState(const PcSnapshot *snapshot) {
    PcSnapshotState state;
    pc_snapshot_state(snapshot, &state);
    std::printf("mode %s\n", state.graphics ? "graphics" : "text");
    std::printf("driver %d\n", state.driver);
    std::printf("graphmode %d\n", state.mode);
    std::printf("width %d\nheight %d\ncolors %d\n", state.width, state.height, state.colors);
    std::printf("memory %s\n", MemoryName(state.memory));
    std::printf("textmode %d\n", state.text_mode);
    std::printf("cursor %d %d\n", state.cursor_x, state.cursor_y);
    return tools::OutputStatus(kProgram);
}

int BitsFor(int colors) {
    int bits = 1;
    while ((1 << bits) < colors) ++bits;
    return bits;
}

int WriteGif(const PcSnapshot *snapshot, const char *name) {
    PcSnapshotState g;
    pc_snapshot_state(snapshot, &g);
    if (g.memory == PC_MEMORY_NONE) {
        std::fprintf(stderr, "pcscreen: no graphics mode has been used on this display\n");
        return 1;
    }
    const int bits = BitsFor(g.colors);
    unsigned char palette[PC_PALETTE_ENTRIES][3];
    pc_snapshot_palette(snapshot, palette);
    std::vector<GifColorEntry> map(static_cast<std::size_t>(1) << bits);
    for (std::size_t i = 0; i < map.size(); ++i) {
        auto scale = [](unsigned char six) { return static_cast<unsigned char>((six * 255 + 31) / 63); };
        map[i] = {scale(palette[i][0]), scale(palette[i][1]), scale(palette[i][2])};
    }
    GifFileInfo *gif = EGifOpenFileName(name, 0);
    const bool made = gif != nullptr;
    bool ok = gif && EGifPutScreenDesc(gif, g.width, g.height, static_cast<int16_t>(bits), 0,
                                       static_cast<int16_t>(bits), map.data()) &&
              EGifPutImageDesc(gif, 0, 0, g.width, g.height, 0, static_cast<int16_t>(bits), nullptr);
    std::vector<unsigned char> row(static_cast<std::size_t>(g.width));
    for (int y = 0; ok && y < g.height; ++y) {
        pc_snapshot_pixel_row(snapshot, y, row.data());
        ok = EGifPutLine(gif, row.data(), g.width);
    }
    if (gif && !EGifCloseFile(gif)) ok = false;
    if (!ok) {
        std::fprintf(stderr, "pcscreen: cannot write %s\n", Printable(name).c_str());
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
        return tools::OutputStatus(kProgram);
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
    Snapshot snapshot(pc_snapshot_take());
    if (!pc_snapshot_in_file(snapshot.get()))
        std::fprintf(stderr, "pcscreen: there is no display at %s yet: its screen is blank\n",
                     Printable(pc_snapshot_path(snapshot.get())).c_str());
    if (what == "--text") return PrintText(snapshot.get());
    if (what == "--state") return PrintState(snapshot.get());
    return WriteGif(snapshot.get(), argv[1]);
}
