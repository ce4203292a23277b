// The command keys of the display loop, the information screen and the
// cross-hair inspection of single pixels.
#pragma once

#include <pixkit/gif.h>

#include <cstdint>

#include "screen_buffer.h"
#include "view.h"

namespace multivue {

// Carries out one command key of the display loop. Returns false when the
// screen is not to be drawn again before the next key.
bool DoCommand(int16_t key, View &view, const ScreenBuffer &buffer, const Geometry &geometry,
               const GifFileInfo &gif);

// Draws `text` on a box in the text colours, its top at pixel row y.
void DrawTextLine(const char *text, int y);

// The information lines over the picture; waits for one key press.
void PrintInfoScreen(const GifFileInfo &gif);

// The cross-hair inspection of single pixels.
void InspectColors(const ScreenBuffer &buffer, const Geometry &geometry, const View &view);

} // namespace multivue
