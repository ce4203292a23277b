// monovue - shows a GIF on the 720 x 348 one-bit Hercules screen.
//
// The program in four parts, one file each:
//   monovue.cpp   the command line, the settings, reading the stream into
//                 the ScreenBuffer, the exit statuses (main);
//   mapping.cpp   colour to black and white: the colour lookup, the
//                 DitherBuffer and DitherBand;
//   display.cpp   graphics mode, the view (ComputeView), drawing into the
//                 Hercules memory (DrawScreen) and the display loop
//                 (DisplayScreen);
//   commands.cpp  the command keys, the information screen and the pixel
//                 inspection.
//
// This header holds what the parts share: the program-wide settings (the
// program's only globals), the exit statuses and the ScreenBuffer.
#pragma once

#include <pixkit/gif.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include <pc/heap.h>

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

// ------------------------------------------------------- exit statuses

enum ExitStatus : int {
    EXIT_NORMAL = 0,
    EXIT_COMMAND_LINE = 1,
    EXIT_SETUP = 253,        // option values, memory, graphics device
    EXIT_BEYOND_SCREEN = 254,
    EXIT_LIBRARY = 255
};

// Prints "\nMonovue: <message>\n" on the standard error stream and ends the
// program with `status`.
[[noreturn]] void Abort(const char *message, int status);

// ---------------------------------------------------- the heap's blocks

// Releases a block of the machine's heap (pc_malloc).
struct PcHeapFree {
    void operator()(void *block) const noexcept { pc_free(block); }
};
template <class T> using PcBlock = std::unique_ptr<T, PcHeapFree>;

// ---------------------------------------------------------- ScreenBuffer

// The decoded logical screen: Height rows of Width colour indices, each row
// a block of its own from the machine's heap, found through a row table that
// comes from the heap too.
class ScreenBuffer {
  public:
    // A buffer with every byte `fill`, or nullptr when the table or a row
    // cannot be allocated (a width or height of 0 counts as a failure).
    static std::unique_ptr<ScreenBuffer> Create(int32_t width, int32_t height, unsigned char fill);

    ~ScreenBuffer();
    ScreenBuffer(const ScreenBuffer &) = delete;
    ScreenBuffer &operator=(const ScreenBuffer &) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    unsigned char *Row(int32_t y) const { return rows_.get()[y]; }

  private:
    ScreenBuffer(int32_t width, int32_t height) : width_(width), height_(height) {}

    int32_t width_, height_;
    int32_t allocated_ = 0;                 // rows obtained so far
    PcBlock<unsigned char *[]> rows_;       // the row table
};
