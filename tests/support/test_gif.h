// Small GIF files for tests, written with pixkit's own encoder.
//
//   TestImage img{.left = 0, .top = 0, .width = 4, .height = 2};
//   img.pixels = {...};                     // width * height indices, row order
//   TestGif gif{.width = 4, .height = 2, .bits = 1, .palette = {{0,0,0},{255,255,255}}};
//   gif.images.push_back(img);
//   WriteTestGif("/tmp/x.gif", gif);        // throws std::runtime_error on failure
//
// Interlaced images take their pixels in display row order; the writer puts
// the rows out in the four-pass order of the format.
#pragma once

#include <pixkit/gif.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixkit::test {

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

// The rows of an image of `height` rows in the order they are stored when
// interlaced: every 8th from 0, every 8th from 4, every 4th from 2, every
// 2nd from 1.
inline std::vector<int32_t> InterlacedRowOrder(int32_t height) {
    std::vector<int32_t> order;
    const int32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = start[pass]; y < height; y += step[pass]) order.push_back(y);
    return order;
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
        std::vector<int32_t> rows;
        if (img.interlaced) {
            rows = InterlacedRowOrder(img.height);
        } else {
            for (int32_t y = 0; y < img.height; ++y) rows.push_back(y);
        }
        std::vector<unsigned char> row(static_cast<std::size_t>(img.width));
        for (int32_t y : rows) {
            std::copy_n(img.pixels.begin() + static_cast<std::ptrdiff_t>(y) * img.width, img.width,
                        row.begin());
            if (img.width > 0 && !EGifPutLine(out, row.data(), img.width)) fail("row");
        }
    }
    if (!EGifCloseFile(out)) fail("close");
}

} // namespace pixkit::test
