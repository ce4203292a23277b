// The encoder's output, byte for byte: small files written by hand, the
// LZW code stream's widths and resets, the sub-block packing, and the code
// table's slot layout.
#include "encode_support.h"

#include "gif_hash.h"

#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using enc_test::Bytes;
using enc_test::Code;
using enc_test::ScratchFile;

const GifColorEntry kBlackWhite[2] = {{0, 0, 0}, {255, 255, 255}};

// Screen 1 x 1 with a black and white global map, one 1 x 1 image.
GifFileInfo *OpenOneByOne(const ScratchFile &file) {
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(EGifPutScreenDesc(gif, 1, 1, 1, 0, 1, kBlackWhite), 1);
    return gif;
}

TEST(EncodeBytes, SmallestFileIsThirtyFiveBytes) {
    ScratchFile file;
    GifFileInfo *gif = OpenOneByOne(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 1, nullptr), 1);
    unsigned char pixel = 0;
    ASSERT_EQ(EGifPutLine(gif, &pixel, 1), 1);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    const Bytes expected = {
        0x47, 0x49, 0x46, 0x38, 0x37, 0x61,             // "GIF87a"
        0x01, 0x00, 0x01, 0x00,                         // screen 1 x 1
        0x80,                                           // global map, resolution 1, 2 entries
        0x00, 0x00,                                     // background 0, aspect 0
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,             // black, white
        0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, // image at 0,0, 1 x 1
        0x00,                                           // no local map, not interlaced
        0x02,                                           // LZW code size 2
        0x02, 0x44, 0x01,                               // codes clear 4, 0, end 5 at 3 bits
        0x00,                                           // end of the data
        0x3B,                                           // trailer
    };
    EXPECT_EQ(file.Read(), expected);
}

// Image data of a one-row image of code size 2 (a 4-entry global map).
Bytes OneRowImageData(const Bytes &row) {
    ScratchFile file;
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    const GifColorEntry map[4] = {};
    EXPECT_EQ(EGifPutScreenDesc(gif, static_cast<int32_t>(row.size()), 1, 2, 0, 2, map), 1);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, static_cast<int32_t>(row.size()), 1, 0, 2, nullptr), 1);
    Bytes pixels = row;
    EXPECT_EQ(EGifPutLine(gif, pixels.data(), static_cast<int32_t>(pixels.size())), 1);
    EXPECT_EQ(EGifCloseFile(gif), 1);
    const Bytes all = file.Read();
    const std::size_t data = 6 + 7 + 12 + 10; // header, screen, map, descriptor
    return Bytes(all.begin() + data, all.end() - 1);
}

TEST(EncodeBytes, CodeStreamsOfTinyImages) {
    // clear 4, 0, end 5, each 3 bits
    EXPECT_EQ(OneRowImageData({0}), (Bytes{0x02, 0x02, 0x44, 0x01, 0x00}));
    // clear 4, 0, 6, 0 at 3 bits; end 5 at 4 bits (NextCode reached 8)
    EXPECT_EQ(OneRowImageData({0, 0, 0, 0}), (Bytes{0x02, 0x02, 0x84, 0x51, 0x00}));
}

TEST(EncodeBytes, CommentExtension) {
    ScratchFile file;
    GifFileInfo *gif = OpenOneByOne(file);
    ASSERT_EQ(EGifPutComment(gif, "abc"), 1);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    const Bytes all = file.Read();
    const Bytes tail(all.begin() + 19, all.end());
    // introducer, comment label, one sub-block "abc", end; then the trailer
    EXPECT_EQ(tail, (Bytes{0x21, 0xFE, 0x03, 0x61, 0x62, 0x63, 0x00, 0x3B}));
}

// Extensions of any length come out as valid sub-block sequences.
TEST(EncodeBytes, ExtensionLengthsBeyondOneSubBlock) {
    struct Case {
        int32_t length;
        std::vector<int> blocks; // sub-block lengths before the zero one
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {255, {255}}, {256, {255, 1}}, {600, {255, 255, 90}}};
    for (const Case &c : cases) {
        ScratchFile file;
        GifFileInfo *gif = OpenOneByOne(file);
        Bytes data(static_cast<std::size_t>(c.length));
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        ASSERT_EQ(EGifPutExtension(gif, 0x1FF, c.length, data.data()), 1) << c.length;
        ASSERT_EQ(EGifCloseFile(gif), 1);
        const Bytes all = file.Read();
        Bytes expected{0x21, 0xFF}; // the code's low 8 bits
        std::size_t at = 0;
        for (int n : c.blocks) {
            expected.push_back(static_cast<uint8_t>(n));
            expected.insert(expected.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + n);
            at += static_cast<std::size_t>(n);
        }
        expected.insert(expected.end(), {0x00, 0x3B});
        EXPECT_EQ(Bytes(all.begin() + 19, all.end()), expected) << "length " << c.length;
    }
}

TEST(EncodeBytes, ScreenPackedByte) {
    struct Case {
        bool with_map;
        int16_t resolution, bits;
        uint8_t packed;
    };
    const Case cases[] = {{true, 8, 8, 0xF7}, {false, 8, 8, 0x77}, {true, 1, 1, 0x80},
                          {false, 3, 5, 0x24}};
    for (const Case &c : cases) {
        ScratchFile file;
        GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
        const std::vector<GifColorEntry> map(std::size_t{1} << c.bits, GifColorEntry{1, 2, 3});
        ASSERT_EQ(EGifPutScreenDesc(gif, 320, 200, c.resolution, 0x1AB, c.bits,
                                    c.with_map ? map.data() : nullptr),
                  1);
        ASSERT_EQ(EGifCloseFile(gif), 1);
        const Bytes all = file.Read();
        ASSERT_EQ(all.size(), 6 + 7 + (c.with_map ? 3 * map.size() : 0) + 1);
        EXPECT_EQ(Bytes(all.begin() + 6, all.begin() + 13),
                  (Bytes{0x40, 0x01, 0xC8, 0x00, c.packed, 0xAB, 0x00}))
            << int(c.packed);
    }
}

TEST(EncodeBytes, ImagePackedByteKeepsTheCallersInterlaceValue) {
    for (int16_t interlace : {1, 64}) {
        ScratchFile file;
        GifFileInfo *gif = OpenOneByOne(file);
        const GifColorEntry local[8] = {};
        ASSERT_EQ(EGifPutImageDesc(gif, 3, 4, 1, 1, interlace, 3, local), 1);
        EXPECT_EQ(gif->ImageInterlace, interlace);
        ASSERT_EQ(EGifPutPixel(gif, 0), 1);
        ASSERT_EQ(EGifCloseFile(gif), 1);
        const Bytes all = file.Read();
        // left 3, top 4, 1 x 1, then: local map, interlaced, 8 entries
        EXPECT_EQ(Bytes(all.begin() + 19, all.begin() + 29),
                  (Bytes{0x2C, 0x03, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01, 0x00, 0xC2}));
        EXPECT_EQ(all[29 + 24], 3) << "code size from the local map";
    }
}

// Pixels whose adjacent pairs all differ, so that every pixel but the last
// ends a string: 0..255, then 0, 2, 4, ...
Bytes DistinctPairs(std::size_t count) {
    Bytes pixels(count);
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<uint8_t>(i < 256 ? i : 2 * (i - 256));
    return pixels;
}

// Writes one 1 x N image of code size 8 and returns the whole file.
Bytes EncodeRow(const Bytes &row) {
    enc_test::Picture picture;
    picture.width = static_cast<int32_t>(row.size());
    picture.height = 1;
    picture.global.assign(256, GifColorEntry{});
    picture.images.push_back({0, 0, picture.width, 1, 0, 8, {}, row});
    return enc_test::Encode(picture, enc_test::Delivery::Rows);
}

constexpr std::size_t kImageDataAt = 6 + 7 + 768 + 10;

TEST(EncodeBytes, FirstTenBitCodeIsTheTwoHundredFiftySeventh) {
    const Bytes file = EncodeRow(DistinctPairs(300));
    const std::vector<Code> codes = enc_test::ListCodes(file, kImageDataAt);
    ASSERT_GE(codes.size(), 258u);
    EXPECT_EQ(codes[0].value, 256u) << "clear code first";
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(codes[i].width, 9) << "code " << i;
    EXPECT_EQ(codes[256].width, 10);
    EXPECT_EQ(codes[256].value, 255u);
}

TEST(EncodeBytes, FullTableWritesAClearCodeAtTwelveBits) {
    std::mt19937 rng(7);
    Bytes row(40000);
    for (uint8_t &p : row) p = static_cast<uint8_t>(rng());
    const Bytes file = EncodeRow(row);
    const std::vector<Code> codes = enc_test::ListCodes(file, kImageDataAt);
    const auto second_clear =
        std::find_if(codes.begin() + 1, codes.end(), [](const Code &c) { return c.value == 256; });
    ASSERT_NE(second_clear, codes.end());
    const std::size_t at = static_cast<std::size_t>(second_clear - codes.begin());
    // Codes 258..4094 were given out: one data code per new string, plus the
    // one written when the table was found full.
    EXPECT_EQ(at, 1 + (4095 - 258) + 1);
    EXPECT_EQ(codes[at - 1].width, 12);
    EXPECT_EQ(second_clear->width, 12);
    EXPECT_EQ(codes[at + 1].width, 9);
    for (const Code &c : codes) ASSERT_NE(c.value, 4095u) << "code 4095 is never written";
    EXPECT_EQ(codes.back().value, 257u);
    EXPECT_EQ(file, enc_test::ReferenceFile([&] {
                  enc_test::Picture p;
                  p.width = 40000, p.height = 1, p.global.assign(256, GifColorEntry{});
                  p.images.push_back({0, 0, 40000, 1, 0, 8, {}, row});
                  return p;
              }()));
}

// Data of exactly 255 bytes fill one sub-block, followed directly by the
// zero byte; one byte more starts a second sub-block.
TEST(EncodeBytes, SubBlockBoundary) {
    bool found_255 = false, found_256 = false;
    for (std::size_t n = 150; n < 300 && !(found_255 && found_256); ++n) {
        const Bytes file = EncodeRow(DistinctPairs(n));
        const Bytes data(file.begin() + kImageDataAt + 1, file.end() - 1);
        std::size_t total = 0;
        for (std::size_t at = 0; data[at] != 0; at += data[at] + 1u) total += data[at];
        if (total == 255) {
            found_255 = true;
            ASSERT_EQ(data.size(), 257u);
            EXPECT_EQ(data[0], 255);
            EXPECT_EQ(data[256], 0);
        } else if (total == 256) {
            found_256 = true;
            ASSERT_EQ(data.size(), 259u);
            EXPECT_EQ(data[0], 255);
            EXPECT_EQ(data[256], 1);
            EXPECT_EQ(data[258], 0);
        }
    }
    EXPECT_TRUE(found_255);
    EXPECT_TRUE(found_256);
}

TEST(EncodeBytes, ImageOfNoPixelsHasCompleteData) {
    ScratchFile file;
    GifFileInfo *gif = OpenOneByOne(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 0, 5, 0, 1, nullptr), 1);
    ASSERT_EQ(EGifPutLine(gif, nullptr, 0), 1) << "a row of an image zero pixels wide";
    ASSERT_EQ(EGifCloseFile(gif), 1);
    const Bytes all = file.Read();
    // code size 2; clear 4 and end 5 at 3 bits; end of data; trailer
    EXPECT_EQ(Bytes(all.begin() + 29, all.end()), (Bytes{0x02, 0x01, 0x2C, 0x00, 0x3B}));
}

TEST(EncodeHashTable, SlotLayout) {
    EXPECT_EQ(_HashSlot(0x12345), 0x357u);

    auto table = _InitHashTable();
    ASSERT_TRUE(table);
    for (uint32_t key : {0u, 1u, 0x12345u, 0xFFEFFu}) EXPECT_EQ(_ExistsHashTable(table.get(), key), -1);
    _InsertHashTable(table.get(), 0x12345, 0x107);
    EXPECT_EQ(table->Slots[0x357], 0x12345107u);
    EXPECT_EQ(_ExistsHashTable(table.get(), 0x12345), 0x107);

    // A second key with the same home slot 8191 goes to the next slot,
    // which wraps to 0.
    const uint32_t first = 0x1FFE; // (0x1 ^ 0x1FFE) & 0x1FFF = 0x1FFF
    uint32_t second = first + 1;
    while (_HashSlot(second) != 0x1FFF) ++second;
    _InsertHashTable(table.get(), first, 1);
    _InsertHashTable(table.get(), second, 2);
    EXPECT_EQ(table->Slots[0x1FFF], (first << 12) | 1);
    EXPECT_EQ(table->Slots[0], (second << 12) | 2);
    EXPECT_EQ(_ExistsHashTable(table.get(), first), 1);
    EXPECT_EQ(_ExistsHashTable(table.get(), second), 2);

    _ClearHashTable(table.get());
    for (uint32_t key : {first, second, 0x12345u}) EXPECT_EQ(_ExistsHashTable(table.get(), key), -1);
}

} // namespace
