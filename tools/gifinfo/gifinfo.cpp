// gifinfo: prints the records of a GIF file (or of standard input) as the
// decoder reads them: the screen, each image with a checksum of its pixels,
// each extension with its sub-blocks.
#include <pixkit/gif.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../common/output_status.h"

namespace {

constexpr const char *kUsage = "usage: gifinfo [FILE.gif]\n";
constexpr const char *kHelp =
    "Prints the records of a GIF file, or of the GIF stream on standard input\n"
    "when no file is named, as the decoder reads them: the screen and its colour\n"
    "map, each image with its place, size, colour map and a checksum of its\n"
    "pixels, each extension with its sub-blocks, and the trailer. A failure\n"
    "prints the library's message and ends with status 1, as does output that\n"
    "cannot be written; a wrong command line ends with status 2.\n";

int Fail() {
    PrintGifError();
    return 1;
}

// The decoder's stream, closed on every way out.
struct CloseGif {
    void operator()(GifFileInfo *gif) const { DGifCloseFile(gif); }
};
using GifStream = std::unique_ptr<GifFileInfo, CloseGif>;

// A null map is an ordinary case: an image without a local map uses the global one. bits is an
// exponent, so 8 means 256 entries.
void PrintMap(const char *what, const GifColorEntry *map, int bits) {
    if (!map) {
        std::printf("  %s colour map: none\n", what);
        return;
    }
    const int entries = 1 << bits;
    std::printf("  %s colour map: %d entries, first #%02X%02X%02X\n", what, entries, map[0].Red,
                map[0].Green, map[0].Blue);
}

// The image whose descriptor comes next, the `number`-th; false on a
// decoding failure.
bool PrintImage(GifFileInfo *gif, int number) {
    if (!DGifGetImageDesc(gif)) return false;
    std::printf("image %d at (%d, %d) [%dx%d]%s\n", number, gif->ImageLeft, gif->ImageTop, gif->ImageWidth,
                gif->ImageHeight, gif->ImageInterlace ? " interlaced" : "");
    PrintMap("local", gif->ImageColorMap, gif->ImageBitsPerPixel);
    std::vector<unsigned char> row(static_cast<size_t>(gif->ImageWidth) + 1, 0);
    unsigned long sum = 0;
    // An image without pixels asks for none (a request of 0 pixels means
    // a whole row): the next record request reads past its data sub-blocks.
    for (int32_t y = 0; y < gif->ImageHeight && gif->ImageWidth > 0; ++y) {
        if (!DGifGetLine(gif, row.data(), gif->ImageWidth)) return false;
        for (int32_t x = 0; x < gif->ImageWidth; ++x) sum = sum * 31 + row[x];
    }
    std::printf("  pixels decoded, checksum %08lx\n", sum & 0xFFFFFFFFUL);
    return true;
}

// The extension that comes next; false on a decoding failure.
bool PrintExtension(GifFileInfo *gif) {
    int16_t code = 0;
    unsigned char *block = nullptr;
    if (!DGifGetExtension(gif, &code, &block)) return false;
    int blocks = 0, bytes = 0;
    while (block) {
        ++blocks;
        bytes += block[0];
        if (!DGifGetExtensionNext(gif, &block)) return false;
    }
    std::printf("extension 0x%02X: %d sub-blocks, %d bytes\n", code, blocks, bytes);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("%s%s", kUsage, kHelp);
        return tools::OutputStatus("gifinfo");
    }
    // Options are -h and --help only: a file whose name begins with '-' is
    // named as ./-name.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    GifStream gif(argc == 2 ? DGifOpenFileName(argv[1]) : DGifOpenFileHandle(0));
    if (!gif) return Fail();

    std::printf("screen %dx%d, colour resolution %d, background %d\n", gif->ScreenWidth,
                gif->ScreenHeight, gif->ColorResolution, gif->BackgroundColor);
    PrintMap("global", gif->ScreenColorMap, gif->ScreenBitsPerPixel);
    int images = 0;
    for (GifRecordKind kind = RECORD_UNDEFINED; kind != RECORD_TERMINATE;) {
        if (!DGifGetRecordType(gif.get(), &kind)) return Fail();
        if (kind == RECORD_IMAGE_DESC && !PrintImage(gif.get(), ++images)) return Fail();
        if (kind == RECORD_EXTENSION && !PrintExtension(gif.get())) return Fail();
    }
    std::printf("trailer after %d image(s)\n", images);
    if (!DGifCloseFile(gif.release())) return Fail();
    return tools::OutputStatus("gifinfo");
}
