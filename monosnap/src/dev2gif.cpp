// dev2gif: the screen of one display configuration, read row by row and
// written through the encoder as one GIF image with a fixed colour map.
//
// The Hercules configuration reads the adapter's display memory; all others
// read each pixel through the video BIOS (interrupt 0x10, function 0x0D) and
// leave progress marks on the screen (function 0x0C, exclusive or) that the
// last row takes away again.
#include <pixkit/dev2gif.h>
#include <pixkit/gif.h>

#include <pc/heap.h>
#include <pc/video.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

// ------------------------------------------------------------ colour maps

constexpr GifColorEntry MonoColorMap[2] = {{0, 0, 0}, {255, 255, 255}};

constexpr GifColorEntry FourColorMap[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

constexpr GifColorEntry SixteenColorMap[16] = {
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},   {170, 170, 0},   {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// ---------------------------------------------------- display configurations

// Driver numbers of the classic PC graphics interface, and 999 for the
// 800 x 600 16-colour configuration.
constexpr int16_t kHercMono = 7;
constexpr int16_t kEga = 3;
constexpr int16_t kEga64 = 4;
constexpr int16_t kEgaMono = 5;
constexpr int16_t kVga = 9;
constexpr int16_t kSvga16 = 999;

constexpr int16_t kAnyMode = -1; // the mode is not examined

struct DisplayConfig {
    int16_t driver;
    int16_t mode; // or kAnyMode
    int32_t width;
    int32_t height;
    int16_t bits_per_pixel;
    const GifColorEntry *color_map; // 2^bits_per_pixel entries
};

constexpr std::array<DisplayConfig, 10> kConfigs{{
    {kHercMono, kAnyMode, 720, 350, 1, MonoColorMap},
    {kEga, 0, 640, 200, 4, SixteenColorMap},
    {kEga, 1, 640, 350, 4, SixteenColorMap},
    {kEga64, 0, 640, 200, 2, FourColorMap},
    {kEga64, 1, 640, 350, 2, FourColorMap},
    {kEgaMono, 0, 640, 350, 1, MonoColorMap},
    {kVga, 0, 640, 200, 4, SixteenColorMap},
    {kVga, 1, 640, 350, 4, SixteenColorMap},
    {kVga, 2, 640, 480, 4, SixteenColorMap},
    {kSvga16, kAnyMode, 800, 600, 4, SixteenColorMap},
}};

const DisplayConfig *FindConfig(int16_t driver, int16_t mode) {
    for (const DisplayConfig &config : kConfigs)
        if (config.driver == driver && (config.mode == kAnyMode || config.mode == mode)) return &config;
    return nullptr;
}

// ------------------------------------------------------------ module state

// The dump in progress, as the row reader needs it.
int16_t DumpDriver = 0;
int16_t DumpMode = 0;
int32_t DumpWidth = 0;
int32_t DumpHeight = 0;
int16_t DumpBitsPerPixel = 0;
unsigned VideoSegment = PC_HERC_PAGE0; // Hercules display page 0

// The row buffer, from the machine's heap.
using RowBuffer = pc::HeapBlock<unsigned char[]>;

// ------------------------------------------------------------ screen access

constexpr int kVideoBios = 0x10;
constexpr uint8_t kReadPixel = 0x0D;
constexpr uint8_t kWritePixel = 0x0C;
constexpr uint8_t kXorColor1 = 0x81; // bit 7: exclusive or; colour 1

uint8_t BiosReadPixel(int32_t x, int32_t y) {
    union REGS regs = {};
    regs.h.ah = kReadPixel;
    regs.h.bh = 0; // page 0
    regs.x.cx = static_cast<uint16_t>(x);
    regs.x.dx = static_cast<uint16_t>(y);
    int86(kVideoBios, &regs, &regs);
    return regs.h.al;
}

// Inverts bit 0 of the colour index of pixel (x, y).
void BiosXorPixel(int32_t x, int32_t y) {
    union REGS regs = {};
    regs.h.ah = kWritePixel;
    regs.h.al = kXorColor1;
    regs.h.bh = 0;
    regs.x.cx = static_cast<uint16_t>(x);
    regs.x.dx = static_cast<uint16_t>(y);
    int86(kVideoBios, &regs, &regs);
}

// The progress mark of row y: its two leftmost pixels inverted. Made twice,
// it gives the pixels their colours back.
void ToggleProgressMark(int32_t y) {
    BiosXorPixel(0, y);
    BiosXorPixel(1, y);
}

// Row y of the Hercules memory: four interleaved banks of 8192 bytes, each
// byte eight pixels with the leftmost in its most significant bit.
void ReadHerculesRow(unsigned char *row, int32_t y) {
    const int32_t row_bytes = DumpWidth / 8;
    const unsigned char *memory = pc_segment(VideoSegment) + (y / 4) * row_bytes +
                                  (y % 4) * PC_HERC_BANK_BYTES;
    for (int32_t b = 0; b < row_bytes; ++b) {
        const unsigned byte = memory[b];
        for (int bit = 0; bit < 8; ++bit) *row++ = (byte >> (7 - bit)) & 1;
    }
}

void ReadBiosRow(unsigned char *row, int32_t y) {
    for (int32_t x = 0; x < DumpWidth; ++x) row[x] = BiosReadPixel(x, y);
    ToggleProgressMark(y);
    if (y == DumpHeight - 1) // the whole screen is read: every mark goes
        for (int32_t r = 0; r < DumpHeight; ++r) ToggleProgressMark(r);
}

// Fills the row buffer with screen row y of the dump's configuration.
void ReadScreenRow(unsigned char *row, int32_t y) {
    switch (DumpDriver) {
    case kHercMono:
        ReadHerculesRow(row, y);
        break;
    case kEga:
    case kEga64:
    case kEgaMono:
    case kVga:
    case kSvga16:
        ReadBiosRow(row, y);
        break;
    default: // no such configuration: nothing is read
        break;
    }
}

// The code of the step that failed, taken from the error store (which is
// left at 0), after closing the stream if there is one. A failing close
// adds nothing: its code is discarded.
int16_t CloseAfterFailure(GifFileInfo *gif) {
    const int16_t code = GifLastError();
    if (gif && !EGifCloseFile(gif)) GifLastError();
    return code;
}

} // namespace

extern "C" int16_t DumpScreen2Gif(const char *FileName, int16_t GraphDriver, int16_t GraphMode) {
    const DisplayConfig *config = FindConfig(GraphDriver, GraphMode);
    if (!config) return -1;
    DumpWidth = config->width;
    DumpHeight = config->height;
    DumpBitsPerPixel = config->bits_per_pixel;
    if (GraphDriver == kHercMono) VideoSegment = PC_HERC_PAGE0;

    // The buffer comes before the file: without it nothing is created, and
    // an existing file of that name stays as it was.
    RowBuffer row(static_cast<unsigned char *>(pc_malloc(static_cast<std::size_t>(DumpWidth))));
    if (!row) {
        _GifError = ENC_ERR_NO_MEMORY;
        return CloseAfterFailure(nullptr);
    }
    DumpDriver = GraphDriver;
    DumpMode = GraphMode;

    GifFileInfo *gif = EGifOpenFileName(FileName, 0);
    if (!gif) return CloseAfterFailure(nullptr);
    if (!EGifPutScreenDesc(gif, DumpWidth, DumpHeight, DumpBitsPerPixel, 0, DumpBitsPerPixel,
                           config->color_map) ||
        !EGifPutImageDesc(gif, 0, 0, DumpWidth, DumpHeight, 0, 1, nullptr))
        return CloseAfterFailure(gif);
    for (int32_t y = 0; y < DumpHeight; ++y) {
        ReadScreenRow(row.get(), y);
        if (!EGifPutLine(gif, row.get(), DumpWidth)) return CloseAfterFailure(gif);
    }
    if (!EGifCloseFile(gif)) return GifLastError(); // the stream is gone already
    return 0;
}
