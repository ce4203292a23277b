// LZW decoding: pixels from codes, the code width, the table, requests of
// any length, the three ways of consuming image data, and bad data.
#include "decode_support.h"

#include "gif_decode_state.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <random>

namespace {

using namespace decode_test;
using pixkit::decode::CODE_UNSET;
using pixkit::decode::GifDecoderState;

GifDecoderState &State(GifFileInfo *gif) { return *static_cast<GifDecoderState *>(gif->Private); }

// A stream with one image of width x 1 (no maps), code size 2, whose data
// are the given sub-block bytes, then the trailer.
Bytes OneRowImage(int width, const Bytes &data_blocks, int code_size = 2) {
    GifBuilder bytes;
    bytes.Header().Screen(width, 1, 0x01).Image(0, 0, width, 1, 0x01).Raw({code_size}).Append(data_blocks).Trailer();
    return bytes.bytes;
}

// The data of the 3 x 1 image: one sub-block of 2 bytes holding the 3-bit
// codes clear (4), 1, 6 and end (5), then the zero-length sub-block. The
// code 6 is the code that the same code defines: 1 followed by 1.
const Bytes kThreeOnes = {2, 0x8C, 0x0B, 0};

bool NextIsTrailer(GifFileInfo *gif) {
    GifRecordKind kind = RECORD_UNDEFINED;
    return DGifGetRecordType(gif, &kind) == 1 && kind == RECORD_TERMINATE;
}

// Codes packed with explicit widths, independent of the decoder's counting.
Bytes PackWithWidths(const std::vector<std::pair<int, int>> &codes) {
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= static_cast<uint32_t>(code) << bits;
        for (bits += width; bits >= 8; bits -= 8, acc >>= 8) out.push_back(static_cast<unsigned char>(acc));
    }
    if (bits > 0) out.push_back(static_cast<unsigned char>(acc));
    return out;
}

TEST(LzwDecoding, ThreeByOneImageWithASelfDefinedCode) {
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, kThreeOnes));
    ASSERT_NE(gif, nullptr);
    unsigned char row[3] = {9, 9, 9};
    ASSERT_EQ(DGifGetLine(gif, row, 3), 1);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{1, 1, 1}));
    State(gif).MakeStateReadable();
    const GifDecoderState &state = State(gif);
    EXPECT_EQ(state.PrefixTable[6], 1); // slot 6: the string 1, 1
    EXPECT_EQ(state.SuffixTable[6], 1);
    EXPECT_EQ(state.PreviousCode, 6);
    EXPECT_EQ(state.PixelsLeft, 0u);
    EXPECT_TRUE(NextIsTrailer(gif)); // the stream stands after the zero-length sub-block
    DGifCloseFile(gif);
}

TEST(LzwDecoding, EndCodeMayStandInForTheLastPixel) {
    GifFileInfo *gif = OpenAtImage(OneRowImage(4, kThreeOnes));
    ASSERT_NE(gif, nullptr);
    unsigned char row[4] = {9, 9, 9, 9};
    ASSERT_EQ(DGifGetLine(gif, row, 0), 1);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{1, 1, 1, 9})); // the fourth byte is not written
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);
}

TEST(LzwDecoding, EndCodeBeforeTheLastTwoPixelsIsAnEarlyEnd) {
    GifFileInfo *gif = OpenAtImage(OneRowImage(5, kThreeOnes));
    ASSERT_NE(gif, nullptr);
    unsigned char row[5] = {};
    EXPECT_EQ(DGifGetLine(gif, row, 0), 0);
    EXPECT_EQ(_GifError, DEC_ERR_EARLY_EOF);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{1, 1, 1})); // what was written stays
    DGifCloseFile(gif);
}

// The end code is accepted in place of the image's last pixel only in the
// request that asks for it.
TEST(LzwDecoding, EndCodeStandsInOnlyForTheImagesLastPixel) {
    // 2 x 2 image, rows of 2: the end code arrives after 3 pixels.
    GifBuilder bytes;
    bytes.Header().Screen(2, 2, 0x01).Image(0, 0, 2, 2, 0x01).Raw({2}).Append(kThreeOnes).Trailer();
    GifFileInfo *gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    unsigned char row[2];
    ASSERT_EQ(DGifGetLine(gif, row, 2), 1);
    ASSERT_EQ(DGifGetLine(gif, row, 2), 1);
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);

    // In a request that does not reach the image's end it is an early end.
    gif = OpenAtImage(OneRowImage(5, kThreeOnes));
    ASSERT_NE(gif, nullptr);
    unsigned char four[4];
    EXPECT_EQ(DGifGetLine(gif, four, 4), 0);
    EXPECT_EQ(_GifError, DEC_ERR_EARLY_EOF);
    DGifCloseFile(gif);
}

// The decoder writes only pixels: the caller's bytes after the last pixel
// decoded keep their values, when the end code stands in for the row's last
// pixel and when a failure stops the row.
TEST(LzwDecoding, BytesPastTheLastPixelKeepTheirValues) {
    // Code size 2: 1, then the codes 6, 7, 8, ... each defined by itself,
    // strings of 1 to 7 pixels of colour 1 (28 pixels).
    const std::vector<int> run = {4, 1, 6, 7, 8, 9, 10, 11};
    const struct Case {
        const char *name;
        int width;
        std::vector<int> tail; // codes after the run
        int16_t error;
    } cases[] = {
        {"end code for the last pixel", 29, {5}, 0},
        {"undefined code", 40, {13}, DEC_ERR_DEFECTIVE_IMAGE},
        {"early end code", 40, {5}, DEC_ERR_EARLY_EOF},
        {"data end after a clear code", 40, {4}, DEC_ERR_READ}, // no padding bits left for a code
    };
    for (const Case &c : cases) {
        std::vector<int> codes = run;
        codes.insert(codes.end(), c.tail.begin(), c.tail.end());
        GifFileInfo *gif = OpenAtImage(OneRowImage(c.width, GifBuilder().SubBlocks(PackCodes(codes, 2)).bytes));
        ASSERT_NE(gif, nullptr) << c.name;
        Bytes row(c.width, 0xEE);
        EXPECT_EQ(DGifGetLine(gif, row.data(), 0), c.error == 0 ? 1 : 0) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(_GifError, c.error) << c.name;
        }
        Bytes expected(c.width, 0xEE);
        std::fill_n(expected.begin(), 28, 1);
        EXPECT_EQ(row, expected) << c.name;
        DGifCloseFile(gif);
    }
}

TEST(LzwDecoding, UndefinedCodeAfterClearIsDefective) {
    // clear (4), then 6: neither defined nor the slot being defined (slot 4
    // after a clear defines nothing).
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, {1, 0x34, 0}));
    ASSERT_NE(gif, nullptr);
    unsigned char row[3];
    EXPECT_EQ(DGifGetLine(gif, row, 0), 0);
    EXPECT_EQ(_GifError, DEC_ERR_DEFECTIVE_IMAGE);
    DGifCloseFile(gif);

    // clear, 1, 7: 7 is beyond slot 6, the one being defined.
    gif = OpenAtImage(OneRowImage(3, {2, 0xCC, 0x01, 0}));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(DGifGetLine(gif, row, 0), 0);
    EXPECT_EQ(_GifError, DEC_ERR_DEFECTIVE_IMAGE);
    DGifCloseFile(gif);
}

// A 10 x 10 image read as single pixels, as requests of 25, as rows, as
// rows of length 0, and as random lengths, gives the same pixels.
TEST(LzwDecoding, AnyRequestLengthsGiveTheSamePixels) {
    Bytes pixels(100);
    for (int i = 0; i < 100; ++i) pixels[i] = static_cast<unsigned char>((i / 7 + i % 3) & 3);
    const Bytes gif_bytes = MakeGif(10, 10, pixels, 2);
    const auto read_with = [&](const std::vector<int> &lengths, bool single_pixels) {
        GifFileInfo *gif = OpenAtImage(gif_bytes);
        Bytes out(100, 0xEE);
        std::size_t at = 0;
        for (int length : lengths) {
            const int16_t ok = single_pixels ? DGifGetPixel(gif, &out[at]) : DGifGetLine(gif, &out[at], length);
            EXPECT_EQ(ok, 1) << "at " << at;
            at += length == 0 ? 10 : static_cast<std::size_t>(length);
        }
        EXPECT_TRUE(NextIsTrailer(gif));
        DGifCloseFile(gif);
        return out;
    };
    EXPECT_EQ(read_with(std::vector<int>(100, 1), true), pixels);
    EXPECT_EQ(read_with(std::vector<int>(4, 25), false), pixels);
    EXPECT_EQ(read_with(std::vector<int>(10, 10), false), pixels);
    EXPECT_EQ(read_with(std::vector<int>(10, 0), false), pixels);
    EXPECT_EQ(read_with({3, 1, 17, 2, 40, 1, 1, 35}, false), pixels);
}

TEST(LzwDecoding, RequestsBeyondTheImageFailBeforeReading) {
    Bytes pixels(100, 1);
    const Bytes gif_bytes = MakeGif(10, 10, pixels, 2);
    for (bool by_pixel : {false, true}) {
        SCOPED_TRACE(by_pixel ? "by pixel" : "by line");
        GifFileInfo *gif = OpenAtImage(gif_bytes);
        ASSERT_NE(gif, nullptr);
        Bytes out(100);
        for (int i = 0; i < (by_pixel ? 100 : 10); ++i)
            ASSERT_EQ(by_pixel ? DGifGetPixel(gif, &out[i]) : DGifGetLine(gif, &out[i * 10], 10), 1);
        unsigned char extra[10];
        EXPECT_EQ(by_pixel ? DGifGetPixel(gif, extra) : DGifGetLine(gif, extra, 0), 0);
        EXPECT_EQ(_GifError, DEC_ERR_TOO_MANY_PIXELS);
        EXPECT_TRUE(NextIsTrailer(gif)); // nothing was read
        DGifCloseFile(gif);
    }
}

// A request for more than is left, or for a negative count, fails and
// decodes nothing; after the first, nothing is left to ask for.
TEST(LzwDecoding, OversizedAndNegativeRequests) {
    Bytes pixels(100, 2);
    GifFileInfo *gif = OpenAtImage(MakeGif(10, 10, pixels, 2));
    ASSERT_NE(gif, nullptr);
    Bytes out(200, 0xEE);
    EXPECT_EQ(DGifGetLine(gif, out.data(), -5), 0);
    EXPECT_EQ(_GifError, DEC_ERR_TOO_MANY_PIXELS);
    EXPECT_EQ(State(gif).PixelsLeft, 100u);
    ASSERT_EQ(DGifGetLine(gif, out.data(), 30), 1);
    EXPECT_EQ(DGifGetLine(gif, out.data(), 71), 0);
    EXPECT_EQ(_GifError, DEC_ERR_TOO_MANY_PIXELS);
    EXPECT_EQ(State(gif).PixelsLeft, 0u);
    EXPECT_EQ(DGifGetLine(gif, out.data(), 1), 0);
    EXPECT_EQ(_GifError, DEC_ERR_TOO_MANY_PIXELS);
    DGifCloseFile(gif);
}

// A long string split over requests: the rest waits on the pixel stack.
TEST(LzwDecoding, PixelsLeftOverAreHandedOutFirst) {
    Bytes pixels(300, 3);
    GifFileInfo *gif = OpenAtImage(MakeGif(300, 1, pixels, 2));
    ASSERT_NE(gif, nullptr);
    Bytes out(300, 0);
    std::size_t at = 0;
    bool saw_waiting_pixels = false;
    for (int length : {1, 2, 5, 11, 281}) {
        ASSERT_EQ(DGifGetLine(gif, &out[at], length), 1);
        at += static_cast<std::size_t>(length);
        State(gif).MakeStateReadable();
        saw_waiting_pixels |= State(gif).StackDepth > 0;
    }
    EXPECT_TRUE(saw_waiting_pixels);
    EXPECT_EQ(out, pixels);
    DGifCloseFile(gif);
}

// With code size 8, the 255 codes after a clear code are 9 bits wide and
// the 256th is 10 bits wide.
TEST(LzwDecoding, CodeWidthGrowsAtCodeSize8) {
    std::vector<std::pair<int, int>> codes = {{256, 9}};
    for (int value = 1; value <= 255; ++value) codes.push_back({value, 9});
    codes.push_back({600, 10}); // a value that needs 10 bits
    codes.push_back({257, 10}); // end
    const Bytes data = PackWithWidths(codes);
    GifBuilder bytes;
    bytes.Header().Screen(300, 1, 0x07).Image(0, 0, 300, 1, 0x07).Raw({8}).SubBlocks(data).Trailer();
    GifFileInfo *gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    int16_t code = 0;
    for (std::size_t i = 0; i < codes.size() - 1; ++i) {
        ASSERT_EQ(DGifGetLZCodes(gif, &code), 1);
        EXPECT_EQ(code, codes[i].first) << i;
    }
    EXPECT_EQ(State(gif).CodeWidth, 10);
    ASSERT_EQ(DGifGetLZCodes(gif, &code), 1);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);

    // The same widths through the table: 255 literals, then code 258
    // (pixels 1, 2) read with 10 bits.
    codes.resize(256);
    codes.push_back({258, 10});
    codes.push_back({257, 10});
    bytes = {};
    bytes.Header().Screen(257, 1, 0x07).Image(0, 0, 257, 1, 0x07).Raw({8}).SubBlocks(PackWithWidths(codes)).Trailer();
    gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    Bytes row(257);
    ASSERT_EQ(DGifGetLine(gif, row.data(), 0), 1);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(row[i], i + 1);
    EXPECT_EQ(row[255], 1);
    EXPECT_EQ(row[256], 2);
    DGifCloseFile(gif);
}

// Random pixels with many colours fill the table; an encoder that goes on
// at width 12 without a clear code is decoded without defining new slots.
TEST(LzwDecoding, WidthStaysAt12AfterTheTableIsFull) {
    std::mt19937 random(12);
    Bytes pixels(120 * 100);
    for (auto &p : pixels) p = static_cast<unsigned char>(random() & 0xFF);
    LzwOptions no_clear;
    no_clear.clear_when_full = false;
    const Bytes gif_bytes = MakeGif(120, 100, pixels, 8, false, no_clear);
    GifFileInfo *gif = OpenAtImage(gif_bytes);
    ASSERT_NE(gif, nullptr);
    Bytes out(pixels.size());
    ASSERT_EQ(DGifGetLine(gif, out.data(), 120 * 60), 1);
    State(gif).MakeStateReadable();
    const GifDecoderState &state = State(gif);
    EXPECT_EQ(state.CodeWidth, 12);
    EXPECT_EQ(state.WidthLimit, 4096);
    EXPECT_EQ(state.CodeCounter, pixkit::decode::kCodeCounterLimit);
    const int16_t last_prefix = state.PrefixTable[4095];
    EXPECT_NE(last_prefix, CODE_UNSET);
    ASSERT_EQ(DGifGetLine(gif, out.data() + 120 * 60, 120 * 40), 1);
    State(gif).MakeStateReadable();
    EXPECT_EQ(state.PrefixTable[4095], last_prefix);
    EXPECT_EQ(out, pixels);
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);

    // With clear codes once the table is full.
    std::vector<DecodedImage> images;
    ASSERT_EQ(DecodeBytes(MakeGif(120, 100, pixels, 8), &images), 0);
    EXPECT_EQ(images[0].pixels, pixels);
}

// Every code size from 0 to 11 decodes (pixels are the low 8 bits of the
// literal codes), whatever the sub-block sizes.
TEST(LzwDecoding, EveryCodeSizeAndSubBlockSize) {
    std::mt19937 random(5);
    for (int code_size = 0; code_size <= 11; ++code_size) {
        const int colours = std::min(1 << code_size, 256);
        Bytes pixels(97 * 13);
        int run = 0;
        unsigned char value = 0;
        for (auto &p : pixels) {
            if (run-- <= 0) run = static_cast<int>(random() % 9), value = static_cast<unsigned char>(random() % colours);
            p = value;
        }
        const Bytes data = PackCodes(EncodeLzw(pixels, code_size), code_size);
        for (std::size_t block : {1u, 2u, 3u, 7u, 8u, 9u, 100u, 255u}) {
            GifBuilder bytes;
            bytes.Header().Screen(97, 13, 0x07).Image(0, 0, 97, 13, 0x07).Raw({code_size}).SubBlocks(data, block).Trailer();
            std::vector<DecodedImage> images;
            ASSERT_EQ(DecodeBytes(bytes.bytes, &images), 0) << code_size << " " << block;
            EXPECT_EQ(images[0].pixels, pixels) << code_size << " " << block;
        }
    }
}

TEST(LzwDecoding, CodeSize12OrMoreIsDefective) {
    for (int code_size : {12, 13, 255}) {
        GifFileInfo *gif = OpenBytes(OneRowImage(3, kThreeOnes, code_size));
        ASSERT_NE(gif, nullptr);
        GifRecordKind kind;
        ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
        EXPECT_EQ(DGifGetImageDesc(gif), 0);
        EXPECT_EQ(_GifError, DEC_ERR_DEFECTIVE_IMAGE);
        unsigned char row[3];
        EXPECT_EQ(DGifGetLine(gif, row, 0), 0); // nothing of it is decoded
        int16_t code;
        EXPECT_EQ(DGifGetLZCodes(gif, &code), 0);
        DGifCloseFile(gif);
    }
}

TEST(LzwDecoding, ExtraDataAfterTheLastPixelIsSkipped) {
    // The 3 x 1 codes, then more codes in the same sub-block, then two more
    // sub-blocks of anything.
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, {4, 0x8C, 0x0B, 0xFF, 0xFF, 3, 1, 2, 3, 1, 0xFF, 0}));
    ASSERT_NE(gif, nullptr);
    unsigned char row[3];
    ASSERT_EQ(DGifGetLine(gif, row, 0), 1);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{1, 1, 1}));
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);
}

TEST(LzwDecoding, DataEndingBeforeTheImageFailsWithReadError) {
    // A 6 x 3 image whose codes stop after the first row (no end code).
    Bytes first_row = {1, 1, 1, 2, 2, 2};
    LzwOptions cut;
    cut.end_code = false;
    GifBuilder bytes;
    bytes.Header().Screen(6, 3, 0x01).Image(0, 0, 6, 3, 0x01).Raw({2});
    bytes.SubBlocks(PackCodes(EncodeLzw(first_row, 2, cut), 2)).Trailer();
    GifFileInfo *gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    unsigned char row[6];
    ASSERT_EQ(DGifGetLine(gif, row, 0), 1);
    EXPECT_EQ(Bytes(row, row + 6), first_row);
    EXPECT_EQ(DGifGetLine(gif, row, 0), 0);
    EXPECT_EQ(_GifError, DEC_ERR_READ);
    // Every later request fails the same way and reads nothing more: the
    // next record is still there.
    EXPECT_EQ(DGifGetLine(gif, row, 0), 0);
    EXPECT_EQ(_GifError, DEC_ERR_READ);
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);
}

TEST(LzwDecoding, RawSubBlocksThroughGetCode) {
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, {2, 0x8C, 0x0B, 1, 0x77, 0}));
    ASSERT_NE(gif, nullptr);
    int16_t code_size = 0;
    unsigned char *block = nullptr;
    ASSERT_EQ(DGifGetCode(gif, &code_size, &block), 1);
    EXPECT_EQ(code_size, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 3), (Bytes{2, 0x8C, 0x0B}));
    ASSERT_EQ(DGifGetCodeNext(gif, &block), 1);
    EXPECT_EQ(Bytes(block, block + 2), (Bytes{1, 0x77}));
    EXPECT_EQ(State(gif).PixelsLeft, 3u);
    ASSERT_EQ(DGifGetCodeNext(gif, &block), 1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(State(gif).PixelsLeft, 0u);
    ASSERT_EQ(DGifGetCodeNext(gif, &block), 1); // past the end: still none, nothing read
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);
}

TEST(LzwDecoding, CodesThroughGetLZCodes) {
    // clear, 1, 6, end, then a stray byte that is skipped with the rest.
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, {3, 0x8C, 0x0B, 0xAA, 0}));
    ASSERT_NE(gif, nullptr);
    int16_t code = 0;
    for (int expected : {4, 1, 6, -1}) {
        ASSERT_EQ(DGifGetLZCodes(gif, &code), 1);
        EXPECT_EQ(code, expected);
    }
    EXPECT_TRUE(NextIsTrailer(gif));
    DGifCloseFile(gif);
}

// After a clear code read through DGifGetLZCodes the width restarts.
TEST(LzwDecoding, ClearCodeThroughGetLZCodesRestartsTheWidth) {
    // clear, 1, 1, 1 at 3 bits (the counter passes 8 with the third 1), clear
    // at 4 bits, then 2 and end at 3 bits again.
    std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {4, 4}, {2, 3}, {5, 3}};
    GifBuilder bytes;
    bytes.Header().Screen(4, 1, 0x01).Image(0, 0, 4, 1, 0x01).Raw({2}).SubBlocks(PackWithWidths(codes)).Trailer();
    GifFileInfo *gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    int16_t code = 0;
    for (int expected : {4, 1, 1, 1, 4, 2, -1}) {
        ASSERT_EQ(DGifGetLZCodes(gif, &code), 1);
        EXPECT_EQ(code, expected);
    }
    DGifCloseFile(gif);
}

// Codes read one by one leave no previous code for the rows: a code that
// only names the slot being counted has no string to repeat and is
// defective, and the row keeps its bytes.
TEST(LzwDecoding, SlotCodeAfterCodesReadOneByOneIsDefective) {
    // clear and 1 through DGifGetLZCodes, then 6 (the slot the counter
    // names) as the first code of a row.
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, kThreeOnes));
    ASSERT_NE(gif, nullptr);
    int16_t code = 0;
    for (int expected : {4, 1}) {
        ASSERT_EQ(DGifGetLZCodes(gif, &code), 1);
        EXPECT_EQ(code, expected);
    }
    unsigned char row[3] = {9, 9, 9};
    EXPECT_EQ(DGifGetLine(gif, row, 1), 0);
    EXPECT_EQ(_GifError, DEC_ERR_DEFECTIVE_IMAGE);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{9, 9, 9}));
    DGifCloseFile(gif);
}

// A sub-block taken through DGifGetCode leaves a data byte where the code
// reader keeps its index; codes read after it come from the buffer's bytes
// as they stand, which start out as zeros at every open, whatever the memory
// held before (new memory is filled with a pattern here).
TEST(LzwDecoding, CodesReadAfterARawSubBlockComeFromAClearedBuffer) {
    mallopt(M_PERTURB, 0x5A);
    // One sub-block of one byte, 200: the reader takes it as the index of
    // its next byte, BlockBuffer[200], which no sub-block has written.
    GifFileInfo *gif = OpenAtImage(OneRowImage(1, {1, 200, 0}));
    mallopt(M_PERTURB, 0);
    ASSERT_NE(gif, nullptr);
    int16_t size = 0, code = -1;
    unsigned char *block = nullptr;
    ASSERT_EQ(DGifGetCode(gif, &size, &block), 1);
    ASSERT_EQ(DGifGetLZCodes(gif, &code), 1);
    EXPECT_EQ(code, 0);
    DGifCloseFile(gif);
}

// The decoder's counters after an image start and after each code.
TEST(LzwDecoding, StateAtTheImageStart) {
    GifFileInfo *gif = OpenAtImage(OneRowImage(3, kThreeOnes));
    ASSERT_NE(gif, nullptr);
    State(gif).MakeStateReadable();
    const GifDecoderState &state = State(gif);
    EXPECT_EQ(state.StateFlags, 0);
    EXPECT_EQ(state.MinCodeSize, 2);
    EXPECT_EQ(state.ClearCodeValue, 4);
    EXPECT_EQ(state.EndCodeValue, 5);
    EXPECT_EQ(state.CodeCounter, 6);
    EXPECT_EQ(state.CodeWidth, 3);
    EXPECT_EQ(state.WidthLimit, 8);
    EXPECT_EQ(state.PreviousCode, CODE_UNSET);
    EXPECT_EQ(state.StackDepth, 0);
    EXPECT_EQ(state.BitCount, 0);
    EXPECT_EQ(state.PixelsLeft, 3u);
    for (int16_t prefix : state.PrefixTable) ASSERT_EQ(prefix, CODE_UNSET);
    unsigned char pixel;
    ASSERT_EQ(DGifGetPixel(gif, &pixel), 1); // reads clear and 1: 6 bits of the first byte
    State(gif).MakeStateReadable();
    EXPECT_EQ(pixel, 1);
    EXPECT_EQ(state.CodeCounter, 7); // 6, 7 with the clear, back to 6, then 7
    EXPECT_EQ(state.BitCount, 2);
    EXPECT_EQ(state.BitBuffer, 0x8Cu >> 6);
    EXPECT_EQ(state.BlockBuffer[0], 1); // one unread byte, next at index 2
    EXPECT_EQ(state.BlockBuffer[1], 2);
    ASSERT_EQ(DGifGetPixel(gif, &pixel), 1); // code 6: two pixels, one waits
    State(gif).MakeStateReadable();
    EXPECT_EQ(state.StackDepth, 1);
    EXPECT_EQ(state.CodeCounter, 8);
    EXPECT_EQ(state.CodeWidth, 3);
    EXPECT_EQ(state.BitCount, 7);
    EXPECT_EQ(state.BitBuffer, 0x0Bu >> 1);
    EXPECT_EQ(state.BlockBuffer[0], 0);
    DGifCloseFile(gif);
}

} // namespace
