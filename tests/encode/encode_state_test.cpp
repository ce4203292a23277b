// The encoder's checks and state: call orders, refused arguments, a full
// device, failed allocations, and what each failure leaves behind.
#include "encode_support.h"

#include "alloc.h"
#include "gif_encode_state.h"

#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace {

using enc_test::Bytes;
using enc_test::ScratchFile;

// Four entries fit 2 bits per pixel and take 12 bytes in the file, the 12 in the size sums below.
// Where it is passed with 1 bit per pixel, the map has only two entries.
const GifColorEntry kFourColors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// The cast is unchecked, so use it only on records that the encoder opened; a reader's record
// keeps another kind of state behind Private.
pixkit::encode::GifEncoderState &StateOf(GifFileInfo *gif) { return *static_cast<pixkit::encode::GifEncoderState *>(gif->Private); }

// A stream on `file` with a 4-colour global map on a 4 x 2 screen.
GifFileInfo *OpenWithScreen(const ScratchFile &file) {
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    // EXPECT, because gtest's ASSERT macros need a function returning void. A failed open is
    // reported here, but the helper still goes on to the next call.
    EXPECT_NE(gif, nullptr);
    // After this the stream holds 6 + 7 + 12 = 25 bytes: signature, screen descriptor and global
    // map.
    EXPECT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, 2, kFourColors), 1);
    return gif;
}

// Linux only. The iterator's own descriptor is counted too, so the number is meaningful only when
// compared with another result of this function.
std::size_t OpenHandles() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(EncodeOpen, ExistenceTestLeavesAnExistingFileAlone) {
    ScratchFile file;
    pixkit::test::WriteBytes(file.path(), "precious");
    // Cleared first, so that the code checked below can only come from this call.
    _GifError = 0;
    // A second argument of 1 refuses a file that already exists; 0 takes it over and empties it.
    EXPECT_EQ(EGifOpenFileName(file.c_str(), 1), nullptr);
    EXPECT_EQ(_GifError, ENC_ERR_OPEN);
    EXPECT_EQ(file.Read(), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));

    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0); // truncates
    ASSERT_NE(gif, nullptr);
    // The refused open left ENC_ERR_OPEN in the store, so this also shows that a successful open
    // clears it.
    EXPECT_EQ(_GifError, 0);
    EXPECT_EQ(StateOf(gif).StateFlags, pixkit::kOpenedForWrite);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    // Six signature bytes and the trailer 0x3B: a stream with no screen descriptor still closes
    // successfully.
    EXPECT_EQ(file.Read(), (Bytes{'G', 'I', 'F', '8', '7', 'a', 0x3B}));

    EXPECT_EQ(EGifOpenFileName("/nonexistent-dir/x.gif", 0), nullptr);
    EXPECT_EQ(_GifError, ENC_ERR_OPEN);
}

TEST(EncodeOpen, OnAHandle) {
    ScratchFile file;
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    // From here the stream owns the descriptor; the test must not close it itself.
    GifFileInfo *gif = EGifOpenFileHandle(static_cast<int16_t>(fd));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(StateOf(gif).Handle, fd);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    // F_GETFD fails on a closed descriptor. Nothing may be opened between the close and this
    // check, since a new file could receive the same number.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "closing the stream closes the handle";
    EXPECT_EQ(file.Read().size(), 7u);

    _GifError = 0;
    EXPECT_EQ(EGifOpenFileHandle(-1), nullptr);
    EXPECT_EQ(_GifError, ENC_ERR_OPEN);
}

TEST(EncodeOpen, VersionIsProcessWideAndTakesEffectAtTheNextOpen) {
    ScratchFile first, second, shortened;
    EGifSetGifVersion("89a");
    GifFileInfo *a = EGifOpenFileName(first.c_str(), 0);
    EGifSetGifVersion("87a"); // too late for a
    GifFileInfo *b = EGifOpenFileName(second.c_str(), 0);
    EGifSetGifVersion("9"); // a bounded copy: the signature ends after "GIF9"
    GifFileInfo *c = EGifOpenFileName(shortened.c_str(), 0);
    // Put back before the first ASSERT can leave the test, because other tests in this process
    // expect files that start with GIF87a.
    EGifSetGifVersion("87a");
    ASSERT_TRUE(a && b && c);
    // The version is 87a again by now, yet each file keeps the signature that was in force at its
    // own open.
    for (GifFileInfo *gif : {a, b, c}) EXPECT_EQ(EGifCloseFile(gif), 1);
    EXPECT_EQ(first.Read(), (Bytes{'G', 'I', 'F', '8', '9', 'a', 0x3B}));
    EXPECT_EQ(second.Read(), (Bytes{'G', 'I', 'F', '8', '7', 'a', 0x3B}));
    EXPECT_EQ(shortened.Read(), (Bytes{'G', 'I', 'F', '9', 0x3B}));
}

// Every allocation of the open, and each colour map copy, fails cleanly:
// nothing is left allocated (the sanitizer build checks) or open.
TEST(EncodeOpen, FailedAllocations) {
    // The baseline is taken before any stream exists. ScratchFile closes its descriptor in the
    // constructor, so the scratch files do not disturb the count.
    const std::size_t handles = OpenHandles();
    // The number is how many allocations succeed before one fails: 0 fails the record, 1 the
    // state, 2 the code table. An additional allocation in the open needs a higher bound here.
    for (long allowed = 0; allowed < 3; ++allowed) { // record, state, code table
        ScratchFile file;
        pixkit::testing::FailAllocationAfter(allowed);
        EXPECT_EQ(EGifOpenFileName(file.c_str(), 0), nullptr);
        // -1 switches the failures off again; without it the later opens would fail as well.
        pixkit::testing::FailAllocationAfter(-1);
        EXPECT_EQ(_GifError, ENC_ERR_NO_MEMORY) << allowed;
        EXPECT_EQ(OpenHandles(), handles) << allowed;
    }

    ScratchFile file;
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    ASSERT_NE(gif, nullptr);
    // With 0 the very next allocation fails, which in this call is the copy of the colour map.
    pixkit::testing::FailAllocationAfter(0);
    EXPECT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, 2, kFourColors), 0);
    EXPECT_EQ(_GifError, ENC_ERR_NO_MEMORY);
    EXPECT_EQ(gif->ScreenColorMap, nullptr);
    // The screen flag must stay clear, or the repeated call below would be refused as a second
    // screen descriptor.
    EXPECT_EQ(StateOf(gif).StateFlags, pixkit::kOpenedForWrite);
    pixkit::testing::FailAllocationAfter(-1);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, 2, kFourColors), 1) << "the stream goes on";

    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, kFourColors), 1);
    // Completes the 1 x 1 image, so the refusal that follows is due to memory alone.
    ASSERT_EQ(EGifPutPixel(gif, 1), 1);
    const GifColorEntry *first_local = gif->ImageColorMap;
    pixkit::testing::FailAllocationAfter(0);
    // Asks for 1 bit per pixel where the first image had 2, so a record changed too early would
    // show in ImageBitsPerPixel.
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 1, kFourColors), 0);
    pixkit::testing::FailAllocationAfter(-1);
    EXPECT_EQ(_GifError, ENC_ERR_NO_MEMORY);
    EXPECT_EQ(gif->ImageColorMap, first_local) << "the earlier copy stays";
    EXPECT_EQ(gif->ImageBitsPerPixel, 2);
    // The sum below is signature 6, screen 7, global map 12, image descriptor 10, local map 12,
    // image data 5 and trailer 1, together 53 bytes.
    ASSERT_EQ(EGifCloseFile(gif), 1);
    // Neither refused call wrote anything: one screen descriptor, one image.
    EXPECT_EQ(file.Read().size(), 6 + 7 + 12 + 10 + 12 + 5 + 1);
    EXPECT_EQ(OpenHandles(), handles);
}

TEST(EncodeOrder, FlagsFollowTheCallingOrder) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    EXPECT_EQ(StateOf(gif).StateFlags, pixkit::kOpenedForWrite | pixkit::encode::kScreenWritten);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, 0, 2, nullptr), 1);
    EXPECT_EQ(StateOf(gif).StateFlags, pixkit::kOpenedForWrite | pixkit::encode::kScreenWritten | pixkit::encode::kImageWritten);
    // 4 x 2 pixels are still owed. The close below succeeds all the same: an incomplete image is
    // no error there.
    EXPECT_EQ(StateOf(gif).PixelsLeft, 8);
    EXPECT_EQ(EGifCloseFile(gif), 1);
}

TEST(EncodeOrder, SecondScreenDescriptorIsRefused) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    // The values differ from the first call, so a field overwritten before the refusal would show.
    EXPECT_EQ(EGifPutScreenDesc(gif, 9, 9, 8, 1, 8, nullptr), 0);
    EXPECT_EQ(_GifError, ENC_ERR_SCREEN_SET);
    EXPECT_EQ(gif->ScreenWidth, 4);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    EXPECT_EQ(file.Read().size(), 6 + 7 + 12 + 1u);
}

TEST(EncodeOrder, RecordOpenedForReadingIsRefused) {
    // A reading record: its state's flags word is 0.
    struct ReaderState {
        // The encoder reaches this word through the untyped Private pointer, so it has to come
        // first. Only two fields exist here, so each call must refuse on the flags before it looks
        // further into the state.
        uint16_t StateFlags = 0;
        int16_t Handle = 3;
    } reader;
    GifFileInfo gif{};
    gif.Private = &reader;
    unsigned char row[4] = {};
    const unsigned char block[2] = {1, 0};
    const GifColorEntry map[2] = {};
    // The name travels with the call so that a failure in the loop says which function it was.
    const std::pair<const char *, std::function<int16_t()>> calls[] = {
        {"EGifPutScreenDesc", [&] { return EGifPutScreenDesc(&gif, 1, 1, 1, 0, 1, map); }},
        {"EGifPutImageDesc", [&] { return EGifPutImageDesc(&gif, 0, 0, 1, 1, 0, 1, map); }},
        {"EGifPutLine", [&] { return EGifPutLine(&gif, row, 4); }},
        {"EGifPutPixel", [&] { return EGifPutPixel(&gif, 0); }},
        {"EGifPutComment", [&] { return EGifPutComment(&gif, "x"); }},
        {"EGifPutExtension", [&] { return EGifPutExtension(&gif, 1, 1, "x"); }},
        {"EGifPutCode", [&] { return EGifPutCode(&gif, 2, block); }},
        {"EGifPutCodeNext", [&] { return EGifPutCodeNext(&gif, nullptr); }},
        {"EGifCloseFile", [&] { return EGifCloseFile(&gif); }},
    };
    for (const auto &[name, call] : calls) {
        // Cleared on each pass; otherwise the code left by one function would satisfy the check
        // for the next.
        _GifError = 0;
        EXPECT_EQ(call(), 0) << name;
        EXPECT_EQ(_GifError, ENC_ERR_NOT_FOR_WRITE) << name;
    }
    EXPECT_EQ(reader.Handle, 3) << "nothing of the reader's state is touched";

    // And a record the decoder really opened.
    ScratchFile file;
    // The decoder needs a well-formed file to open, so one is written first.
    GifFileInfo *written = OpenWithScreen(file);
    ASSERT_EQ(EGifCloseFile(written), 1);
    GifFileInfo *read = DGifOpenFileName(file.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(EGifPutImageDesc(read, 0, 0, 1, 1, 0, 2, nullptr), 0);
    EXPECT_EQ(_GifError, ENC_ERR_NOT_FOR_WRITE);
    EXPECT_EQ(EGifPutScreenDesc(read, 1, 1, 1, 0, 1, nullptr), 0);
    EXPECT_EQ(_GifError, ENC_ERR_NOT_FOR_WRITE);
    // A refused close must not free the record: DGifCloseFile below still has to release it.
    EXPECT_EQ(EGifCloseFile(read), 0);
    EXPECT_EQ(_GifError, ENC_ERR_NOT_FOR_WRITE);
    EXPECT_EQ(DGifCloseFile(read), 1) << "the reader's record is still whole";

    // A marker that no call here sets, to tell an untouched store from one that was cleared.
    _GifError = 77;
    EXPECT_EQ(EGifCloseFile(nullptr), 0);
    EXPECT_EQ(_GifError, 77) << "closing nothing leaves the store";
    // Keeps the marker from reaching later tests.
    _GifError = 0;
}

TEST(EncodeOrder, NoColorMapAnywhere) {
    ScratchFile file;
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    // A missing global map is accepted here; the lack of a map is only reported when an image has
    // none either.
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, 2, nullptr), 1);
    EXPECT_EQ(EGifPutImageDesc(gif, 1, 0, 3, 2, 0, 2, nullptr), 0);
    EXPECT_EQ(_GifError, ENC_ERR_NO_COLORMAP);
    // The descriptor bytes are already written when the call fails, but the flag stays clear and
    // no pixels are expected.
    EXPECT_EQ(StateOf(gif).StateFlags & pixkit::encode::kImageWritten, 0);
    EXPECT_EQ(EGifPutPixel(gif, 0), 0) << "no image to take pixels";
    EXPECT_EQ(_GifError, ENC_ERR_TOO_MANY_PIXELS);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    // The first 13 bytes are skipped, signature and screen descriptor, as there is no global map.
    // The last descriptor byte is 0x01 because 2 bits per pixel are stored less one.
    const Bytes all = file.Read();
    // the ten descriptor bytes are in the file, then the trailer
    EXPECT_EQ(Bytes(all.begin() + 13, all.end()),
              (Bytes{0x2C, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01, 0x3B}));
}

TEST(EncodeOrder, PixelsBeforeAnyImageAreRefusedWithoutHarm) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    // 7 does not fit in 2 bits, so masking would turn it into 3 and be noticed.
    unsigned char row[4] = {7, 7, 7, 7};
    EXPECT_EQ(EGifPutLine(gif, row, 4), 0);
    EXPECT_EQ(_GifError, ENC_ERR_TOO_MANY_PIXELS);
    EXPECT_EQ(row[0], 7) << "nothing masked";
    EXPECT_EQ(EGifPutPixel(gif, 1), 0);
    // Contrast with TooManyPixels, where the same error inside an image does block the next
    // descriptor.
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 1) << "the next image is not blocked";
    EXPECT_EQ(EGifPutPixel(gif, 0), 1);
    EXPECT_EQ(EGifCloseFile(gif), 1);
}

TEST(EncodeOrder, ArgumentsTheFieldsCannotCarryAreRefused) {
    ScratchFile file;
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    // One bad value per row: resolution and bits are each tried at 0 and 9, just outside 1 to 8;
    // then a negative width, and a height of 65536, one more than 16 bits hold.
    const struct {
        int32_t width, height;
        int16_t resolution, bits;
    } screens[] = {{4, 2, 0, 2}, {4, 2, 9, 2}, {4, 2, 2, 0}, {4, 2, 2, 9}, {-1, 2, 2, 2}, {4, 65536, 2, 2}};
    for (const auto &s : screens) {
        _GifError = 0;
        EXPECT_EQ(EGifPutScreenDesc(gif, s.width, s.height, s.resolution, 0, s.bits, nullptr), 0);
        EXPECT_EQ(_GifError, ENC_ERR_WRITE);
    }
    EXPECT_EQ(StateOf(gif).StateFlags, pixkit::kOpenedForWrite);
    // The upper limits themselves, 65535 and 8, are accepted, and none of the refusals above
    // spoiled the stream.
    ASSERT_EQ(EGifPutScreenDesc(gif, 65535, 65535, 8, 0, 2, kFourColors), 1);
    const struct {
        int32_t left, top, width, height;
        int16_t bits;
    } images[] = {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 9}, {-5, 0, 1, 1, 2}, {0, 0, 70000, 1, 2}};
    for (const auto &i : images) {
        _GifError = 0;
        EXPECT_EQ(EGifPutImageDesc(gif, i.left, i.top, i.width, i.height, 0, i.bits, nullptr), 0);
        EXPECT_EQ(_GifError, ENC_ERR_WRITE);
    }
    // A negative length, and a null pointer with a length above zero, are refused before the
    // extension's first byte is written.
    EXPECT_EQ(EGifPutExtension(gif, 1, -1, "x"), 0);
    EXPECT_EQ(EGifPutExtension(gif, 1, 3, nullptr), 0);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    EXPECT_EQ(file.Read().size(), 6 + 7 + 12 + 1u) << "nothing of the refused calls was written";
}

// The largest image: its pixel count, 65535 * 65535, is held whole.
TEST(EncodeOrder, PixelCountOfTheLargestImage) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 65535, 65535, 0, 2, nullptr), 1);
    // The product is 4294836225, beyond a signed 32-bit integer. The braces widen the first factor
    // so that the test's own multiplication does not overflow.
    EXPECT_EQ(StateOf(gif).PixelsLeft, int64_t{65535} * 65535);
    std::vector<unsigned char> row(65535, 1);
    // Length 0 stands for one full row of the image's width, here 65535 pixels.
    ASSERT_EQ(EGifPutLine(gif, row.data(), 0), 1);
    EXPECT_EQ(StateOf(gif).PixelsLeft, int64_t{65535} * 65534);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 1) << "that image still lacks pixels";
    EXPECT_EQ(EGifCloseFile(gif), 1);
}

TEST(EncodeOrder, TooManyPixels) {
    // The reference: a complete 4 x 2 image.
    ScratchFile reference_file;
    GifFileInfo *reference = OpenWithScreen(reference_file);
    ASSERT_EQ(EGifPutImageDesc(reference, 0, 0, 4, 2, 0, 2, nullptr), 1);
    unsigned char rows[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    ASSERT_EQ(EGifPutLine(reference, rows, 8), 1);
    ASSERT_EQ(EGifCloseFile(reference), 1);

    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, 0, 2, nullptr), 1);
    unsigned char first[4] = {0, 1, 2, 3};
    ASSERT_EQ(EGifPutLine(gif, first, 0), 1);
    unsigned char too_long[5] = {7, 6, 5, 4, 7};
    // Four pixels are missing and five are offered. The row is refused whole; the four that would
    // fit are not taken.
    EXPECT_EQ(EGifPutLine(gif, too_long, 5), 0) << "a row longer than what is missing";
    EXPECT_EQ(_GifError, ENC_ERR_TOO_MANY_PIXELS);
    EXPECT_EQ(too_long[0], 7) << "nothing masked";
    // The overrun, not the missing pixels, is what blocks this descriptor:
    // UnfinishedImageDoesNotBlockTheNext shows an unfinished image alone being accepted.
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 0);
    EXPECT_EQ(_GifError, ENC_ERR_IMAGE_ACTIVE);
    EXPECT_EQ(EGifCloseFile(gif), 1);
    const Bytes refused = file.Read();
    const Bytes done = reference_file.Read();
    // The refused file lacks the second row and the end of its image data, so it must be shorter
    // than the complete one.
    ASSERT_GT(done.size(), refused.size());

    // After the image is complete, one pixel more changes nothing written.
    ScratchFile again;
    gif = OpenWithScreen(again);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, 0, 2, nullptr), 1);
    unsigned char rows_again[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    ASSERT_EQ(EGifPutLine(gif, rows_again, 8), 1);
    EXPECT_EQ(EGifPutPixel(gif, 1), 0);
    EXPECT_EQ(_GifError, ENC_ERR_TOO_MANY_PIXELS);
    EXPECT_EQ(EGifPutPixel(gif, 1), 0) << "refused again";
    // Blocked although the image is complete, because pixels beyond its end were offered.
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 0);
    EXPECT_EQ(_GifError, ENC_ERR_IMAGE_ACTIVE);
    EXPECT_EQ(EGifCloseFile(gif), 1);
    EXPECT_EQ(again.Read(), done);
}

TEST(EncodeOrder, UnfinishedImageDoesNotBlockTheNext) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, 0, 2, nullptr), 1);
    unsigned char row[4] = {1, 1, 1, 1};
    ASSERT_EQ(EGifPutLine(gif, row, 4), 1);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 1);
    // The count is set afresh from the new image: 1, not 1 plus the 4 pixels the first image still
    // lacked.
    EXPECT_EQ(StateOf(gif).PixelsLeft, 1);
    EXPECT_EQ(EGifCloseFile(gif), 1);
}

TEST(EncodeOrder, PixelsAreMaskedToTheCodeSize) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 1, 0, 2, nullptr), 1);
    // With code size 2 the mask is 3: 7 becomes 3, 4 becomes 0, 0xFF becomes 3 and 2 stays. The
    // change is made in the caller's own array.
    unsigned char row[4] = {7, 4, 0xFF, 2};
    ASSERT_EQ(EGifPutLine(gif, row, 4), 1);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 3);
    EXPECT_EQ(row[3], 2);
    std::vector<GifColorEntry> map(256);
    // Needs a local map of its own, since the code size would otherwise follow the 2 bits of the
    // global map.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 1, 0, 8, map.data()), 1);
    unsigned char wide[4] = {7, 4, 0xFF, 2};
    ASSERT_EQ(EGifPutLine(gif, wide, 4), 1);
    EXPECT_EQ(wide[2], 0xFF) << "code size 8 changes no pixel";
    EXPECT_EQ(EGifCloseFile(gif), 1);
}

TEST(EncodeOrder, LocalMapCopyStaysForLaterImages) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    GifColorEntry local[8];
    // Red carries the index, so an entry can be recognised in the copy.
    for (int i = 0; i < 8; ++i) local[i] = {static_cast<unsigned char>(i), 9, 9};
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 3, local), 1);
    EXPECT_NE(gif->ImageColorMap, local) << "the encoder keeps its own copy";
    local[5].Red = 99; // the caller's array is only read during the call
    EXPECT_EQ(gif->ImageColorMap[5].Red, 5);
    ASSERT_EQ(EGifPutPixel(gif, 5), 1);
    const GifColorEntry *copy = gif->ImageColorMap;
    // No map is passed, but the first image's copy still counts as a local map. The code size
    // therefore comes from this image's 5 bits and not from the screen's 2.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 5, nullptr), 1);
    EXPECT_EQ(gif->ImageColorMap, copy);
    EXPECT_EQ(StateOf(gif).Lzw.MinCodeSize, 5) << "from the second image's own bits per pixel";
    // 31 is the largest pixel value that 5 bits hold.
    ASSERT_EQ(EGifPutPixel(gif, 31), 1);
    EXPECT_EQ(EGifCloseFile(gif), 1);
}

TEST(EncodeOrder, ReadyMadeCodeBlocks) {
    ScratchFile file;
    GifFileInfo *gif = OpenWithScreen(file);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 1);
    // The first byte is the length of the data after it, 2. The comparison at the end shows that
    // these are the bytes the encoder itself makes for a single pixel 0.
    const unsigned char block[3] = {2, 0x44, 0x01};
    ASSERT_EQ(EGifPutCode(gif, 2, block), 1);
    // A null block ends the image: it writes the zero terminator and sets the pixels still owed to
    // 0, so the next descriptor is accepted.
    ASSERT_EQ(EGifPutCodeNext(gif, nullptr), 1);
    EXPECT_EQ(StateOf(gif).PixelsLeft, 0);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 1);
    EXPECT_EQ(EGifPutPixel(gif, 0), 1);
    ASSERT_EQ(EGifCloseFile(gif), 1);
    const Bytes all = file.Read();
    const Bytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x01, 0x02, 0x02, 0x44, 0x01, 0x00};
    // 25 bytes are skipped: signature, screen descriptor and global map. The ready-made image and
    // the one compressed from a pixel must be identical.
    EXPECT_EQ(Bytes(all.begin() + 25, all.end()), enc_test::Concat({image, image, {0x3B}}));
}

// ------------------------------------------------------------- full device

GifFileInfo *OpenDevFull() {
    // Linux's /dev/full opens normally and fails each write with "no space left", so an error
    // appears only when buffered bytes are really written out.
    GifFileInfo *gif = EGifOpenFileName("/dev/full", 0);
    EXPECT_NE(gif, nullptr) << "/dev/full opens for writing";
    return gif;
}

TEST(EncodeFullDevice, SmallStreamFailsAtTheClose) {
    GifFileInfo *gif = OpenDevFull();
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, 2, kFourColors), 1);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, 0, 2, nullptr), 1);
    unsigned char rows[8] = {};
    ASSERT_EQ(EGifPutLine(gif, rows, 8), 1) << "all of it still fits in the stream's buffer";
    // Cleared so that the code below is known to come from the close, which is the first to write
    // the buffer out.
    _GifError = 0;
    EXPECT_EQ(EGifCloseFile(gif), 0);
    EXPECT_EQ(_GifError, ENC_ERR_CLOSE);
}

TEST(EncodeFullDevice, PixelsFailWithDiskFull) {
    GifFileInfo *gif = OpenDevFull();
    ASSERT_NE(gif, nullptr);
    std::vector<GifColorEntry> map(256);
    ASSERT_EQ(EGifPutScreenDesc(gif, 1000, 1000, 8, 0, 8, map.data()), 1);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1000, 1000, 0, 8, nullptr), 1);
    // A fixed seed keeps the run repeatable. Random pixels hardly compress, so the buffer fills
    // within a few rows.
    std::mt19937 rng(3);
    std::vector<unsigned char> row(1000);
    // -1 means no row has failed yet; the loop also stops on it.
    int failed_at = -1;
    for (int y = 0; y < 1000 && failed_at < 0; ++y) {
        for (unsigned char &p : row) p = static_cast<unsigned char>(rng());
        const int16_t before = StateOf(gif).Lzw.CurrentCode;
        if (EGifPutLine(gif, row.data(), 0) == 0) {
            failed_at = y;
            EXPECT_EQ(_GifError, ENC_ERR_DISK_FULL);
            // A row that fails leaves the coder's pending code as it was before the call.
            EXPECT_EQ(StateOf(gif).Lzw.CurrentCode, before);
        }
    }
    // Row 0 must still succeed, since its data fit in the buffer; a failure there would have
    // another cause.
    EXPECT_GT(failed_at, 0) << "a failure once the stream's buffer is written out";
    EXPECT_LT(failed_at, 100);
    EXPECT_EQ(EGifCloseFile(gif), 0);
    EXPECT_EQ(_GifError, ENC_ERR_CLOSE);
}

// Writes an extension (whose writes are not examined) that brings the
// stream's buffer, `used` bytes full so far, to exactly full: the next
// examined write is the one that finds the device full.
void FillStreamBuffer(GifFileInfo *gif, std::size_t used) {
    // File size of an extension with n data bytes: two leading bytes, the data, one length byte
    // per started block of 255, and a terminator. For n = 255 that is 2 + 255 + 1 + 1 = 259, for n
    // = 256 it is 2 + 256 + 2 + 1 = 261.
    const auto size_of = [](std::size_t n) { return 2 + n + (n + 254) / 255 + 1; };
    std::size_t length = 0;
    while (used + size_of(length) < pixkit::kStreamBufferSize) ++length;
    // The size jumps by two where a new block starts, as from 259 to 261, so the loop can step
    // over the target. The assertion leaves only this helper, not the calling test.
    ASSERT_EQ(used + size_of(length), pixkit::kStreamBufferSize);
    const std::vector<unsigned char> data(length, 'x');
    EGifPutExtension(gif, 1, static_cast<int32_t>(length), data.data());
}

TEST(EncodeFullDevice, ExaminedWritesFailWithWrite) {
    std::vector<GifColorEntry> map(256);
    {
        GifFileInfo *gif = OpenDevFull();
        ASSERT_NE(gif, nullptr);
        // The 7 descriptor bytes are not written yet. They are counted in advance so that they top
        // up the buffer during the next call, and the colour map after them is the write that
        // fails.
        FillStreamBuffer(gif, 6 + 7); // signature, screen descriptor fields
        EXPECT_EQ(EGifPutScreenDesc(gif, 1, 1, 8, 0, 8, map.data()), 0);
        EXPECT_EQ(_GifError, ENC_ERR_WRITE);
        EXPECT_EQ(StateOf(gif).StateFlags & pixkit::encode::kScreenWritten, 0);
        EXPECT_EQ(EGifCloseFile(gif), 0);
        EXPECT_EQ(_GifError, ENC_ERR_CLOSE);
    }
    {
        GifFileInfo *gif = OpenDevFull();
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(EGifPutScreenDesc(gif, 1, 1, 8, 0, 8, nullptr), 1);
        // The 10 bytes of the image descriptor are again counted ahead, which leaves the local map
        // to meet the full device.
        FillStreamBuffer(gif, 6 + 7 + 10); // ... and the image descriptor
        EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 8, map.data()), 0);
        EXPECT_EQ(_GifError, ENC_ERR_WRITE);
        EXPECT_EQ(StateOf(gif).StateFlags & pixkit::encode::kImageWritten, 0);
        EXPECT_EQ(EGifCloseFile(gif), 0);
    }
    {
        // The data of an image without pixels go out with its descriptor;
        // the descriptor succeeds, but their short write leaves its code.
        GifFileInfo *gif = OpenDevFull();
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(EGifPutScreenDesc(gif, 1, 1, 2, 0, 2, kFourColors), 1);
        FillStreamBuffer(gif, 6 + 7 + 12 + 10 + 1); // ... map, descriptor, code size
        // The call below returns 1, so the store is the only sign of the failed write and has to
        // start clean.
        _GifError = 0;
        // Width 0 gives an image of no pixels.
        EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 0, 1, 0, 2, nullptr), 1);
        EXPECT_EQ(_GifError, ENC_ERR_WRITE);
        EXPECT_EQ(StateOf(gif).StateFlags & pixkit::encode::kImageWritten, pixkit::encode::kImageWritten);
        EXPECT_EQ(EGifCloseFile(gif), 0);
        EXPECT_EQ(_GifError, ENC_ERR_CLOSE);
    }
    // Both ways of handing over ready-made data are tried, a code block and the terminator alone,
    // each on a fresh stream.
    for (const bool with_block : {true, false}) {
        GifFileInfo *gif = OpenDevFull();
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(EGifPutScreenDesc(gif, 1, 1, 2, 0, 2, kFourColors), 1);
        ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 2, nullptr), 1);
        // Here the counted bytes are all in the buffer already, so the extension alone fills it
        // and the next write fails. Its place in the middle of the image does not matter, as the
        // device keeps nothing.
        FillStreamBuffer(gif, 6 + 7 + 12 + 10 + 1); // ... map, descriptor, code size
        const unsigned char block[3] = {2, 0x44, 0x01};
        EXPECT_EQ(with_block ? EGifPutCode(gif, 2, block) : EGifPutCodeNext(gif, nullptr), 0);
        EXPECT_EQ(_GifError, ENC_ERR_WRITE);
        EXPECT_EQ(EGifCloseFile(gif), 0);
    }
}

} // namespace
