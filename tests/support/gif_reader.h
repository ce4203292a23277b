// Reading GIF files back through pixkit's decoder (its public API), as the
// viewers do: every record in order, extensions to their end, each image's
// rows one request at a time.
//
//   GifContents gif = ReadGifFile(path);            // or ReadGifBytes(bytes)
//   EXPECT_EQ(gif.failure, "");                      // read to the trailer
//   gif.images[0].At(x, y); gif.palette[1].Red; gif.extensions[0];
//
//   int16_t code = DecodeBytes(bytes, &images);      // 0, or the first failure's code
//
// Rows go to their display place (the interlace passes undone) unless
// ReadOptions::placed is false, which keeps them in the order stored.
#pragma once

#include <pixkit/gif.h>

#include <sys/mman.h>
#include <unistd.h>

#include "files.h"
#include "test_gif.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace pixkit::test {

// Opens a decoder on `bytes` through an in-memory file.
inline GifFileInfo *OpenBytes(const Bytes &bytes) {
    const int fd = memfd_create("gif", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return DGifOpenFileHandle(static_cast<int16_t>(fd));
}

// Opens `bytes` and reads the first image descriptor.
inline GifFileInfo *OpenAtImage(const Bytes &bytes) {
    GifFileInfo *gif = OpenBytes(bytes);
    if (gif == nullptr) return nullptr;
    GifRecordKind kind;
    if (!DGifGetRecordType(gif, &kind) || kind != RECORD_IMAGE_DESC || !DGifGetImageDesc(gif)) {
        DGifCloseFile(gif);
        return nullptr;
    }
    return gif;
}

// One decoded image: its descriptor fields, its local map and its pixels.
struct DecodedImage {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<GifColorEntry> palette; // the local map the decoder held; empty: none
    Bytes pixels;
    unsigned char At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::vector<Bytes> Rows() const {
        std::vector<Bytes> rows;
        for (int y = 0; y < height; ++y)
            rows.emplace_back(pixels.begin() + static_cast<long>(y) * width, pixels.begin() + static_cast<long>(y + 1) * width);
        return rows;
    }
};

struct ReadOptions {
    bool placed = true;                 // rows to their display place; false: as stored
    int32_t row_length = -1;            // what each row request asks for; -1: the image's width
    std::size_t max_images = std::numeric_limits<std::size_t>::max(); // stop after so many
};

// Everything read from a stream, and where the reading stopped.
struct GifContents {
    int32_t width = 0, height = 0;      // the logical screen
    int bits = 0, background = 0;
    std::vector<GifColorEntry> palette; // the global map; empty: none
    std::vector<int16_t> extensions;    // the code of each extension, in order
    std::vector<DecodedImage> images;
    int16_t error = 0;                  // the first failure's code, 0 when none
    std::string failure;                // empty, or what failed: "open", "record type",
                                        // "extension", "image descriptor", "row N", "close"
    int32_t failing_row = -1;           // N of "row N": rows of that image read before it
};

namespace detail {

inline bool Failed(GifContents &read, std::string what) {
    read.error = _GifError;
    read.failure = std::move(what);
    return false;
}

inline bool ReadExtension(GifFileInfo *gif, GifContents &read) {
    int16_t code = 0;
    unsigned char *block = nullptr;
    if (!DGifGetExtension(gif, &code, &block)) return Failed(read, "extension");
    read.extensions.push_back(code);
    while (block != nullptr)
        if (!DGifGetExtensionNext(gif, &block)) return Failed(read, "extension");
    return true;
}

inline bool ReadImage(GifFileInfo *gif, const ReadOptions &options, GifContents &read) {
    if (!DGifGetImageDesc(gif)) return Failed(read, "image descriptor");
    DecodedImage image;
    image.left = gif->ImageLeft, image.top = gif->ImageTop;
    image.width = gif->ImageWidth, image.height = gif->ImageHeight;
    image.interlaced = gif->ImageInterlace != 0;
    if (gif->ImageColorMap) image.palette.assign(gif->ImageColorMap, gif->ImageColorMap + (1 << gif->ImageBitsPerPixel));
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    const int32_t length = options.row_length < 0 ? image.width : options.row_length;
    // (An image without pixels has no row to ask for: the next record
    // request reads past its data.)
    int32_t done = 0;
    for (int y : RowOrder(image.height, image.interlaced && options.placed)) {
        if (!DGifGetLine(gif, image.pixels.data() + static_cast<std::size_t>(y) * image.width, length)) {
            read.failing_row = done;
            return Failed(read, "row " + std::to_string(done));
        }
        ++done;
    }
    read.images.push_back(std::move(image));
    return true;
}

} // namespace detail

// Reads the records of an open stream up to the trailer (or the first
// failure, or options.max_images images); `gif` stays open.
inline GifContents ReadRecords(GifFileInfo *gif, const ReadOptions &options = {}) {
    GifContents read;
    read.width = gif->ScreenWidth, read.height = gif->ScreenHeight;
    read.bits = gif->ScreenBitsPerPixel, read.background = gif->BackgroundColor;
    if (gif->ScreenColorMap) read.palette.assign(gif->ScreenColorMap, gif->ScreenColorMap + (1 << gif->ScreenBitsPerPixel));
    while (read.images.size() < options.max_images) {
        GifRecordKind kind = RECORD_UNDEFINED;
        if (!DGifGetRecordType(gif, &kind)) {
            detail::Failed(read, "record type");
            break;
        }
        if (kind == RECORD_TERMINATE) break;
        const bool ok = kind == RECORD_EXTENSION ? detail::ReadExtension(gif, read) : detail::ReadImage(gif, options, read);
        if (!ok) break;
    }
    return read;
}

namespace detail {

inline GifContents ReadAndClose(GifFileInfo *gif, const ReadOptions &options) {
    if (gif == nullptr) {
        GifContents none;
        Failed(none, "open");
        return none;
    }
    GifContents read = ReadRecords(gif, options);
    if (DGifCloseFile(gif) != 1 && read.failure.empty()) Failed(read, "close");
    return read;
}

} // namespace detail

inline GifContents ReadGifFile(const std::string &path, const ReadOptions &options = {}) {
    return detail::ReadAndClose(DGifOpenFileName(path.c_str()), options);
}

inline GifContents ReadGifBytes(const Bytes &bytes, const ReadOptions &options = {}) {
    return detail::ReadAndClose(OpenBytes(bytes), options);
}

// Reads every record of an open stream; the code of the first failure, or
// 0 when the trailer was reached. The images read go to `images`.
inline int16_t ReadAll(GifFileInfo *gif, std::vector<DecodedImage> *images = nullptr) {
    GifContents read = ReadRecords(gif);
    if (images) *images = std::move(read.images);
    return read.error;
}

// Opens, reads everything and closes; the code of the first failure or 0.
inline int16_t DecodeBytes(const Bytes &bytes, std::vector<DecodedImage> *images = nullptr) {
    GifFileInfo *gif = OpenBytes(bytes);
    if (gif == nullptr) return _GifError;
    const int16_t result = ReadAll(gif, images);
    DGifCloseFile(gif);
    return result;
}

} // namespace pixkit::test
