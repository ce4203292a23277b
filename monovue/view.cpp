// The Hercules screen: its graphics mode and the view of the buffer on it.
#include "view.h"

#include <pc/graphics.h>

#include "settings.h"

namespace monovue {

void InitHercGraphics() {
    if (registerbgidriver(Herc_driver) < 0) Abort("Cannt register graphic device.", viewer::EXIT_SETUP);
    int driver = HERCMONO, mode = HERCMONOHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) Abort("Graphics System Error (No Hercules!?).", viewer::EXIT_SETUP);
}

void ComputeView(View &view, ViewChange kind, int32_t dx, int32_t dy, int32_t W, int32_t H) {
    viewer::PlaceView(view, Frame(W, H), ZoomFactor, kind, dx, dy);
}

} // namespace monovue
