// The decoder against the plain decoder of literal_lzw.h, on random and
// hostile code streams of every code size from 0 to 11, read through mixed
// request lengths: after every request the same result, the same bytes in
// the caller's row (and none written beyond what it asked for), and, after
// each success, the same state, left-over pixels, table and stream position.
#include "decode_support.h"
#include "literal_lzw.h"

#include "gif_decode_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace decode_test;
using pixkit::decode::GifDecoderState;

GifDecoderState &State(GifFileInfo *gif) { return *static_cast<GifDecoderState *>(gif->Private); }

// Packs codes least significant bit first with the width the decoder
// expects at each point, and knows which codes the decoder's table holds,
// so that mostly valid streams with chosen faults can be made.
class CodeWriter {
  public:
    explicit CodeWriter(int min_code_size)
        : min_(min_code_size), clear_(1 << min_code_size), end_(clear_ + 1), lengths_(4096, 1) {
        Restart();
    }

    void Put(int code) {
        acc_ |= static_cast<uint64_t>(code) << bits_;
        for (bits_ += width_; bits_ >= 8; bits_ -= 8, acc_ >>= 8) out_.push_back(static_cast<unsigned char>(acc_));
        const int slot = counter_ - 1; // the slot this code defines
        ++counter_;
        if (counter_ > (1 << width_) && width_ < 12) ++width_;
        if (code == clear_) {
            Restart();
            return;
        }
        if (code == end_) return;
        const long length = code < clear_ ? 1 : (code == slot ? lengths_[previous_] + 1 : lengths_[code]);
        if (previous_ >= 0 && slot <= 4095) lengths_[slot] = lengths_[previous_] + 1;
        pixels_ += length;
        previous_ = code;
    }

    // A code of the table, a literal, or the code being defined, at random;
    // `recent` is the chance of the longest string (which makes long chains).
    int ValidCode(std::mt19937 &random, double recent) {
        std::uniform_real_distribution<double> chance(0, 1);
        const int slot = counter_ - 1;
        const int defined_top = std::min(slot - 1, 4095); // codes end_+1 .. defined_top are defined
        if (previous_ < 0 || chance(random) < 0.15) return static_cast<int>(random() % clear_);
        if (chance(random) < recent) return slot <= 4095 ? slot : defined_top > end_ ? defined_top : 0;
        const int table = defined_top - end_;
        if (table > 0 && chance(random) < 0.7) return end_ + 1 + static_cast<int>(random() % table);
        if (slot <= 4095 && chance(random) < 0.3) return slot;
        return static_cast<int>(random() % clear_);
    }
    // Any code the current width can carry.
    int AnyCode(std::mt19937 &random) const { return static_cast<int>(random() % (1u << width_)); }

    Bytes Finish() {
        Bytes out = out_;
        if (bits_ > 0) out.push_back(static_cast<unsigned char>(acc_));
        return out;
    }
    long Pixels() const { return pixels_; }
    int Clear() const { return clear_; }
    int End() const { return end_; }

  private:
    void Restart() {
        counter_ = end_ + 1;
        width_ = min_ + 1;
        previous_ = -1;
    }

    int min_, clear_, end_;
    int counter_ = 0, width_ = 0, previous_ = -1;
    std::vector<long> lengths_;
    long pixels_ = 0;
    uint64_t acc_ = 0;
    int bits_ = 0;
    Bytes out_;
};

// What follows each image: a comment extension, then the trailer.
const Bytes kAfterImage = {0x21, 0xFE, 3, 'E', 'N', 'D', 0, 0x3B};

// One image's data: the sub-blocks (and what follows them), its size.
struct Scenario {
    std::string name;
    int min_code_size = 2;
    Bytes data; // after the code-size byte
    int32_t width = 0, height = 0;
};

// Splits `codes` into sub-blocks of random sizes (or all of one size).
Bytes SubBlocks(const Bytes &codes, std::mt19937 &random, bool terminate) {
    const int fixed = random() % 3 == 0 ? static_cast<int>(1 + random() % 255) : 0;
    return pixkit::test::SubBlocks(
        codes,
        [&]() -> std::size_t {
            std::size_t n = fixed ? fixed : 1 + random() % 255;
            if (random() % 4 == 0) n = 255;
            return n;
        },
        terminate);
}

// The pixel count split into width x height: a divisor near a random width.
void ChooseSize(long pixels, std::mt19937 &random, Scenario &s) {
    if (pixels <= 0) {
        s.width = static_cast<int32_t>(random() % 5), s.height = 0;
        return;
    }
    long width = 1 + static_cast<long>(random() % std::min<long>(pixels, 900));
    while (pixels % width != 0) ++width;
    s.width = static_cast<int32_t>(width);
    s.height = static_cast<int32_t>(pixels / width);
}

Scenario MakeScenario(int min_code_size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    Scenario s;
    s.min_code_size = min_code_size;
    CodeWriter writer(min_code_size);
    // Kinds of streams: faults and their frequencies.
    const int kind = static_cast<int>(random() % 8);
    const double recent = kind == 1 ? 0.9 : chance(random) * 0.3;
    const double clear_rate = kind == 2 ? 0 : chance(random) * 0.004;
    const double invalid_rate = kind == 3 ? 0.004 : 0;
    const double early_end_rate = kind == 4 ? 0.003 : 0;
    const long max_pixels = 400000;
    const int codes = kind == 2 ? 2500 + static_cast<int>(random() % 6000) : 1 + static_cast<int>(random() % 3000);
    if (random() % 4 != 0) writer.Put(writer.Clear());
    for (int n = 0; n < codes && writer.Pixels() < max_pixels; ++n) {
        const double r = chance(random);
        if (r < clear_rate)
            writer.Put(writer.Clear());
        else if (r < clear_rate + invalid_rate)
            writer.Put(writer.AnyCode(random));
        else if (r < clear_rate + invalid_rate + early_end_rate)
            writer.Put(writer.End());
        else
            writer.Put(writer.ValidCode(random, recent));
    }
    long pixels = writer.Pixels();
    const bool end_code = kind != 5 || random() % 2 == 0;
    if (end_code) writer.Put(writer.End());
    // Junk codes after the end, sometimes.
    if (random() % 4 == 0)
        for (int n = 0; n < 20; ++n) writer.Put(writer.AnyCode(random));
    Bytes data = SubBlocks(writer.Finish(), random, kind != 6);
    if (random() % 3 == 0) { // more sub-blocks after the ones with the codes
        const Bytes extra = {3, 1, 2, 3, 1, 0xFF};
        data.insert(data.end() - (kind != 6 ? 1 : 0), extra.begin(), extra.end());
    }
    if (kind == 7 && !data.empty()) data.resize(random() % data.size()); // cut short
    data.insert(data.end(), kAfterImage.begin(), kAfterImage.end());
    // The image's size: the pixel count, one more (the end code stands in
    // for the last pixel), fewer (extra data), more (early end), or any.
    switch (random() % 6) {
    case 0: case 1: break;
    case 2: ++pixels; break;
    case 3: pixels -= static_cast<long>(random() % 50); break;
    case 4: pixels += 1 + static_cast<long>(random() % 50); break;
    default: pixels = static_cast<long>(random() % (pixels + 2)); break;
    }
    ChooseSize(pixels, random, s);
    s.data = std::move(data);
    s.name = "code size " + std::to_string(min_code_size) + " seed " + std::to_string(seed) + " kind " +
             std::to_string(kind);
    return s;
}

Bytes WholeStream(const Scenario &s) {
    GifBuilder gif;
    gif.Header().Screen(s.width, s.height, 0x07).Image(0, 0, s.width, s.height, 0x07).Raw({s.min_code_size});
    return gif.Append(s.data).bytes;
}

// The request lengths of one reading: single pixels, rows (length 0), and
// lengths around the 8-byte steps of the fast writer, up to `most`.
int32_t NextLength(std::mt19937 &random, uint32_t left, uint32_t most) {
    switch (random() % 20) {
    case 0: case 1: return 1;
    case 2: return 0;
    case 3: case 4: return static_cast<int32_t>(std::array<int, 9>{7, 8, 9, 15, 16, 17, 31, 32, 33}[random() % 9]);
    case 5: return static_cast<int32_t>(random() % 4 == 0 ? left : left > 1 ? left - 1 : left);
    default: return static_cast<int32_t>(std::min<uint32_t>(left, 1 + random() % most));
    }
}

// The counters, the bit input and, after a success, the sub-block buffer
// (after a failure the library drops what arrived of a cut sub-block).
void ExpectSameState(const GifDecoderState &got, const LiteralLzw &want, bool failed, const std::string &where) {
    ASSERT_EQ(got.CodeCounter, want.CodeCounter) << where;
    ASSERT_EQ(got.CodeWidth, want.CodeWidth) << where;
    ASSERT_EQ(got.WidthLimit, want.WidthLimit) << where;
    ASSERT_EQ(got.BitCount, want.BitCount) << where;
    ASSERT_EQ(got.BitBuffer, want.BitBuffer) << where;
    ASSERT_EQ(got.PixelsLeft, want.PixelsLeft) << where;
    if (failed) return;
    ASSERT_EQ(got.BlockBuffer[0], want.BlockBuffer[0]) << where;
    if (want.BlockBuffer[0] != 0) {
        ASSERT_EQ(got.BlockBuffer[1], want.BlockBuffer[1]) << where;
        for (int k = 0; k < want.BlockBuffer[0]; ++k) // the unread bytes
            ASSERT_EQ(got.BlockBuffer[want.BlockBuffer[1] + k], want.BlockBuffer[want.BlockBuffer[1] + k]) << where;
    }
}

// The previous code, the pixels waiting, the prefixes and (when asked, or
// when anything differs) the suffixes of the defined codes.
void ExpectSameTables(const GifDecoderState &got, const LiteralLzw &want, bool all_suffixes, const std::string &where) {
    ASSERT_EQ(got.PreviousCode, want.PreviousCode) << where;
    ASSERT_EQ(got.StackDepth, want.StackDepth) << where;
    if (std::memcmp(got.PixelStack, want.PixelStack, static_cast<std::size_t>(want.StackDepth)) == 0 &&
        std::memcmp(got.PrefixTable, want.PrefixTable, sizeof want.PrefixTable) == 0 && !all_suffixes)
        return;
    for (int k = 0; k < want.StackDepth; ++k) ASSERT_EQ(got.PixelStack[k], want.PixelStack[k]) << where << " stack " << k;
    for (int k = 0; k < 4096; ++k) {
        ASSERT_EQ(got.PrefixTable[k], want.PrefixTable[k]) << where << " prefix " << k;
        if (want.PrefixTable[k] != LiteralLzw::CODE_UNSET) {
            ASSERT_EQ(got.SuffixTable[k], want.SuffixTable[k]) << where << " suffix " << k;
        }
    }
}

// Reads the scenario's image with both decoders, request by request, up to
// the first failure or the end of the image; returns the requests made.
// The results, the rows and the stream position are compared after every
// request, the state after every `look_every`-th one, after a failure and
// at the image's end (in between, the decoder may decode ahead).
int ComparePixelReading(const Scenario &s, unsigned seed, int look_every = 1) {
    const Bytes stream = WholeStream(s);
    GifFileInfo *gif = OpenAtImage(stream);
    EXPECT_NE(gif, nullptr) << s.name;
    if (gif == nullptr) return 0;
    GifDecoderState &state = State(gif);
    const long start = std::ftell(state.Stream);
    LiteralLzw reference(s.data, s.min_code_size, s.width, s.height);
    std::mt19937 random(seed);
    const uint32_t most = std::array<uint32_t, 4>{8, 40, 300, 5000}[random() % 4];
    int requests = 0;
    for (bool done = false; !done && requests < 3000; ++requests) {
        const uint32_t left = reference.PixelsLeft;
        int32_t length = NextLength(random, left, most);
        if (random() % 100 == 0) length = static_cast<int32_t>(left + 1 + random() % 3); // too many
        const bool negative = random() % 50 == 0;
        if (negative) length = -static_cast<int32_t>(1 + random() % 9);
        const bool single = random() % 8 == 0;
        if (single) length = 1;
        const std::size_t asked = length == 0 ? static_cast<std::size_t>(s.width) : length < 0 ? 0 : length;
        // The caller's row with 16 guard bytes after it, the same random
        // bytes in both, so that every byte written (or not) shows.
        Bytes row(asked + 16);
        for (auto &b : row) b = static_cast<unsigned char>(random());
        Bytes want_row = row;
        const int16_t want = reference.GetLine(want_row.data(), length);
        _GifError = 0;
        const int16_t got = single ? DGifGetPixel(gif, row.data()) : DGifGetLine(gif, row.data(), length);
        const std::string where = s.name + ", request " + std::to_string(requests) + " of " +
                                  std::to_string(length) + (single ? " (pixel)" : "") + ", " +
                                  std::to_string(left) + " left";
        const bool look = requests % look_every == 0 || want != 0 || reference.PixelsLeft == 0;
        if (look) state.MakeStateReadable();
        EXPECT_EQ(got, want == 0 ? 1 : 0) << where;
        EXPECT_EQ(_GifError, want) << where;
        const auto differ = std::mismatch(row.begin(), row.end(), want_row.begin());
        EXPECT_EQ(differ.first, row.end()) << where << ": byte " << (differ.first - row.begin()) << " of "
                                           << row.size() << " is " << int(*differ.first) << ", not "
                                           << int(*differ.second);
        if (look) ExpectSameState(state, reference, want != 0, where);
        EXPECT_EQ(std::ftell(state.Stream) - start, static_cast<long>(reference.Position())) << where;
        if (testing::Test::HasFailure()) break;
        if (want != 0) {
            done = !negative; // a negative count is refused and changes nothing
        } else {
            if (look) ExpectSameTables(state, reference, requests % 16 == 0 || reference.PixelsLeft == 0, where);
            if (testing::Test::HasFailure()) break;
            done = reference.PixelsLeft == 0;
        }
    }
    if (!testing::Test::HasFailure() && reference.PixelsLeft == 0 && _GifError == 0 &&
        reference.Position() == s.data.size() - kAfterImage.size()) {
        // After the image the stream stands at the next record (when a cut
        // in the data has not made its bytes part of the image data).
        GifRecordKind kind = RECORD_UNDEFINED;
        EXPECT_EQ(DGifGetRecordType(gif, &kind), 1) << s.name;
        EXPECT_EQ(kind, RECORD_EXTENSION) << s.name;
    }
    DGifCloseFile(gif);
    return requests;
}

// The same image read code by code through DGifGetLZCodes.
void CompareCodeReading(const Scenario &s) {
    GifFileInfo *gif = OpenAtImage(WholeStream(s));
    ASSERT_NE(gif, nullptr) << s.name;
    GifDecoderState &state = State(gif);
    const long start = std::ftell(state.Stream);
    LiteralLzw reference(s.data, s.min_code_size, s.width, s.height);
    for (int n = 0;; ++n) {
        int want_code = 0;
        const int16_t want = reference.GetLZCode(&want_code);
        int16_t code = 0;
        _GifError = 0;
        const int16_t got = DGifGetLZCodes(gif, &code);
        const std::string where = s.name + ", code " + std::to_string(n);
        state.MakeStateReadable();
        ASSERT_EQ(got, want == 0 ? 1 : 0) << where;
        ASSERT_EQ(_GifError, want) << where;
        ExpectSameState(state, reference, want != 0, where);
        ASSERT_EQ(std::ftell(state.Stream) - start, static_cast<long>(reference.Position())) << where;
        if (want != 0) break;
        ASSERT_EQ(code, want_code) << where;
        if (code == -1) break;
    }
    DGifCloseFile(gif);
}

// The same image read by turns: a few row requests, then a few codes
// through DGifGetLZCodes, and so on (a clear code taken that way restarts
// the codes but keeps the table), until a failure or the image's end.
void CompareMixedReading(const Scenario &s, unsigned seed) {
    GifFileInfo *gif = OpenAtImage(WholeStream(s));
    ASSERT_NE(gif, nullptr) << s.name;
    GifDecoderState &state = State(gif);
    LiteralLzw reference(s.data, s.min_code_size, s.width, s.height);
    std::mt19937 random(seed);
    for (int turn = 0; turn < 400 && reference.PixelsLeft > 0; ++turn) {
        const bool codes = turn % 2 == 1;
        const int steps = 1 + static_cast<int>(random() % (codes ? 6 : 40));
        for (int step = 0; step < steps; ++step) {
            const std::string where = s.name + ", turn " + std::to_string(turn) + ", step " + std::to_string(step);
            int16_t want = 0, got = 0;
            _GifError = 0;
            if (codes) {
                int want_code = 0;
                int16_t code = 0;
                want = reference.GetLZCode(&want_code);
                got = DGifGetLZCodes(gif, &code);
                if (want == 0) {
                    ASSERT_EQ(code, want_code) << where;
                }
            } else {
                if (reference.PixelsLeft == 0) break;
                const int32_t length = NextLength(random, reference.PixelsLeft, 5000);
                const std::size_t asked = length == 0 ? static_cast<std::size_t>(s.width) : length;
                Bytes row(asked + 16, 0xA5), want_row = row;
                want = reference.GetLine(want_row.data(), length);
                got = DGifGetLine(gif, row.data(), length);
                ASSERT_EQ(row, want_row) << where;
            }
            state.MakeStateReadable();
            ASSERT_EQ(got, want == 0 ? 1 : 0) << where;
            ASSERT_EQ(_GifError, want) << where;
            ExpectSameState(state, reference, want != 0, where);
            if (want != 0 || (codes && state.DataEnded)) {
                DGifCloseFile(gif);
                return;
            }
        }
    }
    DGifCloseFile(gif);
}

TEST(LiteralDecoderComparison, MixedPixelAndCodeReadingOfEveryCodeSize) {
    for (int code_size = 0; code_size <= 11; ++code_size) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            CompareMixedReading(MakeScenario(code_size, seed * 15485863u + static_cast<unsigned>(code_size)), seed);
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(LiteralDecoderComparison, RandomAndHostileCodeStreamsOfEveryCodeSize) {
    int requests = 0;
    for (int code_size = 0; code_size <= 11; ++code_size) {
        for (unsigned seed = 1; seed <= 80; ++seed) {
            const Scenario s = MakeScenario(code_size, seed * 7919 + static_cast<unsigned>(code_size));
            requests += ComparePixelReading(s, seed);
            if (testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(requests, 10000);
}

// Requests between two looks at the state may take pixels decoded ahead of
// them; the state then shown is where the requests have come to, the
// stream never read ahead.
TEST(LiteralDecoderComparison, StateLookedAtNowAndThen) {
    for (int code_size = 0; code_size <= 11; ++code_size) {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            const Scenario s = MakeScenario(code_size, seed * 31337 + static_cast<unsigned>(code_size));
            ComparePixelReading(s, seed, 2 + static_cast<int>(seed % 6));
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(LiteralDecoderComparison, CodeByCodeReadingOfEveryCodeSize) {
    for (int code_size = 0; code_size <= 11; ++code_size) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            CompareCodeReading(MakeScenario(code_size, seed * 104729 + static_cast<unsigned>(code_size)));
            if (testing::Test::HasFailure()) return;
        }
    }
}

} // namespace
