// multivue: the view of the picture on the screen.
#include "view.h"

#include "settings.h"

namespace multivue {

void ComputeView(View &view, const Geometry &geometry, ViewChange kind, int32_t dx, int32_t dy) {
    viewer::PlaceView(view, Frame(geometry), ZoomFactor, kind, dx, dy);
}

} // namespace multivue
