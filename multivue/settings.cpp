// multivue's settings, at their defaults, its failure report and the
// colour of an index of the active map.
#include "settings.h"

#include <pc/graphics.h>

namespace multivue {

char *BGIDirectory = nullptr; // nullptr: empty, the kernel's own place
const char *UserDriverName = nullptr;
int16_t UserDriverMode = -1;
int16_t ZoomFactor = 1;
int32_t ImageCount = 0;
const char *GifFileName = nullptr;
int32_t LastRow = 0;
const GifColorEntry *ActiveColorMap = nullptr;
int16_t ColorMapSize = 0;
int16_t TextForeColor = 1;
int16_t TextBackColor = 1;
int GraphDriver = DETECT;
int GraphMode = 0;

void Abort(const char *message, int status) { viewer::Abort(kProgramName, message, status); }

GifColorEntry ActiveColor(int index) { return viewer::MapEntry({ActiveColorMap, ColorMapSize}, index); }

} // namespace multivue
