// The display phase: drawing the view of the buffer into the Hercules
// memory, and the display loop.
#pragma once

#include <pixkit/gif.h>

#include <cstdint>

#include "mapping.h"
#include "screen_buffer.h"
#include "view.h"

namespace monovue {

// Clears the page and draws the visible part of the buffer; a space bar
// typed meanwhile stops it, any other key typed meanwhile is dropped.
void DrawScreen(const ScreenBuffer &screen, DitherBuffer *dither, const View &view);

// The whole display phase; returns in text mode after Escape.
void DisplayScreen(const ScreenBuffer &screen, GifFileInfo *gif);

} // namespace monovue
