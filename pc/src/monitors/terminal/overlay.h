// Text and lines the graphics kernel drew (the marks in the shared
// display), shown as terminal characters over a picture in symbols, where
// the scaled-down pixels could not be read: each text as real characters
// at the cells where it stands on the screen, in its colours; each line
// along a row or column as box-drawing characters. Only marks the screen
// still shows are drawn, so whatever is drawn over one takes it away.
#pragma once

#include <string>

#include "../../display.h"
#include "../frame.h"
#include "picture.h"

namespace pc {

// The escape sequences that put the marks of `display` over a picture of
// `frame` that takes `cells` of a terminal of `columns` x `rows`; "" when
// there is none.
std::string OverlaySequence(const DisplayMemory &display, const Frame &frame, const Placement &cells,
                            TerminalColours colours, int columns, int rows);

// The SGR parameters that set `rgb` (0x00RRGGBB) as the foreground, or the
// background, in `colours`.
std::string ColourParameters(uint32_t rgb, bool background, TerminalColours colours);

} // namespace pc
