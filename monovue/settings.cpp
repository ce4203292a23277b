// monovue's settings, at their defaults, and its failure report.
#include "settings.h"

namespace monovue {

int16_t DitherSize = 2;
int16_t ZoomFactor = 1;
int16_t ThresholdLevel = 5000;
int16_t MappingMethod = MAP_BACKGROUND;
int16_t InvertBW = 0;
int32_t ImageCount = 0;
const char *GifFileName = nullptr;
int16_t BackgroundIndex = 0;
ColorMapRef ActiveColorMap;

void Abort(const char *message, int status) { viewer::Abort(kProgramName, message, status); }

} // namespace monovue
