// multivue - shows one GIF file in colour through the graphics kernel.
//
// This file is its main flow: the command line, the choice of driver and
// mode, reading the file into the screen buffer, entering graphics mode
// and loading the palette, and the exit statuses. The other parts, one file
// each, from the bottom up:
//   settings.cpp       the program-wide settings (its only globals), the
//                      failure report and the colour of an index;
//   screen_buffer.cpp  the screen buffer;
//   view.cpp           the view (pan, zoom, centring; ComputeView);
//   commands.cpp       the command keys, the information screen, the
//                      inspection;
//   display.cpp        the two ways of drawing (DrawScreen) and the display
//                      loop (DisplayScreen).
// What it does as monovue does (exit statuses, opening the input, the order
// of the rows, the colour of an index, the view's placement, the
// inspection's keys) is the viewers' kit, pixkit/viewer.h.
#include <pc/console.h>
#include <pc/graphics.h>
#include <pixkit/getarg.h>
#include <pixkit/qprintf.h>
#include <pixkit/viewer.h>
#include <pixkit/viewkeys.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "display.h"
#include "screen_buffer.h"
#include "settings.h"
#include "view.h"

namespace multivue {

namespace {

constexpr const char kControl[] =
    "Multivue q%- d%-BGI|Directory!s u%-UserBGIDrv.Mode!s z%-ZoomFactor!d b%- h%- GifFile!*s";

constexpr const char kBanner[] = "Multivue Version 1.2,\t" __DATE__ ", " __TIME__ "\n";

using viewer::EXIT_BEYOND_SCREEN;
using viewer::EXIT_LIBRARY;
using viewer::EXIT_NORMAL;
using viewer::EXIT_SETUP;
using viewer::LibraryFailure;

constexpr const char kWrongUserDriver[] = "User [-u] BGI specification has wrong format.";

// The copies SetUserDriver makes of the parts of the -u text.
struct UserDriverText {
    std::string Directory;
    std::string Name;
};

// The detection callback of the user driver: the mode to run it in.
int DetectUserDriver() { return UserDriverMode; }

// Splits the -u text ([directory/]name.mode) into BGIDirectory,
// UserDriverName and UserDriverMode; ends with status 253 when it has the
// wrong form.
void SetUserDriver(const char *text, UserDriverText &copies) {
    const std::string_view whole(text);
    std::size_t cut = whole.rfind('/');
    if (cut == std::string_view::npos) cut = whole.rfind('\\');
    std::string_view driver = whole;
    if (cut != std::string_view::npos) {
        copies.Directory = std::string(whole.substr(0, cut));
        BGIDirectory = copies.Directory.data();
        driver = whole.substr(cut + 1);
    }
    // The pieces between the dots (empty ones do not count).
    std::string_view pieces[2];
    int count = 0;
    while (count < 2) {
        const std::size_t start = driver.find_first_not_of('.');
        if (start == std::string_view::npos) break;
        driver.remove_prefix(start);
        const std::size_t end = driver.find('.');
        pieces[count++] = driver.substr(0, end);
        driver.remove_prefix(end == std::string_view::npos ? driver.size() : end);
    }
    // The mode: a decimal number at the start of the second piece (after
    // blanks, with an optional plus sign). A mode below 0 would make
    // detection pass the driver over, so it is refused as well.
    int mode = -1;
    bool has_mode = false;
    if (count == 2) {
        std::string_view digits = pieces[1];
        digits.remove_prefix(std::min(digits.find_first_not_of(" \t"), digits.size()));
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), mode);
        has_mode = error == std::errc() && end != digits.data() && mode >= 0 && mode <= INT16_MAX;
    }
    if (!has_mode) Abort(kWrongUserDriver, EXIT_SETUP);
    copies.Name = std::string(pieces[0]);
    UserDriverName = copies.Name.c_str();
    UserDriverMode = static_cast<int16_t>(mode);
}

// The mode to run a detected (or the user's) driver in; ends with status
// 253 for a driver the program does not support.
void ChooseMode(bool user_driver) {
    if (user_driver) {
        GraphDriver = DETECT;
        GraphMode = UserDriverMode;
        return;
    }
    switch (GraphDriver) {
    case CGA: GraphMode = CGAHI; break;
    case EGA: GraphMode = EGAHI; break;
    case EGA64: GraphMode = EGA64HI; break;
    case EGAMONO: GraphMode = 0; break;
    case HERCMONO: GraphMode = HERCMONOHI; break;
    case VGA: GraphMode = VGAHI; break;
    default: Abort("Requested graphic device is not supported.", EXIT_SETUP);
    }
}

// Decodes one image's rows into the buffer at the image's position. Rows
// beyond LastRow land in row LastRow.
void ReadImage(GifFileInfo &gif, ScreenBuffer &buffer) {
    const int32_t left = gif.ImageLeft, width = gif.ImageWidth;
    const bool interlaced = gif.ImageInterlace != 0;
    viewer::ForEachImageRow(gif, [&](int32_t row) {
        if (DGifGetLine(&gif, buffer.Row(std::min(row, LastRow)) + left, width)) return;
        if (interlaced) LibraryFailure();
        // Show what was read: the rows above this one. Row 0 always
        // exists, so a failure in the top row leaves row 0 as the scratch
        // row and nothing to show.
        PrintGifError();
        LastRow = std::max(int32_t{0}, std::min(row - 1, LastRow));
    });
}

// Which descriptor brought the local map the record holds, so that the map
// keeps its own size. A descriptor without a local map still sets
// ImageBitsPerPixel from its size bits (mostly 0, read as one bit) while an
// earlier image's map stays: taken from the field, a 256-entry map would
// shrink to two entries and the picture lose its colours. A map that differs
// from the one noted before, in place or content, came with this descriptor.
// (The decoder gives every map room for 256 entries, zero-filled beyond the
// file's own, so whole maps compare.)
class LocalMapWatch {
  public:
    void AfterImageDesc(const GifFileInfo &gif) {
        if (gif.ImageColorMap == nullptr) return;
        if (gif.ImageColorMap != map_ || bits_ == 0 || std::memcmp(gif.ImageColorMap, copy_, sizeof copy_) != 0) {
            map_ = gif.ImageColorMap;
            bits_ = gif.ImageBitsPerPixel;
            std::memcpy(copy_, gif.ImageColorMap, sizeof copy_);
        }
    }
    // The size exponent of the local map the record holds (0: none yet).
    int16_t Bits() const { return bits_; }

  private:
    const GifColorEntry *map_ = nullptr;
    int16_t bits_ = 0;
    GifColorEntry copy_[256] = {};
};

// Reads every record up to the terminator into the buffer. A record type
// that cannot be read, like the data of an image without pixels that break
// off, ends the reading, keeping what was read. Returns the
// size exponent of the local map the record holds after it.
int16_t ReadRecords(GifFileInfo &gif, ScreenBuffer &buffer) {
    LocalMapWatch local_map;
    GifRecordKind kind = RECORD_UNDEFINED;
    do {
        if (!DGifGetRecordType(&gif, &kind)) {
            PrintGifError();
            return local_map.Bits();
        }
        switch (kind) {
        case RECORD_IMAGE_DESC:
            if (!DGifGetImageDesc(&gif)) LibraryFailure();
            local_map.AfterImageDesc(gif);
            ++ImageCount;
            viewer::ReportImage(kProgramName, ImageCount, gif);
            if (!viewer::ImageWithinScreen(gif)) {
                std::fprintf(stderr, "Image %d is not confined to screen dimension, aborted.\n", ImageCount);
                std::exit(EXIT_BEYOND_SCREEN);
            }
            // Nothing to place: the next record request reads past the
            // image's data (a file that breaks off in them is shown as far
            // as it was read, as between records).
            if (gif.ImageWidth == 0 || gif.ImageHeight == 0) break;
            ReadImage(gif, buffer);
            break;
        case RECORD_EXTENSION:
            viewer::SkipExtension(gif);
            break;
        default:
            break;
        }
    } while (kind != RECORD_TERMINATE);
    return local_map.Bits();
}

// The map after the last image: its local map if the record holds one (of
// the size it came with), else the global map. A file with neither leaves
// ActiveColorMap empty and is shown in a grey ramp of 2^ScreenBitsPerPixel
// entries (see ActiveColor).
void ChooseColorMap(const GifFileInfo &gif, int16_t local_map_bits) {
    if (gif.ImageColorMap != nullptr) {
        ActiveColorMap = gif.ImageColorMap;
        ColorMapSize = static_cast<int16_t>(1 << local_map_bits);
    } else {
        ActiveColorMap = gif.ScreenColorMap;
        ColorMapSize = static_cast<int16_t>(1 << gif.ScreenBitsPerPixel);
    }
}

// Loads the map into the device palette (6 bits a component) and picks the
// text colours: the brightest entry but 0 for text (its first occurrence),
// the darkest for the box (its last). A map of two entries has no other
// entry than 1 for either, and text on a box of its own colour cannot be
// read: its box takes entry 0. Palette entries beyond the map become black,
// as the readouts show them.
void SetPalette() {
    TextForeColor = TextBackColor = 1;
    const GifColorEntry one = ActiveColor(1);
    int brightest = one.Red + one.Green + one.Blue, darkest = brightest;
    for (int i = 0; i < ColorMapSize; ++i) {
        const GifColorEntry c = ActiveColor(i);
        setrgbpalette(i, c.Red / 4, c.Green / 4, c.Blue / 4);
        if (i == 0) continue;
        const int sum = c.Red + c.Green + c.Blue;
        if (sum > brightest) {
            TextForeColor = static_cast<int16_t>(i);
            brightest = sum;
        }
        if (sum <= darkest) {
            TextBackColor = static_cast<int16_t>(i);
            darkest = sum;
        }
    }
    if (TextBackColor == TextForeColor) TextBackColor = 0;
    for (int i = ColorMapSize; i <= getmaxcolor(); ++i) setrgbpalette(i, 0, 0, 0);
}

// The device: the user driver named by -u (`user_text`, its copies kept
// in `copies`) or, without -u, the adapter detected; then its mode.
void ChooseDevice(bool user_given, const char *user_text, UserDriverText &copies) {
    if (user_given) {
        SetUserDriver(user_text, copies);
        // A name the kernel refuses (longer than its driver names) would
        // leave detection to find the adapter instead of the driver named.
        if (installuserdriver(UserDriverName, DetectUserDriver) < 0)
            Abort(kWrongUserDriver, EXIT_SETUP);
    } else {
        detectgraph(&GraphDriver, &GraphMode);
        if (GraphDriver < 0) Abort("BGI Auto detect: No graphics device detected.", EXIT_SETUP);
    }
    ChooseMode(user_given);
}

// Graphics mode on the chosen device, with the picture's palette; a device
// that cannot start, or has fewer colours than the map, ends the program.
void StartGraphics() {
    initgraph(&GraphDriver, &GraphMode, BGIDirectory != nullptr ? BGIDirectory : "");
    if (graphresult() != grOk) Abort("Graphics System Error, failed to initialize driver.", EXIT_SETUP);
    if (getmaxcolor() + 1 < ColorMapSize) {
        char text[80];
        std::snprintf(text, sizeof text, "GIF Image color map (%d) is too big for device (%d).\n", ColorMapSize,
                      getmaxcolor() + 1);
        closegraph();
        Abort(text, EXIT_SETUP);
    }
    SetPalette();
}

} // namespace

} // namespace multivue

int main(int argc, char **argv) {
    viewer::BufferErrorStream();
    using namespace multivue;
    int16_t dir_given = 0, user_given = 0, zoom_given = 0, help = 0, file_count = 0;
    char *user_text = nullptr;
    char **file_names = nullptr;
    const int16_t parsed =
        GAGetArgs(static_cast<int16_t>(argc), argv, kControl, &GifQuitePrint, &dir_given, &BGIDirectory,
                  &user_given, &user_text, &zoom_given, &ZoomFactor, &NoBeep, &help, &file_count, &file_names);
    if (const std::optional<int> status =
            viewer::EndOfCommandLine(kProgramName, kControl, kBanner, parsed, file_count, help))
        return *status;
    // The view divides by the zoom factor: a factor below 1 is refused.
    if (ZoomFactor < 1) Abort("Zoom factor [-z] must be 1 or more.", EXIT_SETUP);

    UserDriverText user_copies;
    ChooseDevice(user_given != 0, user_text, user_copies);

    GifFileInfo *gif = viewer::OpenGifInput(file_count, file_names, GifFileName);
    if (gif == nullptr) LibraryFailure();

    ScreenBuffer buffer;
    buffer.Build(gif->ScreenWidth, gif->ScreenHeight, static_cast<unsigned char>(gif->BackgroundColor & 0xFF));
    const int16_t local_map_bits = ReadRecords(*gif, buffer);
    std::fflush(stderr); // the progress text out before the display takes the screen
    ChooseColorMap(*gif, local_map_bits);

    text_info saved_text{};
    gettextinfo(&saved_text);
    StartGraphics();

    Geometry geometry;
    geometry.XMax = getmaxx();
    geometry.YMax = getmaxy();
    geometry.Width = gif->ScreenWidth;
    geometry.ShownRows = std::min(gif->ScreenHeight, LastRow);

    Tone(500, 10);
    DisplayScreen(buffer, geometry, *gif);

    if (DGifCloseFile(gif) == 0) {
        PrintGifError();
        closegraph();
        return EXIT_LIBRARY;
    }
    closegraph();
    textmode(saved_text.currmode);
    return EXIT_NORMAL;
}
