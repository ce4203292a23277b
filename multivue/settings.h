// multivue's program-wide settings, its failure report and the colour of
// an index of the active map.
#pragma once

#include <pixkit/gif.h>
#include <pixkit/viewer.h>

#include <cstdint>

namespace multivue {

// The program-wide settings (GifQuitePrint and NoBeep live with the
// progress printer and the key reader).

extern char *BGIDirectory;              // -d, or the directory part of -u
extern const char *UserDriverName;      // -u: driver name; nullptr for none
extern int16_t UserDriverMode;          // -u: its mode; -1 for none
extern int16_t ZoomFactor;              // -z: screen pixels per picture pixel
extern int32_t ImageCount;              // image descriptors read so far
extern const char *GifFileName;         // the file argument, or "Stdin"
extern int32_t LastRow;                 // rows 0..LastRow of the buffer exist
extern const GifColorEntry *ActiveColorMap; // map of the palette and readouts
extern int16_t ColorMapSize;            // entries of ActiveColorMap
extern int16_t TextForeColor;           // palette index of text
extern int16_t TextBackColor;           // palette index of the box behind it
extern int GraphDriver;                 // driver number handed to initgraph
extern int GraphMode;                   // mode number handed to initgraph

inline constexpr const char *kProgramName = "Multivue";

// Prints "\nMultivue: <message>\n" to the standard error stream and ends
// the program with `status` (one of viewer::ExitStatus).
[[noreturn]] void Abort(const char *message, int status);

// The colour of entry `index` of the active map; black for an index beyond
// its ColorMapSize entries. Without any map in the file, entry i of a grey
// ramp of ColorMapSize entries from black (0) to white.
GifColorEntry ActiveColor(int index);

} // namespace multivue
