// The LZW code stream on its own, without a GIF around it: pixels in, the
// raw code stream and its sub-blocks out. Every code size and dictionary,
// pictures that fill the table several times, pixels handed over in pieces
// of any length, a plain LZW decoder reading the codes back, and a sink that
// fails.
#include "encode_support.h"

#include "lzw_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using enc_test::Bytes;
namespace lzw = pixkit::encode;

// Collects the sub-blocks the encoder writes; can be told to fail at one.
class CollectingSink final : public lzw::SubBlockSink {
public:
    bool WriteSubBlock(const unsigned char *block, std::size_t bytes) override {
        if (fail_at_ >= 0 && static_cast<long>(blocks.size()) == fail_at_) return false;
        blocks.emplace_back(block, block + bytes);
        return true;
    }
    void FailAt(long block) { fail_at_ = block; }

    std::vector<Bytes> blocks; // each with its length byte

private:
    long fail_at_ = -1;
};

std::unique_ptr<lzw::LzwEncoder> NewState() {
    auto state = std::make_unique<lzw::LzwEncoder>();
    EXPECT_TRUE(lzw::AllocateCodeTable(*state));
    return state;
}

// The raw code stream of the sub-blocks, after checking their framing:
// full blocks of 255 bytes, a last shorter one (if any), a zero-length one.
Bytes Unframe(const std::vector<Bytes> &blocks) {
    Bytes data;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Bytes &block = blocks[i];
        EXPECT_EQ(block.size(), std::size_t{block.at(0)} + 1) << "block " << i;
        const bool last = i + 1 == blocks.size();
        if (last) EXPECT_EQ(block[0], 0) << "the data end with a zero-length sub-block";
        else if (i + 2 < blocks.size()) EXPECT_EQ(block[0], 255) << "block " << i;
        else EXPECT_GT(block[0], 0) << "no empty sub-block before the last";
        data.insert(data.end(), block.begin() + 1, block.end());
    }
    return data;
}

// The encoder's raw code stream for the pixels, handed over in pieces of
// 1 to max_piece pixels (all at once for 0).
Bytes EncodeRaw(const Bytes &pixels, int code_size, std::size_t max_piece, uint32_t seed = 1) {
    auto state = NewState();
    CollectingSink sink;
    lzw::StartImage(*state, code_size);
    EXPECT_TRUE(sink.blocks.empty()) << "the first clear code waits in the block";
    std::mt19937 rng(seed);
    for (std::size_t at = 0; at < pixels.size();) {
        const std::size_t n = max_piece == 0 ? pixels.size() : std::min<std::size_t>(pixels.size() - at, 1 + rng() % max_piece);
        EXPECT_TRUE(lzw::EncodePixels(*state, pixels.data() + at, n, sink));
        at += n;
    }
    EXPECT_TRUE(lzw::FinishImage(*state, sink));
    return Unframe(sink.blocks);
}

// The pixels of a raw code stream, read back by the plain decoder of
// lzw_reference.h. Fails the test at a code that cannot be there.
Bytes DecodeRaw(const Bytes &data, int code_size) {
    const pixkit::test::PlainDecoded decoded = pixkit::test::DecodePlain(data, code_size);
    if (!decoded.fault.empty()) {
        ADD_FAILURE() << decoded.fault;
        return decoded.pixels;
    }
    EXPECT_EQ(decoded.used, data.size()) << "nothing follows the end code but the last byte's padding";
    return decoded.pixels;
}

// The plain decoder stops decoding at a code that is not in the table but
// goes on listing the codes, at the widths a decoder reads them with.
TEST(PlainDecoder, ListsTheCodesPastACodeNotInTheTable) {
    const std::vector<int> codes = {256, 511, 258, 65, 257}; // clear, then 511 of 258 slots
    const Bytes data = pixkit::test::PackCodes(codes, 8);
    const pixkit::test::PlainDecoded decoded = pixkit::test::DecodePlain(data, 8);
    EXPECT_EQ(decoded.fault, "code 511 is not in the table");
    EXPECT_EQ(decoded.pixels, Bytes{});
    ASSERT_EQ(decoded.codes.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(decoded.codes[i].value, static_cast<uint32_t>(codes[i])) << i;
        EXPECT_EQ(decoded.codes[i].width, 9) << i;
    }
    EXPECT_EQ(decoded.used, data.size());
}

// The reference coder's image data less its code-size byte and sub-block
// framing.
Bytes ReferenceRaw(const Bytes &pixels, int code_size) {
    std::size_t at = 1;
    return pixkit::test::JoinSubBlocks(enc_test::ReferenceImageData(pixels, code_size), &at);
}

// Pictures of every kind of string: one colour (strings that only go on),
// noise (strings that end at once), a dither and repeating bands between.
enum class Kind { OneColour, Noise, Dither, Bands };

Bytes Picture(Kind kind, int code_size, std::size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    const uint32_t colours = 1u << code_size;
    Bytes pixels(count);
    for (std::size_t i = 0; i < count; ++i) {
        switch (kind) {
        case Kind::OneColour: pixels[i] = static_cast<uint8_t>(colours - 1); break;
        case Kind::Noise: pixels[i] = static_cast<uint8_t>(rng() % colours); break;
        case Kind::Dither: pixels[i] = static_cast<uint8_t>(((i / 7) % colours + rng() % 2) % colours); break;
        case Kind::Bands: pixels[i] = static_cast<uint8_t>((i / 300 + (i % 300) / 40) % colours); break;
        }
    }
    return pixels;
}

TEST(LzwEncode, EveryCodeSizeAndKindGivesTheReferenceCodesAndDecodesBack) {
    const struct {
        Kind kind;
        const char *name;
        std::size_t count; // enough to fill the table several times, except where noted
    } kinds[] = {
        {Kind::OneColour, "one colour", 3'000'000},
        {Kind::Noise, "noise", 60'000},
        {Kind::Dither, "dither", 150'000},
        {Kind::Bands, "bands", 200'000},
        {Kind::Noise, "one pixel", 1},
        {Kind::Dither, "a few pixels", 9},
    };
    for (int code_size = lzw::kMinCodeSize; code_size <= lzw::kMaxCodeSize; ++code_size) {
        for (const auto &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + ", code size " + std::to_string(code_size));
            const Bytes pixels = Picture(k.kind, code_size, k.count, static_cast<uint32_t>(code_size));
            const Bytes raw = EncodeRaw(pixels, code_size, 0);
            EXPECT_EQ(raw, ReferenceRaw(pixels, code_size));
            EXPECT_EQ(DecodeRaw(raw, code_size), pixels);
        }
    }
}

// The code stream depends on the pixels alone, not on how they come.
TEST(LzwEncode, PiecesOfAnyLengthGiveTheSameCodes) {
    for (const int code_size : {2, 4, 5, 8}) {
        const Bytes pixels = Picture(Kind::Dither, code_size, 120'000, 7);
        const Bytes whole = EncodeRaw(pixels, code_size, 0);
        for (const std::size_t piece : {1u, 2u, 3u, 255u, 4096u}) {
            EXPECT_EQ(EncodeRaw(pixels, code_size, piece, static_cast<uint32_t>(piece)), whole)
                << "code size " << code_size << ", pieces up to " << piece;
        }
    }
}

TEST(LzwEncode, FixedStreams) {
    const struct {
        Bytes pixels;
        int code_size;
        Bytes raw;
    } cases[] = {
        {{0}, 2, {0x44, 0x01}},                      // clear 4, 0, end 5 at 3 bits
        {{0, 0, 0, 0}, 2, {0x84, 0x51}},             // clear, 0, 6, 0 at 3 bits; end at 4 bits
        {{}, 2, {0x2C}},                             // clear and end only
        {{255}, 8, {0x00, 0xFF, 0x05, 0x04}},        // clear 256, 255, end 257 at 9 bits
    };
    for (const auto &c : cases) {
        auto state = NewState();
        CollectingSink sink;
        lzw::StartImage(*state, c.code_size);
        if (!c.pixels.empty()) {
            ASSERT_TRUE(lzw::EncodePixels(*state, c.pixels.data(), c.pixels.size(), sink));
        }
        ASSERT_TRUE(lzw::FinishImage(*state, sink));
        EXPECT_EQ(Unframe(sink.blocks), c.raw) << c.pixels.size() << " pixels, code size " << c.code_size;
    }
}

// Stretches of long runs between stretches of noise: at code sizes above 4
// the encoder moves between its loop for long strings (with the caches of
// recent steps) and the one for short strings within a generation, and
// back; whatever it uses, the codes are the reference coder's, handed over
// whole, a pixel at a time or in rows.
TEST(LzwEncode, PicturesThatMoveBetweenLongAndShortStringsGiveTheReferenceCodes) {
    for (const int code_size : {5, 6, 8}) {
        const uint32_t colours = 1u << code_size;
        std::mt19937 rng(static_cast<uint32_t>(code_size));
        Bytes pixels(300'000);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const bool runs = (i / 25'000) % 2 == 0;
            pixels[i] = static_cast<uint8_t>(runs ? (i / 37 + i / 1000) % colours : rng() % colours);
        }
        for (const std::size_t piece : {0u, 1u, 640u}) {
            SCOPED_TRACE("code size " + std::to_string(code_size) + ", pieces up to " + std::to_string(piece));
            auto state = NewState();
            CollectingSink sink;
            lzw::StartImage(*state, code_size);
            bool long_loop = false, short_loop_after = false;
            for (std::size_t at = 0; at < pixels.size();) {
                const std::size_t n = piece == 0 ? pixels.size() : std::min(pixels.size() - at, piece);
                ASSERT_TRUE(lzw::EncodePixels(*state, pixels.data() + at, n, sink));
                long_loop = long_loop || state->LongStrings;
                short_loop_after = short_loop_after || (long_loop && !state->LongStrings);
                at += n;
            }
            ASSERT_TRUE(lzw::FinishImage(*state, sink));
            const Bytes raw = Unframe(sink.blocks);
            EXPECT_EQ(raw, ReferenceRaw(pixels, code_size));
            EXPECT_EQ(DecodeRaw(raw, code_size), pixels);
            if (piece != 0) {
                EXPECT_TRUE(long_loop) << "the runs were coded as long strings";
                EXPECT_TRUE(short_loop_after) << "the noise after them as short ones";
            }
        }
    }
}

// A failing sink fails the call that wrote to it and leaves CurrentCode as
// it was before that call.
TEST(LzwEncode, AFailingSinkFailsTheCall) {
    for (const long failing_block : {0L, 3L}) {
        auto state = NewState();
        CollectingSink sink;
        sink.FailAt(failing_block);
        lzw::StartImage(*state, 8);
        const Bytes pixels = Picture(Kind::Noise, 8, 5000, 3);
        bool failed = false;
        for (std::size_t at = 0; at < pixels.size() && !failed; at += 100) {
            const int16_t before = state->CurrentCode;
            if (!lzw::EncodePixels(*state, pixels.data() + at, 100, sink)) {
                failed = true;
                EXPECT_EQ(state->CurrentCode, before);
            }
        }
        EXPECT_TRUE(failed) << "block " << failing_block;
        EXPECT_EQ(sink.blocks.size(), static_cast<std::size_t>(failing_block));
    }
}

// One image after another on the same state: each starts afresh, whatever
// the code size and dictionary of the one before.
TEST(LzwEncode, ImagesAfterOneAnotherStartAfresh) {
    auto state = NewState();
    for (const int code_size : {8, 3, 8, 4, 6, 2, 8}) {
        const Bytes pixels = Picture(Kind::Dither, code_size, 20'000, static_cast<uint32_t>(code_size));
        CollectingSink sink;
        lzw::StartImage(*state, code_size);
        ASSERT_TRUE(lzw::EncodePixels(*state, pixels.data(), pixels.size(), sink));
        ASSERT_TRUE(lzw::FinishImage(*state, sink));
        EXPECT_EQ(Unframe(sink.blocks), ReferenceRaw(pixels, code_size)) << "code size " << code_size;
    }
}

// Large images look the strings of two pixels up in a table of their own,
// small ones in the hash table; that table holds junk as allocated and the
// child table's rows after an image of a small code size, and the entries
// of the image and generation before. Whatever came before, each image
// gives the reference codes, and only a large one of a code size above 4
// uses the direct lookups.
TEST(LzwEncode, ImagesLargeAndSmallAfterOneAnotherGiveTheReferenceCodes) {
    const struct {
        int code_size;
        Kind kind;
        std::size_t count;
        uint64_t announced; // the pixels StartImage is told of
        bool direct;        // whether the strings of two pixels are looked up directly
    } images[] = {
        {8, Kind::Noise, 40'000, 40'000, true},       // junk emptied at the start
        {8, Kind::Dither, 150'000, 150'000, true},    // the noise's strings emptied
        {8, Kind::Noise, 40'000, 1'000, false},       // told it is small: the hash table alone
        {3, Kind::Dither, 20'000, 20'000, false},     // the child table overwrites the memory
        {6, Kind::Noise, 40'000, 40'000, true},       // and is emptied again
        {8, Kind::Noise, 40'000, 40'000, true},       // entries of code size 6 are not read as 8's
        {5, Kind::Bands, 200'000, 200'000, true},
    };
    auto state = NewState();
    std::fill(std::begin(state->Children), std::end(state->Children), uint16_t{0xA5A5});
    uint32_t seed = 1;
    for (const auto &image : images) {
        SCOPED_TRACE("image " + std::to_string(seed) + ", code size " + std::to_string(image.code_size));
        const Bytes pixels = Picture(image.kind, image.code_size, image.count, seed++);
        CollectingSink sink;
        lzw::StartImage(*state, image.code_size, image.announced);
        bool direct = false;
        for (std::size_t at = 0; at < pixels.size(); at += 500) {
            const std::size_t n = std::min<std::size_t>(500, pixels.size() - at);
            ASSERT_TRUE(lzw::EncodePixels(*state, pixels.data() + at, n, sink));
            direct = direct || state->DirectRoots;
        }
        ASSERT_TRUE(lzw::FinishImage(*state, sink));
        EXPECT_EQ(Unframe(sink.blocks), ReferenceRaw(pixels, image.code_size));
        EXPECT_EQ(direct, image.direct);
    }
}

} // namespace
