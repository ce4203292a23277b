// pixkit's entries of bench/codecs.h: the library as it ships, through its
// public API only, read and written as the programs do.
#include "codecs.h"

#include <pixkit/gif.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reads the extension's sub-blocks to its end: a viewer skips what it does
// not show.
bool SkipExtension(GifFileInfo *gif) {
    int16_t code;
    unsigned char *block;
    if (!DGifGetExtension(gif, &code, &block)) return false;
    while (block != nullptr)
        if (!DGifGetExtensionNext(gif, &block)) return false;
    return true;
}

// Decodes the current image onto the screen row by row, placing interlaced
// rows by their passes, as the viewers read. False when it fails or does
// not lie within the screen.
bool DecodeImage(GifFileInfo *gif, unsigned char *screen) {
    const long width = gif->ScreenWidth, left = gif->ImageLeft, top = gif->ImageTop;
    const long rows = gif->ImageHeight;
    if (left + gif->ImageWidth > width || top + rows > gif->ScreenHeight) return false;
    const auto row = [&](long y) { return screen + (top + y) * width + left; };
    if (gif->ImageInterlace) {
        static constexpr long kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (long y = kFirst[pass]; y < rows; y += kStep[pass])
                if (DGifGetLine(gif, row(y), 0) != 1) return false;
    } else {
        for (long y = 0; y < rows; ++y)
            if (DGifGetLine(gif, row(y), 0) != 1) return false;
    }
    return true;
}

// Appends the current image's rectangle of the screen to `out`.
void CopyImage(const GifFileInfo *gif, const unsigned char *screen, unsigned char *out, long capacity, long &written) {
    for (long y = 0; y < gif->ImageHeight; ++y) {
        const unsigned char *from = screen + (gif->ImageTop + y) * gif->ScreenWidth + gif->ImageLeft;
        const long n = std::min<long>(gif->ImageWidth, capacity - written);
        if (n <= 0) return;
        std::memcpy(out + written, from, static_cast<std::size_t>(n));
        written += n;
    }
}

// The screen is left as malloc gives it, as Wuffs' is: what no frame
// covers is never read.
long Decode(GifFileInfo *gif, unsigned char *out, long capacity) {
    const auto screen = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(gif->ScreenWidth) *
                                                                        static_cast<std::size_t>(gif->ScreenHeight));
    long pixels = 0, written = 0;
    for (;;) {
        GifRecordKind kind;
        if (!DGifGetRecordType(gif, &kind)) return -1;
        if (kind == RECORD_TERMINATE) return pixels;
        if (kind == RECORD_EXTENSION) {
            if (!SkipExtension(gif)) return -1;
            continue;
        }
        if (!DGifGetImageDesc(gif) || !DecodeImage(gif, screen.get())) return -1;
        pixels += static_cast<long>(gif->ImageWidth) * gif->ImageHeight;
        if (out != nullptr) CopyImage(gif, screen.get(), out, capacity, written);
    }
}

// Writes the image over the in-memory file from its start (its pages stay,
// as a buffer in memory would; Pillow writes into one). EGifPutLine masks
// the row in place: it gets a copy.
long Encode(int memfd, const unsigned char *pixels, int width, int height, int bits,
            const GifColorEntry *map, int interlaced, std::vector<unsigned char> &row) {
    lseek(memfd, 0, SEEK_SET);
    GifFileInfo *gif = EGifOpenFileHandle(static_cast<int16_t>(dup(memfd)));
    if (gif == nullptr) return -1;
    const auto depth = static_cast<int16_t>(bits);
    bool ok = EGifPutScreenDesc(gif, width, height, depth, 0, depth, map) &&
              EGifPutImageDesc(gif, 0, 0, width, height, static_cast<int16_t>(interlaced), depth, nullptr);
    for (int y = 0; ok && y < height; ++y) {
        std::copy_n(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width, row.data());
        ok = EGifPutLine(gif, row.data(), width) == 1;
    }
    if (!EGifCloseFile(gif) || !ok) return -1;
    return static_cast<long>(lseek(memfd, 0, SEEK_CUR)); // the duplicate shared the offset
}

} // namespace

extern "C" long bench_decode_pixkit(const char *path, unsigned char *out, long capacity) {
    GifFileInfo *gif = DGifOpenFileName(path);
    if (gif == nullptr) return -1;
    const long pixels = Decode(gif, out, capacity);
    return DGifCloseFile(gif) ? pixels : -1;
}

extern "C" long bench_encode_pixkit(const unsigned char *pixels, int width, int height, int bits,
                                    const unsigned char *palette, int interlaced, unsigned char *out, long capacity) {
    const int memfd = memfd_create("bench_encode", MFD_CLOEXEC);
    if (memfd < 0) return -1;
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    const long size = Encode(memfd, pixels, width, height, bits, reinterpret_cast<const GifColorEntry *>(palette),
                             interlaced, row);
    const bool handed = out == nullptr || size < 0 ||
                        pread(memfd, out, static_cast<std::size_t>(std::min(size, capacity)), 0) >= 0;
    close(memfd);
    return handed ? size : -1;
}

// One in-memory file for all the repeats, as for one encode.
extern "C" double bench_time_encode(const unsigned char *pixels, int width, int height, int bits,
                                    const unsigned char *palette, int interlaced, long repeats) {
    const int memfd = memfd_create("bench_encode", MFD_CLOEXEC);
    if (memfd < 0) return -1;
    const auto *map = reinterpret_cast<const GifColorEntry *>(palette);
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; ok && i < repeats; ++i) ok = Encode(memfd, pixels, width, height, bits, map, interlaced, row) >= 0;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    close(memfd);
    return ok ? taken.count() : -1;
}
