/*
 * pixkit/viewer.h - what the two viewers, monovue and multivue, do alike:
 * their exit statuses and failure reports, the end of their command line,
 * opening the GIF file or standard input, the steps of reading its records
 * (an image's place, its rows in stream order, skipping an extension), the
 * colour of an index, the screen buffer's row storage on the machine's
 * heap, the view of a picture on the screen (pan, zoom, centring), the
 * display loop with the view's command keys, and the keys of the
 * cross-hair inspection.
 *
 * Library target pixkit_viewer (static; it links the key reader,
 * pixkit_viewkeys, and the virtual PC). Not part of libpixkit: its users
 * link the GIF library themselves. C++ only.
 */
#pragma once

#include <pixkit/gif.h>
#include <pixkit/qprintf.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <pc/heap.h>

namespace viewer {

// ------------------------------------------------- exit and failure

enum ExitStatus : int {
    EXIT_NORMAL = 0,
    EXIT_COMMAND_LINE = 1,
    EXIT_SETUP = 253, // option values, memory, graphics device
    EXIT_BEYOND_SCREEN = 254,
    EXIT_LIBRARY = 255
};

// Prints "\n<program>: <message>\n" on the standard error stream and ends
// the program with `status`.
[[noreturn]] void Abort(const char *program, const char *message, int status);

// Prints the library's error (PrintGifError) and ends with EXIT_LIBRARY.
[[noreturn]] void LibraryFailure();

// What the parsed command line leaves to do, `parsed` being GAGetArgs'
// result for the `control` string: after a parser error, or more than one
// file without -h, the error (the parser's message, or "Error in command
// line parsing - one GIF file please." after the program's name) and the
// usage line are printed and the status is EXIT_COMMAND_LINE; after -h the
// `banner` and the usage line are printed and the status is EXIT_NORMAL;
// otherwise there is no status and the program goes on.
std::optional<int> EndOfCommandLine(const char *program, const char *control, const char *banner, int16_t parsed,
                                    int16_t file_count, int16_t help);

// Makes the standard error stream fully buffered, so that the progress text
// of a picture's rows goes out in a few writes rather than one a row; exit
// and the end of the decoding flush it, GifQprintf does every 50 ms.
void BufferErrorStream();

// ------------------------------------------------------ the GIF input

// Opens the one file named (`file_count` 1), naming the window after it, or
// else standard input in binary mode; `name` becomes the file's name or
// "Stdin". Returns the open record, or nullptr when the open fails.
GifFileInfo *OpenGifInput(int16_t file_count, char **files, const char *&name);

// Prints through GifQprintf where image number `count`, just described,
// stands: "\n<program>: Image <count> at (<left>, <top>) [<width>x<height>]:"
// and five blanks.
void ReportImage(const char *program, int32_t count, const GifFileInfo &gif);

// Whether the image just described lies within the logical screen.
bool ImageWithinScreen(const GifFileInfo &gif);

// Reads the extension record that comes next to its end, dropping its code
// and blocks; a read that fails ends the program (LibraryFailure).
void SkipExtension(GifFileInfo &gif);

// The interlaced row order of the GIF standard: the first row and the step
// of each of the four passes.
struct InterlacePass {
    int32_t Start, Step;
};
inline constexpr InterlacePass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Walks the rows of the image just described in the order the stream holds
// them (the four passes of an interlaced image): prints the count of rows
// read so far through GifQprintf ("\b\b\b\b%-4d") and calls row(y) with the
// row's place on the logical screen.
template <class RowFunction> void ForEachImageRow(const GifFileInfo &gif, RowFunction &&row);

// ------------------------------------------------------- colour maps

// A colour map as the viewers use it: its entries and how many there are.
// Entries == nullptr means the file brought no colour map at all; the
// indices are then read as a grey ramp of Count steps.
struct ColorMapRef {
    const GifColorEntry *Entries = nullptr;
    int32_t Count = 0;
};

// The colour of index v in `map`. An index past the map's entries reads as
// black (0, 0, 0), so no map is ever read outside its entries. Without a map
// the indices 0..Count-1 are a grey ramp from black to white (a two-colour
// file without a map shows black and white), and an index past the ramp is
// black too.
GifColorEntry MapEntry(const ColorMapRef &map, int v);

// ------------------------------------------------ the screen's storage

// Rows of bytes, each a block of its own from the machine's heap, found
// through a row table that comes from the heap too; the rows go back to the
// heap, then the table, when it goes.
class HeapRows {
  public:
    HeapRows() = default;
    ~HeapRows() { DropRows(count_); }
    HeapRows(const HeapRows &) = delete;
    HeapRows &operator=(const HeapRows &) = delete;

    // The table for `places` rows; false when it does not fit.
    bool AllocateTable(int32_t places);
    // Adds row Count() of `bytes` bytes, every byte `fill` for the first row
    // and a copy of the first otherwise; false when it does not fit.
    bool AddRow(std::size_t bytes, unsigned char fill);
    // Gives back the last `count` rows, the last one first.
    void DropRows(int32_t count);

    int32_t Count() const { return count_; }
    unsigned char *Row(int32_t y) const { return table_.get()[y]; }

  private:
    pc::HeapBlock<unsigned char *[]> table_;
    int32_t count_ = 0;
};

// ----------------------------------------------------------- the view

// Where the picture stands on the screen. The positions are 32-bit, since a
// picture column can pass 32767 (a screen may be up to 65535 pixels wide).
struct View {
    int32_t PanX = 0, PanY = 0;       // first picture column and row shown
    int32_t OriginX = 0, OriginY = 0; // screen column and row of the picture area
};

enum class ViewChange { Initial, ZoomIn, ZoomOut, Pan };

// A picture of Width x Height pixels on a screen whose last column and row
// are XMax and YMax.
struct ViewFrame {
    int32_t Width = 0, Height = 0;
    int32_t XMax = 0, YMax = 0;
};

// Places the picture at `zoom` (already doubled or halved for the zoom
// kinds); dx, dy are pan amounts in screen pixels. Each axis is centred
// where the picture fits, else panned, the pan held within the picture;
// OriginX is rounded down to a multiple of 8.
void PlaceView(View &view, const ViewFrame &frame, int32_t zoom, ViewChange kind, int32_t dx, int32_t dy);

// The display loop: draws (`draw`, then 2000 Hz for 200 ms) unless a key is
// already waiting, reads a key with GetKey and hands it to `command`, which
// says whether the screen is to be drawn again; returns after Escape.
void CommandLoop(const std::function<void()> &draw, const std::function<bool(int16_t key)> &command);

// The view's command keys, alike in both viewers: D halves `zoom` (the
// program's ZoomFactor) and U doubles it, up to 256, sounding 1000 Hz for
// 100 ms instead at either limit; the arrows pan by half the screen. The
// view is placed anew after each change. Returns whether the screen is to
// be drawn again, or nothing for a key that is not one of these.
std::optional<bool> ViewCommand(int16_t key, int16_t &zoom, View &view, const ViewFrame &frame);

// ------------------------------------------------- the inspection keys

// The screen pixels that show picture pixels, where the inspection's
// cross-hair may go, and where it starts: the middle of the picture area.
// The area is empty (XLast < XFirst or YLast < YFirst) when nothing shows.
struct CursorArea {
    int32_t XFirst, YFirst, XLast, YLast;
    int32_t StartX, StartY;
};
CursorArea InspectionArea(const View &view, const ViewFrame &frame, int32_t zoom);

// Moves the cross-hair at (x, y) for `key`: the arrows, Home, End, Page Up
// and Page Down by 1 pixel, the digits as the numeric keypad key at their
// place (1 End, 2 Down, 3 Page Down, 4 Left, 6 Right, 7 Home, 8 Up, 9 Page
// Up) by 10, held within `area`.
// Returns false, moving nothing, for a key that ends the inspection.
bool MoveCursor(int16_t key, const CursorArea &area, int32_t &x, int32_t &y);

// The two-tone warning of a key without a command: 800 Hz for 100 ms,
// then 300 Hz for 200 ms.
void WarnKey();

// Waits for one whole key press, the scan code of an extended key included,
// so that nothing of it is left for the command loop.
void WaitForKeyPress();

// ------------------------------------------------------------------

template <class RowFunction> void ForEachImageRow(const GifFileInfo &gif, RowFunction &&row) {
    const int32_t top = gif.ImageTop, height = gif.ImageHeight;
    if (gif.ImageInterlace == 0) {
        for (int32_t i = 0; i < height; ++i) {
            GifQprintf("\b\b\b\b%-4d", static_cast<int>(i));
            row(top + i);
        }
        return;
    }
    int32_t read = 0;
    for (const InterlacePass &pass : kInterlacePasses)
        for (int32_t y = top + pass.Start; y < top + height; y += pass.Step) {
            GifQprintf("\b\b\b\b%-4d", static_cast<int>(read++));
            row(y);
        }
}

} // namespace viewer
