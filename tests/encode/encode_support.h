// Helpers of the encoder tests: scratch files, pictures described as data,
// the ways of handing pixels over, and the bytes a picture must be written
// as (through the shared reference LZW coder and code lister).
#pragma once

#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include "files.h"
#include "lzw_reference.h"
#include "test_gif.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace enc_test {

using pixkit::test::Bytes;

// A file of its own in the temporary directory, removed at the end.
class ScratchFile {
public:
    ScratchFile() {
        const char *dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pixkit-enc-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const std::string &path() const { return path_; }
    const char *c_str() const { return path_.c_str(); }
    Bytes Read() const { return pixkit::test::ReadBytes(path_); }

private:
    std::string path_;
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ----------------------------------------------------------------- pictures

using ColorMap = std::vector<GifColorEntry>;

struct Image {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int16_t interlace = 0;
    int16_t bits = 8;
    ColorMap local; // empty: none
    Bytes pixels;   // width * height, in the order they are written
};

struct Picture {
    int32_t width = 0, height = 0;
    int16_t color_resolution = 8, background = 0, bits = 8;
    ColorMap global; // empty: none
    std::vector<Image> images;
};

inline ColorMap RandomMap(int16_t bits, std::mt19937 &rng) {
    ColorMap map(std::size_t{1} << bits);
    for (GifColorEntry &c : map)
        c = {static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
             static_cast<unsigned char>(rng())};
    return map;
}

// The code size an image is compressed with, as the encoder chooses it.
inline int CodeSizeOf(const Picture &picture, std::size_t image_index) {
    int size = picture.bits;
    for (std::size_t i = 0; i <= image_index; ++i) // a local map copy stays
        if (!picture.images[i].local.empty()) size = picture.images[image_index].bits;
    return size < 2 ? 2 : size;
}

// How the pixels of each image are handed to the encoder.
enum class Delivery { Rows, RowsWithZeroLength, Pixels, RandomLengths };

inline const char *Name(Delivery d) {
    switch (d) {
    case Delivery::Rows: return "rows";
    case Delivery::RowsWithZeroLength: return "rows of length 0";
    case Delivery::Pixels: return "single pixels";
    case Delivery::RandomLengths: return "random lengths";
    }
    return "?";
}

// Writes the picture through the encoder and returns the file's bytes; every
// call must succeed.
inline Bytes Encode(const Picture &picture, Delivery delivery, uint32_t seed = 1) {
    ScratchFile file;
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    EXPECT_NE(gif, nullptr);
    if (!gif) return {};
    EXPECT_EQ(EGifPutScreenDesc(gif, picture.width, picture.height, picture.color_resolution,
                                picture.background, picture.bits,
                                picture.global.empty() ? nullptr : picture.global.data()),
              1);
    std::mt19937 rng(seed);
    for (const Image &image : picture.images) {
        EXPECT_EQ(EGifPutImageDesc(gif, image.left, image.top, image.width, image.height,
                                   image.interlace, image.bits,
                                   image.local.empty() ? nullptr : image.local.data()),
                  1);
        Bytes pixels = image.pixels; // the encoder masks what it is given
        const std::size_t total = pixels.size();
        std::size_t at = 0;
        while (at < total) {
            std::size_t n = 1;
            int16_t status = 0;
            switch (delivery) {
            case Delivery::Rows:
            case Delivery::RowsWithZeroLength:
                n = static_cast<std::size_t>(image.width);
                status = EGifPutLine(gif, pixels.data() + at,
                                     delivery == Delivery::Rows ? static_cast<int32_t>(n) : 0);
                break;
            case Delivery::Pixels: status = EGifPutPixel(gif, pixels[at]); break;
            case Delivery::RandomLengths:
                n = std::min<std::size_t>(total - at, 1 + rng() % 700);
                status = EGifPutLine(gif, pixels.data() + at, static_cast<int32_t>(n));
                break;
            }
            EXPECT_EQ(status, 1) << Name(delivery) << " at pixel " << at;
            if (status != 1) break;
            at += n;
        }
    }
    EXPECT_EQ(EGifCloseFile(gif), 1);
    return file.Read();
}

// --------------------------------------------------- reference file bytes

using pixkit::test::Code;
using pixkit::test::ListCodes;
using pixkit::test::ReferenceImageData;

// The descriptor bytes and image data of a whole picture, as the encoder
// must write them.
inline Bytes ReferenceFile(const Picture &picture) {
    pixkit::test::GifBuilder b;
    b.Header("GIF87a").Screen(picture.width, picture.height,
                              (picture.global.empty() ? 0 : 0x80) | ((picture.color_resolution - 1) << 4) |
                                  (picture.bits - 1),
                              picture.background);
    b.Colors(picture.global);
    for (std::size_t i = 0; i < picture.images.size(); ++i) {
        const Image &image = picture.images[i];
        b.Image(image.left, image.top, image.width, image.height,
                (image.local.empty() ? 0 : 0x80) | (image.interlace ? 0x40 : 0) | (image.bits - 1));
        b.Colors(image.local).Append(ReferenceImageData(image.pixels, CodeSizeOf(picture, i)));
    }
    return b.Trailer().bytes;
}

} // namespace enc_test
