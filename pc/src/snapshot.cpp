// The screen's snapshot (pc/snapshot.h): the display opened as a reader
// opens it, copied at once, and the mapping let go. No machine is set up:
// no monitor starts and nothing of the display changes.
#include "pc/snapshot.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config.h"
#include "display.h"
#include "display_choice.h"
#include "setup_failure.h"

struct PcSnapshot {
    std::string path;
    bool in_file = false;
    pc::DisplayMemory memory; // as it was when taken
    pc::Geometry geometry;    // of memory.state, checked
};

extern "C" {

// Does not return null: a display that cannot be opened or a lack of memory ends the program
// through SetupFailure.
PcSnapshot *pc_snapshot_take(void) {
    std::string why;
    auto display = pc::OpenDisplayToRead(pc::ReadDisplayPath(), pc::DisplayPathIsDefault(), &why);
    if (!display) pc::SetupFailure("PIXKIT_DISPLAY: " + why);
    std::unique_ptr<PcSnapshot> snapshot(new (std::nothrow) PcSnapshot);
    if (!snapshot) pc::SetupFailure("PIXKIT_DISPLAY: no memory for a snapshot of the screen");
    snapshot->path = display->path();
    snapshot->in_file = display->in_file();
    snapshot->memory = display->memory();
    // Worked out from the copy, not from the live display, so geometry and pixels belong to the
    // same moment.
    snapshot->geometry = pc::CheckedGeometry(snapshot->memory.state);
    return snapshot.release(); // the caller's, until pc_snapshot_free
}

// The local pointer deletes the snapshot as it goes out of scope; null is accepted.
void pc_snapshot_free(PcSnapshot *snapshot) { std::unique_ptr<PcSnapshot> gone(snapshot); }

int pc_snapshot_in_file(const PcSnapshot *snapshot) { return snapshot->in_file ? 1 : 0; }

// Points into the snapshot's own string, so it is valid only until pc_snapshot_free.
const char *pc_snapshot_path(const PcSnapshot *snapshot) { return snapshot->path.c_str(); }

void pc_snapshot_state(const PcSnapshot *snapshot, PcSnapshotState *state) {
    const pc::AdapterState &adapter = snapshot->memory.state;
    const pc::Geometry &g = snapshot->geometry;
    // Without graphics memory, driver and mode are reported as 0 whatever the adapter state holds.
    const bool mode = g.memory != pc::Memory::None;
    *state = {};
    state->graphics = adapter.graphics ? 1 : 0;
    state->driver = mode ? adapter.driver : 0;
    state->mode = mode ? adapter.mode : 0;
    state->width = g.width;
    state->height = g.height;
    state->colors = g.colors;
    // A plain cast, so the two enumerations must keep the same values.
    state->memory = static_cast<PcSnapshotMemory>(g.memory);
    state->text_mode = adapter.text_mode;
    // The adapter counts from 0, the caller from 1, as with the rows of pc_snapshot_text_row.
    state->cursor_x = adapter.cursor_x + 1;
    state->cursor_y = adapter.cursor_y + 1;
}

int pc_snapshot_text_row(const PcSnapshot *snapshot, int row, unsigned char *characters) {
    // Rows count from 1; for any other row the caller's array is left untouched.
    if (row < 1 || row > pc::kTextRows) return 0;
    const auto &cells = snapshot->memory.text[row - 1];
    // Fills exactly kTextColumns bytes and adds no terminating zero.
    for (int column = 0; column < pc::kTextColumns; ++column) characters[column] = cells[column].character;
    return 1;
}

void pc_snapshot_palette(const PcSnapshot *snapshot, unsigned char (*palette)[3]) {
    // Keeps the low six bits, so each component is 0 to 63.
    for (int i = 0; i < PC_PALETTE_ENTRIES; ++i)
        for (int c = 0; c < 3; ++c) palette[i][c] = snapshot->memory.state.palette[i][c] & 63;
}

int pc_snapshot_pixel_row(const PcSnapshot *snapshot, int y, unsigned char *indices) {
    const pc::Geometry &g = snapshot->geometry;
    // Unlike text rows, pixel rows count from 0.
    if (g.memory == pc::Memory::None || y < 0 || y >= g.height) return 0;
    if (g.memory == pc::Memory::Hercules) {
        const uint8_t *bytes = snapshot->memory.hercules + pc::HerculesRowOffset(y);
        // Eight pixels to a byte, the leftmost in the top bit: x = 10 reads byte 1 shifted right
        // by 5.
        for (int x = 0; x < g.width; ++x) indices[x] = bytes[x / 8] >> (7 - x % 8) & 1;
    } else {
        // Widened before multiplying, so the offset is not computed in int. Here each pixel is one
        // byte.
        const std::size_t width = static_cast<std::size_t>(g.width);
        std::memcpy(indices, snapshot->memory.linear + static_cast<std::size_t>(y) * width, width);
    }
    return 1;
}

size_t pc_printable(const char *text, char *out, size_t size) {
    const std::string shown = pc::Printable(text ? text : "");
    // With size 0 nothing is written, so `out` is not used.
    if (size > 0) {
        const std::size_t length = std::min(shown.size(), size - 1);
        std::memcpy(out, shown.data(), length);
        out[length] = '\0';
    }
    // The full length, even when the copy was cut: a result of `size` or more means it did not
    // fit.
    return shown.size();
}

} // extern "C"
