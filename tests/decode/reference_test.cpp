// The decoder against independent references: GIFs written by Pillow with
// known pixels, and the public corpus with its golden indices.
#include "decode_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace decode_test;
namespace fs = std::filesystem;

// A missing corpus never fails a test by itself: each corpus test skips when this folder is
// absent. Where a test names its files, a file that is not there is passed over.
const fs::path kCorpus = fs::path(PIXKIT_CORPUS_DIR) / "wuffs";

// Asks the same interpreter that later runs the generator script. The shell's status is 0 only if
// the import succeeds, so a missing Python and a missing module both count as no Pillow.
bool HavePillow() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

// Random sizes, palettes, patterns and interlacing, written by Pillow: every
// file decodes to exactly the indices that went in.
TEST(PillowReference, GifsWrittenByPillowDecodeToTheirPixels) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    const fs::path folder = fs::path(PIXKIT_BINARY_DIR) / "tests" / "decode" / "pillow_cases";
    // Cases left by an earlier run must go first, or they could stand in for files the script did
    // not write this time. Nothing here creates the folder again, which is left to the script.
    fs::remove_all(folder);
    // The first number is the count of cases and must match the loop below, which opens case_000
    // to case_119. The single quotes keep a folder name with spaces as one shell argument.
    const std::string command = "/usr/bin/python3 " PIXKIT_SOURCE_DIR "/tests/decode/pillow_gifs.py '" +
                                folder.string() + "' 120 2024";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int checked = 0, interlaced = 0;
    for (int n = 0; n < 120; ++n) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "case_%03d", n);
        const Bytes expected = ReadBytes((folder / (std::string(stem) + ".indexes")).string());
        std::vector<DecodedImage> images;
        ASSERT_EQ(DecodeBytes(ReadBytes((folder / (std::string(stem) + ".gif")).string()), &images), 0) << stem;
        ASSERT_EQ(images.size(), 1u) << stem;
        // Both sides hold rows from top to bottom, so an interlaced file passes only if its rows
        // were put back in place.
        EXPECT_EQ(images[0].pixels, expected) << stem;
        interlaced += images[0].interlaced;
        ++checked;
    }
    EXPECT_EQ(checked, 120);
    // Guards against a run in which hardly a file is interlaced, which would leave the row
    // reordering untested.
    EXPECT_GT(interlaced, 5); // Pillow interlaces only pictures of 16 x 16 and more
}

// The corpus' golden indices: each frame's own rectangle.
TEST(CorpusReference, GoldenIndicesOfFirstAndEveryFrame) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    int compared = 0;
    for (const char *name : {"bricks-dither", "bricks-gray", "bricks-nodither"}) {
        const fs::path golden = kCorpus / (std::string(name) + ".indexes");
        // A picture without golden indices is skipped, so a partial corpus still gives a result;
        // the count at the end shows whether anything was compared.
        if (!fs::exists(golden)) continue;
        std::vector<DecodedImage> images;
        ASSERT_EQ(DecodeBytes(ReadBytes((kCorpus / (std::string(name) + ".gif")).string()), &images), 0) << name;
        ASSERT_FALSE(images.empty());
        EXPECT_EQ(images[0].pixels, ReadBytes(golden.string())) << name;
        ++compared;
    }
    std::vector<DecodedImage> frames;
    if (fs::exists(kCorpus / "muybridge.gif")) {
        ASSERT_EQ(DecodeBytes(ReadBytes((kCorpus / "muybridge.gif").string()), &frames), 0);
        for (std::size_t n = 0; n < frames.size(); ++n) {
            char file[64];
            // Frames are numbered from 0 with at least three digits, so frame 7 is compared with
            // muybridge-frame-007.indexes.
            std::snprintf(file, sizeof file, "muybridge-frame-%03zu.indexes", n);
            if (!fs::exists(kCorpus / file)) continue;
            EXPECT_EQ(frames[n].pixels, ReadBytes((kCorpus / file).string())) << file;
            ++compared;
        }
    }
    // Without this, a corpus folder holding none of the golden files would pass with no comparison
    // made.
    EXPECT_GT(compared, 0);
}

// Every file of the corpus reads to its end, or fails cleanly where it is
// broken.
TEST(CorpusReference, EveryFileReadsOrFailsCleanly) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    // Only files expected to fail are listed, by their path below the corpus folder. A file not
    // named here must decode with result 0, so a new broken file needs its own row.
    const struct {
        const char *file;
        int16_t result;
    } expected[] = {
        {"hippopotamus.interlaced.truncated.gif", DEC_ERR_READ},
        {"artificial/pixel-data-none.gif", DEC_ERR_EARLY_EOF},
        {"artificial/pixel-data-not-enough.gif", DEC_ERR_EARLY_EOF},
    };
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(kCorpus)) {
        if (entry.path().extension() != ".gif") continue;
        const std::string relative = fs::relative(entry.path(), kCorpus).string();
        int16_t want = 0;
        for (const auto &e : expected)
            if (relative == e.file) want = e.result;
        EXPECT_EQ(DecodeBytes(ReadBytes(entry.path().string())), want) << relative;
        ++files;
    }
    EXPECT_GT(files, 20);
}

// The first image of real files read in requests of 1, 13, 787 and 4096
// pixels (cycling, across rows) gives the pixels that rows give.
TEST(CorpusReference, RequestsOfAnyLengthGiveTheRowsPixels) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    for (const char *name : {"bricks-dither.gif", "harvesters.gif", "hippopotamus.interlaced.gif", "hat.gif"}) {
        if (!fs::exists(kCorpus / name)) continue;
        const Bytes bytes = ReadBytes((kCorpus / name).string());
        std::vector<DecodedImage> images;
        ASSERT_EQ(DecodeBytes(bytes, &images), 0) << name;
        const DecodedImage &image = images[0];
        Bytes stored; // the rows in the order the file holds them
        // DGifGetLine hands out pixels in stream order while image.pixels runs top to bottom, so
        // the rows are rearranged before comparing. An interlaced image 8 rows high is stored as
        // rows 0, 4, 2, 6, 1, 3, 5, 7.
        for (int y : RowOrder(image.height, image.interlaced))
            stored.insert(stored.end(), image.pixels.begin() + static_cast<long>(y) * image.width,
                          image.pixels.begin() + static_cast<long>(y + 1) * image.width);

        GifFileInfo *gif = OpenBytes(bytes);
        ASSERT_NE(gif, nullptr);
        GifRecordKind kind = RECORD_UNDEFINED;
        // Extensions may come before the first image. Each one is read until its block pointer is
        // null, which leaves the stream at the next record; the loop then stops at the first
        // record of another kind, or at a failed read.
        while (DGifGetRecordType(gif, &kind) && kind == RECORD_EXTENSION) {
            int16_t code;
            unsigned char *block;
            ASSERT_EQ(DGifGetExtension(gif, &code, &block), 1);
            while (block != nullptr) ASSERT_EQ(DGifGetExtensionNext(gif, &block), 1);
        }
        ASSERT_EQ(kind, RECORD_IMAGE_DESC);
        ASSERT_EQ(DGifGetImageDesc(gif), 1);
        Bytes chunked(stored.size());
        const int lengths[] = {1, 13, 787, 4096};
        for (std::size_t at = 0, n = 0; at < chunked.size(); ++n) {
            // The first four requests start at pixels 0, 1, 14 and 801, and the fifth at 4897 if
            // the image is that large. The last request is cut to what remains, so it neither
            // writes past the buffer nor asks for more pixels than the image has.
            const std::size_t length = std::min<std::size_t>(lengths[n % 4], chunked.size() - at);
            ASSERT_EQ(DGifGetLine(gif, &chunked[at], static_cast<int32_t>(length)), 1) << name << " at " << at;
            at += length;
        }
        EXPECT_EQ(chunked, stored) << name;
        DGifCloseFile(gif);
    }
}

} // namespace
