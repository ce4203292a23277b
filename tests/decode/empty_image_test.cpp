// Images without pixels (0 x 0, 0 x N, N x 0) between normal ones: their
// data, which no row request reads, are skipped by the next record request,
// so that a caller walking the records the plain way (ReadAll) reads past
// them.
#include "decode_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace decode_test;
namespace fs = std::filesystem;

// The data of an image without pixels: code size 2, clear and end codes
// (and some more bytes in a second sub-block).
Bytes EmptyImageData() {
    GifBuilder data;
    data.Raw({2}).SubBlocks(PackCodes({4, 5}, 2)).bytes.pop_back();
    return data.Raw({3, 1, 2, 3, 0}).bytes;
}

// A 4 x 2 image of pixels 0, 1, 2, 3, ..., an empty image of the given
// size, a 3 x 1 image of pixels 3, 2, 1, the trailer.
Bytes WithEmptyBetween(int width, int height) {
    const Bytes first = {0, 1, 2, 3, 3, 2, 1, 0}, last = {3, 2, 1};
    GifBuilder gif;
    gif.Header().Screen(8, 8, 0x81).ColorTable(4);
    gif.Image(0, 0, 4, 2, 0).Raw({2}).SubBlocks(PackCodes(EncodeLzw(first, 2), 2));
    gif.Image(1, 1, width, height, 0).Append(EmptyImageData());
    gif.Image(0, 0, 3, 1, 0).Raw({2}).SubBlocks(PackCodes(EncodeLzw(last, 2), 2));
    return gif.Trailer().bytes;
}

// Opens `bytes`, reads the first image and the descriptor of the second.
GifFileInfo *OpenAtSecondImage(const Bytes &bytes) {
    GifFileInfo *gif = OpenAtImage(bytes);
    if (gif == nullptr) return nullptr;
    Bytes row(static_cast<std::size_t>(gif->ImageWidth) * gif->ImageHeight);
    GifRecordKind kind = RECORD_UNDEFINED;
    if (!DGifGetLine(gif, row.data(), static_cast<int32_t>(row.size())) || !DGifGetRecordType(gif, &kind) ||
        kind != RECORD_IMAGE_DESC || !DGifGetImageDesc(gif)) {
        DGifCloseFile(gif);
        return nullptr;
    }
    return gif;
}

TEST(EmptyImages, AreReadPastByThePlainWalk) {
    const struct {
        int width, height;
    } sizes[] = {{0, 0}, {0, 1}, {0, 7}, {1, 0}, {6, 0}, {65535, 0}, {0, 65535}};
    for (const auto &size : sizes) {
        const std::string name = std::to_string(size.width) + " x " + std::to_string(size.height);
        GifFileInfo *gif = OpenBytes(WithEmptyBetween(size.width, size.height));
        ASSERT_NE(gif, nullptr) << name;
        std::vector<DecodedImage> images;
        EXPECT_EQ(ReadAll(gif, &images), 0) << name;
        ASSERT_EQ(images.size(), 3u) << name;
        EXPECT_EQ(images[0].pixels, (Bytes{0, 1, 2, 3, 3, 2, 1, 0})) << name;
        EXPECT_TRUE(images[1].pixels.empty()) << name;
        EXPECT_EQ(images[2].pixels, (Bytes{3, 2, 1})) << name;
        DGifCloseFile(gif);
    }
}

TEST(EmptyImages, CutShortInTheirDataFailTheNextRecordRequest) {
    const Bytes whole = WithEmptyBetween(0, 0);
    const Bytes descriptor = {0x2C, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    const std::size_t data_at =
        static_cast<std::size_t>(std::search(whole.begin(), whole.end(), descriptor.begin(), descriptor.end()) -
                                 whole.begin()) + descriptor.size();
    ASSERT_LT(data_at, whole.size());
    // Cut after the code size byte, after a length byte, after the first
    // sub-block, within the second and just before the zero-length one.
    for (std::size_t keep : {data_at + 1, data_at + 2, data_at + 3, data_at + 5, data_at + 7}) {
        GifFileInfo *gif = OpenAtSecondImage(Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)));
        ASSERT_NE(gif, nullptr) << keep;
        GifRecordKind kind = RECORD_UNDEFINED;
        _GifError = 0;
        EXPECT_EQ(DGifGetRecordType(gif, &kind), 0) << keep;
        EXPECT_EQ(_GifError, DEC_ERR_READ) << keep;
        DGifCloseFile(gif);
    }
}

TEST(EmptyImages, TheirDataMayStillBeReadAsSubBlocks) {
    GifFileInfo *gif = OpenAtSecondImage(WithEmptyBetween(3, 0));
    ASSERT_NE(gif, nullptr);
    GifRecordKind kind = RECORD_UNDEFINED;
    int16_t code_size = 0;
    unsigned char *block = nullptr;
    ASSERT_EQ(DGifGetCode(gif, &code_size, &block), 1);
    EXPECT_EQ(code_size, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 1 + block[0]), (Bytes{1, 0x2C}));
    ASSERT_EQ(DGifGetCodeNext(gif, &block), 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 4), (Bytes{3, 1, 2, 3}));
    ASSERT_EQ(DGifGetCodeNext(gif, &block), 1);
    EXPECT_EQ(block, nullptr);
    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    EXPECT_EQ(kind, RECORD_IMAGE_DESC);
    DGifCloseFile(gif);
}

// The corpus' 0 x 0 frame, between its screen and the trailer.
TEST(EmptyImages, TheCorpusZeroSizedFrameIsReadPast) {
    const fs::path file = fs::path(PIXKIT_CORPUS_DIR) / "wuffs" / "artificial" / "zero-width-frame.gif";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
    GifFileInfo *gif = OpenBytes(ReadBytes(file.string()));
    ASSERT_NE(gif, nullptr);
    std::vector<DecodedImage> images;
    EXPECT_EQ(ReadAll(gif, &images), 0);
    EXPECT_EQ(images.size(), 1u);
    DGifCloseFile(gif);
}

} // namespace
