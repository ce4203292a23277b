// The display phase: the two ways of drawing, and the display loop.
#pragma once

#include <pixkit/gif.h>

#include "screen_buffer.h"
#include "view.h"

namespace multivue {

// Clears the screen and draws the visible part of the buffer: whole rows
// through putimage in 256-colour modes, pixel by pixel otherwise. A space
// typed meanwhile stops it; other keys typed meanwhile are dropped.
void DrawScreen(const ScreenBuffer &buffer, const Geometry &geometry, const View &view);

// Runs the display phase until Escape; stays in graphics mode.
void DisplayScreen(const ScreenBuffer &buffer, const Geometry &geometry, const GifFileInfo &gif);

} // namespace multivue
