// monovue - shows a GIF on the 720 x 348 one-bit Hercules screen.
//
// This file is its main flow: the command line, reading the whole GIF
// stream into the ScreenBuffer, then the display phase, and the exit
// statuses. The other parts, one file each, from the bottom up:
//   settings.cpp       the program-wide settings (its only globals) and the
//                      failure report;
//   screen_buffer.cpp  the ScreenBuffer;
//   mapping.cpp        colour to black and white: the DitherBuffer and
//                      DitherBand;
//   view.cpp           the Hercules screen: its graphics mode and the view
//                      of the buffer on it (ComputeView);
//   commands.cpp       the command keys, the information screen and the
//                      pixel inspection;
//   display.cpp        drawing into the Hercules memory (DrawScreen) and the
//                      display loop (DisplayScreen).
// What it does as multivue does (exit statuses, opening the input, the
// order of the rows, the colour of an index, the view's placement, the
// inspection's keys) is the viewers' kit, pixkit/viewer.h.
#include <pixkit/getarg.h>
#include <pixkit/gif.h>
#include <pixkit/qprintf.h>
#include <pixkit/viewer.h>
#include <pixkit/viewkeys.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "display.h"
#include "screen_buffer.h"
#include "settings.h"

namespace monovue {

namespace {

constexpr const char *kControl =
    "Monovue q%- d%-DitherSize!d z%-ZoomFactor!d t%-BWThreshold!d m%-Mapping!d i%- b%- h%- GifFile!*s";

constexpr const char *kBanner = "Monovue Version 1.2,\t" __DATE__ ", " __TIME__ "\n";

using viewer::EXIT_BEYOND_SCREEN;
using viewer::EXIT_NORMAL;
using viewer::EXIT_SETUP;
using viewer::LibraryFailure;

// Decodes the rows of the image just described into the buffer at its
// position. The image is known to lie within the buffer.
void ReadImageRows(GifFileInfo *gif, const ScreenBuffer &screen) {
    const int32_t left = gif->ImageLeft, width = gif->ImageWidth;
    viewer::ForEachImageRow(*gif, [&](int32_t y) {
        if (DGifGetLine(gif, screen.Row(y) + left, width) == 0) LibraryFailure();
    });
}

// Reads every record up to the terminator into the buffer.
void ReadRecords(GifFileInfo *gif, const ScreenBuffer &screen) {
    GifRecordKind kind = RECORD_UNDEFINED;
    do {
        if (DGifGetRecordType(gif, &kind) == 0) LibraryFailure();
        switch (kind) {
        case RECORD_IMAGE_DESC: {
            if (DGifGetImageDesc(gif) == 0) LibraryFailure();
            ++ImageCount;
            viewer::ReportImage(kProgramName, ImageCount, *gif);
            if (!viewer::ImageWithinScreen(*gif)) {
                std::fprintf(stderr, "Image %d is not confined to screen dimension, aborted\n", ImageCount);
                std::exit(EXIT_BEYOND_SCREEN);
            }
            ReadImageRows(gif, screen);
            break;
        }
        case RECORD_EXTENSION:
            viewer::SkipExtension(*gif);
            break;
        default:
            break;
        }
    } while (kind != RECORD_TERMINATE);
}

// The map for display: the local map the record holds after the last image,
// else the global one, else none. The global map's entry count is the one
// its bits-per-pixel field states (1 to 8 bits, so at most 256 entries). The
// local map may have come with an earlier image than the last, whose
// ImageBitsPerPixel then describes no map: the decoder gives every map room
// for 256 entries, those the stream did not bring being black, so all 256
// are read.
ColorMapRef ChooseColorMap(const GifFileInfo *gif) {
    auto entries = [](int16_t bits) { return int32_t{1} << (bits < 1 ? 1 : bits > 8 ? 8 : bits); };
    if (gif->ImageColorMap != nullptr) return {gif->ImageColorMap, 256};
    if (gif->ScreenColorMap != nullptr) return {gif->ScreenColorMap, entries(gif->ScreenBitsPerPixel)};
    return {nullptr, entries(gif->ScreenBitsPerPixel)};
}

} // namespace

} // namespace monovue

int main(int argc, char **argv) {
    viewer::BufferErrorStream();
    using namespace monovue;
    int16_t dither_given = 0, zoom_given = 0, threshold_given = 0, mapping_given = 0, help = 0;
    int16_t BWThreshold = 0, Mapping = 0;
    int16_t file_count = 0;
    char **files = nullptr;
    const int16_t parsed =
        GAGetArgs(static_cast<int16_t>(argc), argv, kControl, &GifQuitePrint, &dither_given, &DitherSize,
                  &zoom_given, &ZoomFactor, &threshold_given, &BWThreshold, &mapping_given, &Mapping,
                  &InvertBW, &NoBeep, &help, &file_count, &files);
    if (const std::optional<int> status =
            viewer::EndOfCommandLine(kProgramName, kControl, kBanner, parsed, file_count, help))
        return *status;

    if (dither_given != 0 && (DitherSize > 4 || DitherSize < 2)) DitherSize = 4;
    if (threshold_given != 0) {
        if (BWThreshold > 100 || BWThreshold < 0) Abort("Threshold not in 0..100 percent.", EXIT_SETUP);
        ThresholdLevel = static_cast<int16_t>(BWThreshold * 255);
        if (ThresholdLevel == 0) ThresholdLevel = 1;
    }
    if (mapping_given != 0) MappingMethod = static_cast<int16_t>(Mapping % 3);
    // The view divides by the zoom factor: one below 1 is refused.
    if (ZoomFactor < 1) Abort("Zoom factor must be 1 or more.", EXIT_SETUP);

    GifFileInfo *gif = viewer::OpenGifInput(file_count, files, GifFileName);
    if (gif == nullptr) LibraryFailure();

    const std::unique_ptr<ScreenBuffer> screen =
        ScreenBuffer::Create(gif->ScreenWidth, gif->ScreenHeight, static_cast<unsigned char>(gif->BackgroundColor));
    if (!screen) Abort("Failed to allocate memory required, aborted.", EXIT_SETUP);

    ReadRecords(gif, *screen);
    std::fflush(stderr); // the progress text out before the display takes the screen

    BackgroundIndex = gif->BackgroundColor;
    ActiveColorMap = ChooseColorMap(gif);
    Tone(500, 10);

    DisplayScreen(*screen, gif);

    if (DGifCloseFile(gif) == 0) LibraryFailure();
    return EXIT_NORMAL;
}
