// multivue - shows one GIF file in colour through the graphics kernel.
//
// The program in three parts:
//   multivue.cpp  the command line, the choice of driver and mode, reading
//                 the file into the screen buffer, the palette, exit statuses;
//   display.cpp   the view (pan, zoom, centring) and the two ways of drawing;
//   commands.cpp  the command keys, the information screen, the inspection.
// What it does as monovue does (exit statuses, opening the input, the order
// of the rows, the view's placement, the inspection's keys) is the viewers'
// kit, pixkit/viewer.h.
#pragma once

#include <pixkit/gif.h>
#include <pixkit/viewer.h>

#include <cstdint>

namespace multivue {

// ------------------------------------------------------------- settings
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

// ---------------------------------------------------------- screen buffer

// The decoded logical screen: one block per row on the machine's heap
// (pc_malloc), so that the heap's capacity limits it. Built by main; rows
// above LastRow may have been given back when memory ran out.
class ScreenBuffer {
  public:
    // Builds the buffer of `height` rows of `width` bytes set to
    // `background`, lowering LastRow when rows beyond row 30 do not fit.
    // Ends the program (status 253) when the table or a row up to 30 does
    // not fit.
    void Build(int32_t width, int32_t height, unsigned char background);

    // Row y; y must be at most LastRow.
    unsigned char *Row(int32_t y) const { return rows_.Row(y); }
    int32_t Width() const { return width_; }

  private:
    viewer::HeapRows rows_;
    int32_t width_ = 0;
};

// ------------------------------------------------------------------ view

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

// Clears the screen and draws the visible part of the buffer: whole rows
// through putimage in 256-colour modes, pixel by pixel otherwise. A space
// typed meanwhile stops it; other keys typed meanwhile are dropped.
void DrawScreen(const ScreenBuffer &buffer, const Geometry &geometry, const View &view);

// Runs the display phase until Escape; stays in graphics mode.
void DisplayScreen(const ScreenBuffer &buffer, const Geometry &geometry, const GifFileInfo &gif);

// -------------------------------------------------------------- commands

// Carries out one command key of the display loop. Returns false when the
// screen is not to be drawn again before the next key.
bool DoCommand(int16_t key, View &view, const ScreenBuffer &buffer, const Geometry &geometry,
               const GifFileInfo &gif);

// Draws `text` on a box in the text colours, its top at pixel row y.
void DrawTextLine(const char *text, int y);

// The information lines over the picture; waits for one key press.
void PrintInfoScreen(const GifFileInfo &gif);

// The cross-hair inspection of single pixels.
void InspectColors(const ScreenBuffer &buffer, const Geometry &geometry, const View &view);

} // namespace multivue
