// monovue's program-wide settings (the program's only globals) and its
// failure report.
#pragma once

#include <pixkit/viewer.h>

#include <cstdint>

namespace monovue {

// Colour-to-black-and-white methods (MappingMethod).
enum : int16_t { MAP_BACKGROUND = 0, MAP_THRESHOLD = 1, MAP_DITHER = 2 };

// A colour map: its entries and their count (none: a grey ramp).
using viewer::ColorMapRef;

// Set by main from the command line; the command keys change some of them;
// the mapping, the drawing and the information screen read them. GifQuitePrint
// (pixkit/qprintf.h) and NoBeep (pixkit/viewkeys.h) belong to the same set.
extern int16_t DitherSize;       // side of the dither block: 2, 3 or 4
extern int16_t ZoomFactor;       // screen pixels per image pixel, 1 or more
extern int16_t ThresholdLevel;   // on the luminance scale 0..25500; never 0
extern int16_t MappingMethod;    // MAP_*; a negative value draws nothing
extern int16_t InvertBW;         // 1 swaps lit and dark
extern int32_t ImageCount;       // image descriptors read
extern const char *GifFileName;  // the file argument, or "Stdin"
extern int16_t BackgroundIndex;  // the file's BackgroundColor, after reading
extern ColorMapRef ActiveColorMap; // the map used for luminance and readouts

inline constexpr const char *kProgramName = "Monovue";

// Prints "\nMonovue: <message>\n" on the standard error stream and ends the
// program with `status` (one of viewer::ExitStatus).
[[noreturn]] void Abort(const char *message, int status);

} // namespace monovue
