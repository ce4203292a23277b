// Broken streams: each fails cleanly, with its code, at the request that
// meets the fault.
#include "decode_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using namespace decode_test;

// Header, 4 x 1 screen without a global map, then `rest`.
Bytes Stream(std::initializer_list<int> rest) {
    // No trailer is added: `rest` must bring its own 0x3B if the case needs one. Stream({})
    // therefore stops right after the screen descriptor.
    GifBuilder gif;
    gif.Header().Screen(4, 1, 0x01).Raw(rest);
    return gif.bytes;
}

// DEC_ERR_READ covers more than bytes running out: it is also expected when the zero sub-block
// ends the data before an end code, even with a trailer behind it. An end code that comes before
// all pixels are there gives DEC_ERR_EARLY_EOF, and an impossible code or code size gives
// DEC_ERR_DEFECTIVE_IMAGE.
TEST(MalformedStreams, EachFailsWithItsCode) {
    // Most image rows share 0x2C, position 0,0, size 4 x 1 and a packed byte of 0, then code size
    // 2. Clear is then 4, end is 5, the first free code is 6, and codes start at 3 bits, lowest
    // bits first. So 0x4C 0x01 reads as 4, 1, 5: one pixel, then the end. 0xCC 0x01 reads as 4, 1,
    // 7, where 6 is the highest code allowed after the 1.
    const struct Case {
        const char *name;
        Bytes bytes;
        int16_t error;
    } cases[] = {
        {"no trailer", Stream({}), DEC_ERR_READ},
        {"unknown introducer", Stream({0x00}), DEC_ERR_BAD_RECORD},
        {"introducer 0x2D", Stream({0x2D}), DEC_ERR_BAD_RECORD},
        {"image descriptor cut", Stream({0x2C, 0, 0, 0, 0, 4, 0}), DEC_ERR_READ},
        {"image packed byte missing", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0}), DEC_ERR_READ},
        {"local map cut", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x81, 1, 2, 3}), DEC_ERR_READ},
        {"no code-size byte", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00}), DEC_ERR_READ},
        {"code size 12", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 12, 1, 0, 0, 0x3B}), DEC_ERR_DEFECTIVE_IMAGE},
        {"no data sub-block", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2}), DEC_ERR_READ},
        {"data end at once", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 0, 0x3B}), DEC_ERR_READ},
        {"sub-block shorter than its length", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 5, 0x8C}), DEC_ERR_READ},
        {"code 6 right after clear", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 1, 0x34, 0, 0x3B}),
         DEC_ERR_DEFECTIVE_IMAGE},
        {"code 7 while 6 is defined", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 2, 0xCC, 0x01, 0, 0x3B}),
         DEC_ERR_DEFECTIVE_IMAGE},
        {"end code after one pixel of four", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 2, 0x4C, 0x01, 0, 0x3B}),
         DEC_ERR_EARLY_EOF},
        {"end code at once", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 1, 0x2C, 0, 0x3B}), DEC_ERR_EARLY_EOF},
        {"data stop without end code", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 1, 0x0C, 0, 0x3B}),
         DEC_ERR_READ},
        {"image data not ended", Stream({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x00, 2, 2, 0x8C, 0x0B}), DEC_ERR_READ},
        {"extension code missing", Stream({0x21}), DEC_ERR_READ},
        {"extension sub-blocks not ended", Stream({0x21, 0xFE, 2, 'h', 'i'}), DEC_ERR_READ},
        {"extension sub-block cut", Stream({0x21, 0xFE, 5, 'h', 'i'}), DEC_ERR_READ},
        {"garbage after extension", Stream({0x21, 0xFE, 0, 0x99}), DEC_ERR_BAD_RECORD},
    };
    for (const Case &c : cases) EXPECT_EQ(DecodeBytes(c.bytes), c.error) << c.name;
}

// Valid streams of several kinds: a tiny one, one with extensions, local
// maps and two images, an interlaced 256-colour one, a public file.
std::vector<std::pair<std::string, Bytes>> ValidStreams() {
    std::vector<std::pair<std::string, Bytes>> streams;
    GifBuilder two;
    two.Header().Screen(4, 1, 0x80).ColorTable(2);
    two.Raw({0x21, 0xFE, 3, 'a', 'b', 'c', 0});
    // The codes are clear 4, 1, 6, end 5. Code 6 is used while it is being defined and stands for
    // 1, 1, so the row gets exactly its three pixels.
    two.Image(0, 0, 3, 1, 0x80).ColorTable(2).Raw({2, 2, 0x8C, 0x0B, 0});
    two.Raw({0x21, 0xF9, 4, 0, 0, 0, 0, 0});
    two.Image(1, 0, 3, 1, 0x00).Raw({2, 2, 0x8C, 0x0B, 0}).Trailer();
    streams.push_back({"two images", two.bytes});
    std::mt19937 random(9);
    // Neither side is a multiple of 8, so the interlace passes end unevenly.
    Bytes pixels(33 * 29);
    for (auto &p : pixels) p = static_cast<unsigned char>(random() % 256);
    streams.push_back({"interlaced 33 x 29", MakeGif(33, 29, pixels, 8, true)});
    const std::filesystem::path corpus_file = std::filesystem::path(PIXKIT_CORPUS_DIR) / "wuffs" / "hippopotamus.regular.gif";
    if (std::filesystem::exists(corpus_file)) streams.push_back({"hippopotamus", ReadBytes(corpus_file.string())});
    return streams;
}

TEST(TruncatedStreams, EveryPrefixFailsCleanly) {
    for (const auto &[name, bytes] : ValidStreams()) {
        // The whole stream must decode first, or the failures of its prefixes would prove nothing.
        ASSERT_EQ(DecodeBytes(bytes), 0) << name;
        // Runs from the empty stream to the one lacking only its last byte. A stream added to
        // ValidStreams should end at its trailer, since bytes after it might be cut without an
        // error. Each prefix is decoded from the start, so the work grows with the square of the
        // size.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const int16_t result = DecodeBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
            EXPECT_NE(result, 0) << name << " cut at " << length;
        }
    }
}

// Random damage to valid streams: every result is success or a stored
// decoder code, and nothing crashes (the sanitizer build watches memory).
TEST(DamagedStreams, RandomByteChangesFailCleanly) {
    // The fixed seed repeats the same damage on each run. All streams draw from this one
    // generator, so adding one before others changes their damage too.
    std::mt19937 random(77);
    for (const auto &[name, bytes] : ValidStreams()) {
        for (int round = 0; round < 300; ++round) {
            // A fresh copy each round keeps the damage to three bytes at most.
            Bytes damaged = bytes;
            for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
            const int16_t result = DecodeBytes(damaged);
            // Success is allowed because a change may hit only colours or pixel values, or write
            // the value already there. The range test relies on these two codes bounding the
            // decoder's error codes.
            EXPECT_TRUE(result == 0 || (result >= DEC_ERR_OPEN && result <= DEC_ERR_EARLY_EOF)) << name << " " << result;
        }
    }
}

} // namespace
