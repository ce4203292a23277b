// multivue's screen buffer.
#include "screen_buffer.h"

#include <cstddef>
#include <cstdio>

#include "settings.h"

namespace multivue {

namespace {

constexpr const char kNoMemory[] = "Failed to allocate memory required, aborted.";
// Rows up to this one must fit; running out of memory after it only costs
// the bottom of the picture.
constexpr int32_t kLastRequiredRow = 30;
// Rows given back when memory runs out, for the decoder and the drawing.
constexpr int32_t kRowsGivenBack = 27;

} // namespace

void ScreenBuffer::Build(int32_t width, int32_t height, unsigned char background) {
    width_ = width;
    const auto row_bytes = static_cast<std::size_t>(width);
    if (!rows_.AllocateTable(height)) Abort(kNoMemory, viewer::EXIT_SETUP);
    if (!rows_.AddRow(row_bytes, background)) Abort(kNoMemory, viewer::EXIT_SETUP);
    LastRow = height - 1;
    for (int32_t i = 1; i < height; ++i) {
        if (rows_.AddRow(row_bytes, background)) continue;
        if (i <= kLastRequiredRow) Abort(kNoMemory, viewer::EXIT_SETUP);
        rows_.DropRows(kRowsGivenBack);
        LastRow = i - kRowsGivenBack - 1;
        std::fprintf(stderr, "\n%s: Failed to allocate all memory required, last line %d.\n", kProgramName, LastRow);
        return;
    }
}

} // namespace multivue
