// The marks the graphics kernel leaves in the shared display for the text
// it draws with its font and for its straight lines (see ScreenMarks), and
// whether a mark still holds: the screen's pixels still show it.
#pragma once

#include <cstdint>

#include "../display.h"

namespace pc {

// The colour index of screen pixel (x, y) of the current graphics mode
// (0 off the screen or without a mode).
uint8_t ScreenPixel(const DisplayMemory &display, int x, int y);

// A hash of the pixels of a line mark (its row or column from one end to
// the other).
uint32_t LineCheck(const DisplayMemory &display, const ScreenMark &mark);

// True while the screen still shows `mark`: a text's letters are lit in
// its colour, and most of the pixels around them are not; a line's pixels
// are as they were drawn.
bool MarkHolds(const DisplayMemory &display, const ScreenMark &mark);

} // namespace pc
