// monovue's ScreenBuffer.
#include "screen_buffer.h"

#include <cstddef>

namespace monovue {

std::unique_ptr<ScreenBuffer> ScreenBuffer::Create(int32_t width, int32_t height, unsigned char fill) {
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<ScreenBuffer> screen(new ScreenBuffer(width, height));
    // The table comes before the rows because they are found through it. On either failure the
    // unique_ptr destroys the partly built screen as nullptr is returned.
    if (!screen->rows_.AllocateTable(height)) return nullptr;
    for (int32_t y = 0; y < height; ++y)
        if (!screen->rows_.AddRow(std::size_t(width), fill)) return nullptr;
    return screen;
}

} // namespace monovue
