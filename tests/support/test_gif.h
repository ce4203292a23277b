// GIF files for tests, written two ways: through pixkit's own encoder
// (TestGif, WriteTestGif), or byte by byte (GifBuilder) where a test needs
// fields the encoder never writes. Both share the sub-block framing and the
// interlace row order below.
//
//   TestImage img{.left = 0, .top = 0, .width = 4, .height = 2};
//   img.pixels = {...};                     // width * height indices, row order
//   TestGif gif{.width = 4, .height = 2, .bits = 1, .palette = {{0,0,0},{255,255,255}}};
//   gif.images.push_back(img);
//   WriteTestGif("/tmp/x.gif", gif);        // throws std::runtime_error on failure
//
//   WriteTestGif(path, TwoColourGif(64, 32, [](int32_t x, int32_t y) { return (x + y) % 2 == 1; }));
//
//   Bytes bytes = GifBuilder().Header().Screen(4, 2, 0x80).ColorTable(2)
//                     .Image(0, 0, 4, 2, 0).Raw({2}).SubBlocks(data).Trailer().bytes;
//
// Interlaced images take their pixels in display row order; the writer puts
// the rows out in the four-pass order of the format.
#pragma once

#include <pixkit/gif.h>

#include "files.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixkit::test {

// ------------------------------------------------------------ row order

// The rows of an interlaced image come in four passes: every 8th row from
// row 0, every 8th from 4, every 4th from 2, every 2nd from 1.
struct InterlacePass {
    int first, step;
};
inline constexpr InterlacePass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// The display rows of an image of `height` rows in the order they are
// stored.
inline std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
    } else {
        for (const InterlacePass &pass : kInterlacePasses)
            for (int y = pass.first; y < height; y += pass.step) order.push_back(y);
    }
    return order;
}

// ------------------------------------------------------------ sub-blocks

// `data` split into sub-blocks, each after its length byte, the lengths
// chosen one by one by `next_length` (1 to 255, cut to what is left), then
// (when `terminate`) the zero-length sub-block.
inline Bytes SubBlocks(const Bytes &data, const std::function<std::size_t()> &next_length, bool terminate = true) {
    Bytes out;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t n = std::min(next_length(), data.size() - at);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        at += n;
    }
    if (terminate) out.push_back(0);
    return out;
}

// `data` split into sub-blocks of at most `block` bytes.
inline Bytes SubBlocks(const Bytes &data, std::size_t block = 255, bool terminate = true) {
    return SubBlocks(data, [block] { return block; }, terminate);
}

// The data of the sub-blocks starting at bytes[*at], joined; *at moves just
// past the zero-length sub-block.
inline Bytes JoinSubBlocks(const Bytes &bytes, std::size_t *at) {
    Bytes data;
    for (unsigned char n; (n = bytes.at((*at)++)) != 0; *at += n)
        data.insert(data.end(), bytes.begin() + static_cast<long>(*at), bytes.begin() + static_cast<long>(*at + n));
    return data;
}

// ------------------------------------------------------- byte by byte

// Builds a GIF stream part by part.
struct GifBuilder {
    Bytes bytes;

    GifBuilder &Raw(std::initializer_list<int> values) {
        for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    GifBuilder &Append(const Bytes &more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    GifBuilder &Word(int value) { return Raw({value & 0xFF, (value >> 8) & 0xFF}); }
    GifBuilder &Header(const char *signature = "GIF89a") {
        bytes.insert(bytes.end(), signature, signature + 6);
        return *this;
    }
    GifBuilder &Screen(int width, int height, int packed, int background = 0) {
        return Word(width).Word(height).Raw({packed, background, 0});
    }
    // `count` entries (r, g, b) = (i, 2i, 3i).
    GifBuilder &ColorTable(int count) {
        for (int i = 0; i < count; ++i) Raw({i, 2 * i, 3 * i});
        return *this;
    }
    GifBuilder &Colors(const std::vector<GifColorEntry> &map) {
        for (const GifColorEntry &c : map) Raw({c.Red, c.Green, c.Blue});
        return *this;
    }
    GifBuilder &Image(int left, int top, int width, int height, int packed) {
        return Raw({0x2C}).Word(left).Word(top).Word(width).Word(height).Raw({packed});
    }
    // Data split into sub-blocks of at most `block` bytes, then the
    // zero-length sub-block.
    GifBuilder &SubBlocks(const Bytes &data, std::size_t block = 255, bool terminate = true) {
        return Append(pixkit::test::SubBlocks(data, block, terminate));
    }
    GifBuilder &Trailer() { return Raw({0x3B}); }
};

// ------------------------------------------------------ through the encoder

struct TestImage {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int16_t bits = 0;                        // local map size exponent; 0: no local map
    std::vector<GifColorEntry> palette{};    // the local map (1 << bits entries)
    std::vector<unsigned char> pixels{};     // width * height, display row order
};

struct TestGif {
    int32_t width = 0, height = 0;
    int16_t bits = 1;                      // global map size exponent
    int16_t background = 0;
    std::vector<GifColorEntry> palette{};    // the global map; empty: none
    std::vector<TestImage> images{};
    std::vector<std::string> comments{};     // written before the first image
};

// A picture of one image filling a `width` x `height` screen, black where
// `lit` is false and white where it is true, the global map black, white.
inline TestGif TwoColourGif(int32_t width, int32_t height, const std::function<bool(int32_t x, int32_t y)> &lit) {
    TestGif gif{.width = width, .height = height, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
    TestImage image{.left = 0, .top = 0, .width = width, .height = height};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image.pixels.push_back(lit(x, y) ? 1 : 0);
    gif.images.push_back(std::move(image));
    return gif;
}

// Two images placed like `like` but without pixels: one of no rows, one of
// no columns (the encoder still writes their data sub-blocks).
inline std::vector<TestImage> ImagesWithoutPixels(const TestImage &like) {
    TestImage no_rows = like, no_columns = like;
    no_rows.height = 0;
    no_rows.pixels.clear();
    no_columns.width = 0;
    no_columns.pixels.clear();
    return {no_rows, no_columns};
}

inline void WriteTestGif(const std::string &path, const TestGif &gif) {
    auto fail = [&](const char *what) {
        throw std::runtime_error(std::string("WriteTestGif: ") + what + " failed, code " +
                                 std::to_string(_GifError) + " for " + path);
    };
    GifFileInfo *out = EGifOpenFileName(path.c_str(), 0);
    if (!out) fail("open");
    std::vector<GifColorEntry> global = gif.palette;
    if (!global.empty()) global.resize(std::size_t{1} << gif.bits, GifColorEntry{0, 0, 0});
    if (!EGifPutScreenDesc(out, gif.width, gif.height, gif.bits, gif.background, gif.bits,
                           global.empty() ? nullptr : global.data()))
        fail("screen descriptor");
    for (const std::string &c : gif.comments)
        if (!EGifPutComment(out, c.c_str())) fail("comment");
    for (const TestImage &img : gif.images) {
        std::vector<GifColorEntry> local = img.palette;
        if (img.bits > 0) local.resize(std::size_t{1} << img.bits, GifColorEntry{0, 0, 0});
        if (!EGifPutImageDesc(out, img.left, img.top, img.width, img.height, img.interlaced ? 1 : 0,
                              img.bits > 0 ? img.bits : gif.bits,
                              img.bits > 0 ? local.data() : nullptr))
            fail("image descriptor");
        if (img.pixels.size() != static_cast<std::size_t>(img.width) * img.height)
            throw std::runtime_error("WriteTestGif: pixel count is not width * height");
        std::vector<unsigned char> row(static_cast<std::size_t>(img.width));
        for (int32_t y : RowOrder(img.height, img.interlaced)) {
            std::copy_n(img.pixels.begin() + static_cast<std::ptrdiff_t>(y) * img.width, img.width,
                        row.begin());
            if (img.width > 0 && !EGifPutLine(out, row.data(), img.width)) fail("row");
        }
    }
    if (!EGifCloseFile(out)) fail("close");
}

} // namespace pixkit::test
