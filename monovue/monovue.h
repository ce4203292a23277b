// monovue - shows a GIF on the 720 x 348 one-bit Hercules screen.
//
// The program in five parts, one file each:
//   monovue.cpp   the command line, the settings, reading the stream into
//                 the ScreenBuffer, the exit statuses (main);
//   mapping.cpp   colour to black and white: the colour lookup, the
//                 DitherBuffer and DitherBand;
//   view.cpp      the Hercules screen: its graphics mode and the view of the
//                 buffer on it (ComputeView);
//   display.cpp   drawing into the Hercules memory (DrawScreen) and the
//                 display loop (DisplayScreen);
//   commands.cpp  the command keys, the information screen and the pixel
//                 inspection.
// What it does as multivue does (exit statuses, opening the input, the
// order of the rows, the view's placement, the inspection's keys) is the
// viewers' kit, pixkit/viewer.h.
//
// This header holds what the parts share: the program-wide settings (the
// program's only globals) and the ScreenBuffer.
#pragma once

#include <pixkit/gif.h>
#include <pixkit/viewer.h>

#include <cstdint>
#include <memory>

namespace monovue {

// ------------------------------------------------------------- settings

// Colour-to-black-and-white methods (MappingMethod).
enum : int16_t { MAP_BACKGROUND = 0, MAP_THRESHOLD = 1, MAP_DITHER = 2 };

// A colour map as the viewer uses it: its entries and how many there are.
// Entries == nullptr means the file brought no colour map at all; the
// indices are then read as a grey ramp of Count steps (mapping.cpp).
struct ColorMapRef {
    const GifColorEntry *Entries = nullptr;
    int32_t Count = 0;
};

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

// Prints "\nMonovue: <message>\n" on the standard error stream and ends the
// program with `status` (one of viewer::ExitStatus).
[[noreturn]] void Abort(const char *message, int status);

// ---------------------------------------------------------- ScreenBuffer

// The decoded logical screen: Height rows of Width colour indices, each row
// a block of its own from the machine's heap, found through a row table that
// comes from the heap too.
class ScreenBuffer {
  public:
    // A buffer with every byte `fill`, or nullptr when the table or a row
    // cannot be allocated (a width or height of 0 counts as a failure).
    static std::unique_ptr<ScreenBuffer> Create(int32_t width, int32_t height, unsigned char fill);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    unsigned char *Row(int32_t y) const { return rows_.Row(y); }

  private:
    ScreenBuffer(int32_t width, int32_t height) : width_(width), height_(height) {}

    int32_t width_, height_;
    viewer::HeapRows rows_;
};

} // namespace monovue
