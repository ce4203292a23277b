// The view of the picture on the screen: pan, zoom, centring.
#pragma once

#include <pixkit/viewer.h>

#include <cstdint>

namespace multivue {

// What main records for the display: the screen's last column and row and
// the picture's size (ShownRows = the smaller of ScreenHeight and LastRow).
struct Geometry {
    int32_t XMax = 0, YMax = 0;
    int32_t Width = 0, ShownRows = 0;
};

// The view: first picture column/row shown, screen column/row where the
// picture area starts (OriginX a multiple of 8), and the changes that move
// it.
using viewer::View;
using viewer::ViewChange;

// The picture on the screen, as the view and the inspection see it.
constexpr viewer::ViewFrame Frame(const Geometry &geometry) {
    return {geometry.Width, geometry.ShownRows, geometry.XMax, geometry.YMax};
}

// Places the picture for the current ZoomFactor (already doubled or halved
// for the zoom kinds); dx, dy are pan amounts in screen pixels.
void ComputeView(View &view, const Geometry &geometry, ViewChange kind, int32_t dx, int32_t dy);

} // namespace multivue
