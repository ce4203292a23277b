// The Hercules screen: its size, its graphics mode, and the view of the
// buffer on it.
#pragma once

#include <pixkit/viewer.h>

#include <cstdint>

namespace monovue {

// Screen geometry: last column and row; half of each is the pan step.
constexpr int32_t XMAX = 719;
constexpr int32_t YMAX = 347;

// Where the image stands on the screen, and the changes that move it.
using viewer::View;
using viewer::ViewChange;

// Registers the linked Hercules driver and enters its 720 x 348 mode; ends
// the program with status 253 when either fails.
void InitHercGraphics();

// Places a W x H image for the current ZoomFactor (already doubled or
// halved for the zoom kinds); dx, dy are pan amounts in screen pixels.
void ComputeView(View &view, ViewChange kind, int32_t dx, int32_t dy, int32_t W, int32_t H);

// The W x H image on this screen, as the view and the inspection see it.
constexpr viewer::ViewFrame Frame(int32_t W, int32_t H) { return {W, H, XMAX, YMAX}; }

} // namespace monovue
