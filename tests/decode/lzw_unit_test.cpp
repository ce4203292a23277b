// The LZW decoder on its own: raw code streams in (served as sub-blocks
// by a reader of bytes in memory), pixels out, without a GIF around them.
#include "decode_support.h"

#include "lzw_decode.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

using namespace decode_test;
using pixkit::decode::LzwDecoder;

// Serves `bytes` as sub-blocks of `block` bytes; then the data have ended.
struct ByteFeed {
    Bytes bytes;
    std::size_t block = 255;
    std::size_t at = 0;

    static int16_t Read(void *context, unsigned char *buffer) {
        ByteFeed &feed = *static_cast<ByteFeed *>(context);
        if (feed.at == feed.bytes.size()) return DEC_ERR_READ;
        const std::size_t n = std::min(feed.block, feed.bytes.size() - feed.at);
        buffer[0] = static_cast<unsigned char>(n);
        std::memcpy(buffer + 1, feed.bytes.data() + feed.at, n);
        feed.at += n;
        return 0;
    }
};

struct Decoder {
    std::unique_ptr<LzwDecoder> lzw = std::make_unique<LzwDecoder>();
    ByteFeed feed;

    Decoder(const Bytes &codes, int min_code_size, std::size_t block = 255) {
        feed.bytes = codes;
        feed.block = block;
        lzw->ReadBlock = ByteFeed::Read;
        lzw->ReadContext = &feed;
        lzw->Start(static_cast<int16_t>(min_code_size));
    }
    // Decodes `count` pixels in requests of the given lengths (cycling);
    // the first failure's code or 0.
    int16_t Read(Bytes &out, std::size_t count, const std::vector<std::size_t> &lengths) {
        out.assign(count, 0xEE);
        for (std::size_t at = 0, n = 0; at < count; ++n) {
            const std::size_t length = std::min(lengths[n % lengths.size()], count - at);
            if (int16_t status = lzw->Expand(out.data() + at, static_cast<uint32_t>(length), at + length == count))
                return status;
            at += length;
        }
        return 0;
    }
};

TEST(LzwUnit, CodeStreamsGiveTheirPixelsOrTheirFailure) {
    const struct {
        const char *name;
        int min_code_size;
        std::vector<int> codes;
        Bytes pixels; // the pixels asked for and, on success, what comes out
        int16_t result;
    } cases[] = {
        {"the code defined by itself", 2, {4, 1, 6, 5}, {1, 1, 1}, 0},
        {"the end code stands in for the last pixel", 2, {4, 1, 6, 5}, {1, 1, 1, 0xEE}, 0},
        {"an end code before that is early", 2, {4, 1, 6, 5}, {1, 1, 1, 0, 0}, DEC_ERR_EARLY_EOF},
        {"a code not yet defined", 2, {4, 1, 7, 5}, {1, 1, 1}, DEC_ERR_DEFECTIVE_IMAGE},
        {"a table code right after a clear", 2, {4, 6, 5}, {0, 0}, DEC_ERR_DEFECTIVE_IMAGE},
        {"codes that run out", 2, {4, 1, 2}, {1, 2, 0, 0, 0, 0}, DEC_ERR_READ},
        {"literals above 255 keep their low 8 bits", 9, {512, 258, 511, 513}, {2, 255}, 0},
        {"a clear in the middle", 2, {4, 1, 2, 6, 4, 3, 6, 5}, {1, 2, 1, 2, 3, 3, 3}, 0},
        {"code size 0", 0, {1, 0, 3, 2}, {0, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        for (const std::vector<std::size_t> &lengths : {std::vector<std::size_t>{1}, {2, 5}, {100}}) {
            Decoder decoder(PackCodes(c.codes, c.min_code_size), c.min_code_size);
            Bytes out;
            EXPECT_EQ(decoder.Read(out, c.pixels.size(), lengths), c.result) << c.name;
            if (c.result == 0) {
                EXPECT_EQ(out, c.pixels) << c.name << ", requests of " << lengths[0];
            }
        }
    }
}

// Long strings (copied in many steps), a table that stays full without a
// clear for hundreds of kilobytes (so that the places of early strings
// leave the window), every code size, any request lengths and sub-block
// sizes: the pixels that went into the plain encoder come out.
TEST(LzwUnit, LongStringsAndOldStringsComeOutWhole) {
    std::mt19937 random(15);
    const struct {
        int min_code_size;
        std::size_t pixels;
        int runs; // pixels repeat in runs of up to this length
        bool clear_when_full;
    } cases[] = {
        {2, 300000, 1, false}, {2, 200000, 4000, false}, {8, 400000, 3, false}, {8, 250000, 40, true},
        {4, 150000, 2, true},  {11, 200000, 2, false},   {1, 100000, 1, false}, {0, 60000, 1, true},
    };
    for (const auto &c : cases) {
        const int colors = c.min_code_size == 0 ? 1 : 1 << std::min(c.min_code_size, 8);
        Bytes pixels;
        while (pixels.size() < c.pixels) {
            const auto pixel = static_cast<unsigned char>(random() % colors);
            pixels.insert(pixels.end(), std::min<std::size_t>(1 + random() % c.runs, c.pixels - pixels.size()), pixel);
        }
        LzwOptions options;
        options.clear_when_full = c.clear_when_full;
        const Bytes codes = PackCodes(EncodeLzw(pixels, c.min_code_size, options), c.min_code_size);
        const std::size_t block = 1 + random() % 255;
        Decoder decoder(codes, c.min_code_size, block);
        Bytes out;
        const std::string name = "code size " + std::to_string(c.min_code_size) + ", runs " + std::to_string(c.runs);
        ASSERT_EQ(decoder.Read(out, pixels.size(), {1, 7, 16, 17, 4096, 70000, 3}), 0) << name;
        EXPECT_EQ(out, pixels) << name;
        if (!c.clear_when_full) {
            decoder.lzw->MakeStateReadable();
            int old = 0; // defined codes whose place has left the window
            for (int k = decoder.lzw->EndCodeValue + 1; k <= pixkit::MAX_TABLE_CODE; ++k)
                old += decoder.lzw->PrefixTable[k] != pixkit::decode::CODE_UNSET &&
                       decoder.lzw->StringAt[k] < decoder.lzw->WindowBase;
            EXPECT_GT(old, 0) << name;
        }
    }
}

// Strings far longer than one copy step, in tables that span several
// windows of output: rebuilt strings are noted where they now stand and
// copied from there, and those notes must not outlive a clear after which
// the same codes stand for other strings. Two generations of codes, each
// without a clear when full, the second after a clear in the middle.
TEST(LzwUnit, RebuiltStringsComeOutWholeAcrossClears) {
    std::mt19937 random(42);
    const struct {
        int min_code_size;
        int colors, period; // a dither: a pattern of `period` pixels, now and then varied
    } cases[] = {{4, 16, 7}, {2, 4, 5}, {8, 200, 13}};
    for (const auto &c : cases) {
        LzwOptions first, second;
        first.clear_when_full = second.clear_when_full = false;
        first.end_code = false;
        Bytes parts[2];
        for (Bytes &part : parts) {
            Bytes pattern(static_cast<std::size_t>(c.period));
            for (unsigned char &pixel : pattern) pixel = static_cast<unsigned char>(random() % c.colors);
            while (part.size() < 250000) {
                part.push_back(pattern[part.size() % pattern.size()]);
                if (random() % 97 == 0) part.back() = static_cast<unsigned char>(random() % c.colors);
            }
        }
        std::vector<int> codes = EncodeLzw(parts[0], c.min_code_size, first);
        const std::vector<int> more = EncodeLzw(parts[1], c.min_code_size, second);
        codes.insert(codes.end(), more.begin(), more.end());
        Bytes pixels = parts[0];
        pixels.insert(pixels.end(), parts[1].begin(), parts[1].end());
        for (const std::vector<std::size_t> &lengths :
             {std::vector<std::size_t>{640}, {1, 4099, 17}, {pixels.size()}}) {
            Decoder decoder(PackCodes(codes, c.min_code_size), c.min_code_size, 1 + random() % 255);
            Bytes out;
            const std::string name = "code size " + std::to_string(c.min_code_size) + ", requests of " +
                                     std::to_string(lengths[0]);
            ASSERT_EQ(decoder.Read(out, pixels.size(), lengths), 0) << name;
            EXPECT_EQ(out, pixels) << name;
        }
    }
}

// One decoder, image after image, as the frames of an animation: each
// image's literals give its own pixels, whatever code size the image before
// had and wherever its window had moved to.
TEST(LzwUnit, ImagesAfterImagesOfOtherCodeSizesOrMovedWindows) {
    std::mt19937 random(7);
    const struct {
        int min_code_size;
        std::size_t pixels; // 70000 and more: the window moves
    } images[] = {{8, 600},  {2, 600},   {8, 600}, {8, 200000}, {8, 600}, {11, 3000},
                  {4, 600},  {4, 90000}, {2, 600}, {0, 100},    {8, 600}, {3, 600}};
    const auto decoder = std::make_unique<LzwDecoder>();
    LzwDecoder &lzw = *decoder;
    ByteFeed feed;
    lzw.ReadBlock = ByteFeed::Read;
    lzw.ReadContext = &feed;
    int n = 0;
    for (const auto &image : images) {
        const int colors = image.min_code_size == 0 ? 1 : 1 << std::min(image.min_code_size, 8);
        Bytes pixels(image.pixels);
        for (auto &pixel : pixels) pixel = static_cast<unsigned char>(random() % colors);
        feed = ByteFeed{PackCodes(EncodeLzw(pixels, image.min_code_size), image.min_code_size)};
        lzw.Start(static_cast<int16_t>(image.min_code_size));
        Bytes out(pixels.size(), 0xEE);
        for (std::size_t at = 0; at < out.size(); at += 30) {
            const auto length = static_cast<uint32_t>(std::min<std::size_t>(30, out.size() - at));
            ASSERT_EQ(lzw.Expand(out.data() + at, length, at + length == out.size()), 0) << "image " << n;
        }
        EXPECT_EQ(out, pixels) << "image " << n << ", code size " << image.min_code_size;
        ++n;
    }
}

} // namespace
