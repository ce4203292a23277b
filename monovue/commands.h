// The command keys of the display loop, the information screen and the
// pixel inspection.
#pragma once

#include <pixkit/gif.h>

#include <cstdint>

#include "mapping.h"
#include "screen_buffer.h"
#include "settings.h"
#include "view.h"

namespace monovue {

// Carries out the command of `key` (a GetKey result other than Escape) and
// returns whether the screen must be drawn again.
bool RunCommand(int16_t key, const ScreenBuffer &screen, const GifFileInfo *gif, const DitherBuffer *dither,
                View &view);

// Leaves graphics mode, shows the information screen, waits for one whole
// key press and enters graphics mode again.
void PrintInfoScreen(const GifFileInfo *gif, const DitherBuffer *dither);

// Writes `text` on text row `row` (from 1), centred on the 80 columns, in
// `attribute`.
void CenterTextLine(const char *text, int row, int attribute);

// The cross-hair inspection of the pixels shown; returns with the picture
// as it was.
void InspectColors(const ScreenBuffer &screen, const View &view);

} // namespace monovue
