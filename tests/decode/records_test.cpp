// The record level of the decoder: opening, the screen and image
// descriptors, colour maps, record kinds, extensions and closing.
#include "decode_support.h"

#include "alloc.h"
#include "gif_decode_state.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>

#include <random>
#include <string>
#include <thread>

namespace {

using namespace decode_test;
using pixkit::decode::GifDecoderState;

// The smallest complete stream: header, a 2 x 1 screen with a 2-entry global
// map, one 2 x 1 image and the trailer.
Bytes TinyGif() {
    // The codes are packed from the low bit up. 0x44 is 01000100, so its low three bits give 4
    // (clear) and the next three give 0. Its last two bits, 01, join the lowest bit of 0x0A to
    // give 1, and the next three bits of 0x0A give 5 (end). The array is 35 bytes long, with the
    // version at offset 3, the screen at 6 and the map at 13 to 18. Tests that patch or cut it
    // rely on these offsets.
    return {
        'G', 'I', 'F', '8', '9', 'a', // signature and version
        2, 0, 1, 0,                   // screen 2 x 1
        0x80, 0, 0,                   // global map of 2 entries, background 0, aspect 0
        0, 0, 0, 255, 255, 255,       // black, white
        0x2C, 0, 0, 0, 0, 2, 0, 1, 0, // image at (0, 0), 2 x 1
        0x00,                         // no local map, not interlaced
        2,                            // LZW code size
        2, 0x44, 0x0A,                // codes clear, 0, 1, end (3 bits each)
        0,                            // end of the image data
        0x3B,                         // trailer
    };
}

// The count includes the entries "." and ".." and the descriptor opendir itself holds, so it is no
// exact number of open files. These extras are the same at each call, so two counts can be
// compared with each other. It gives 0 when the directory can't be opened.
int OpenDescriptors() {
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

// ------------------------------------------------------------------ opening

TEST(DecoderOpen, AnyVersionOpensAndDecodesTheSame) {
    // One of the versions is three zero bytes, so exactly three bytes are copied by count. A
    // string copy would stop at the first zero and leave "89a" in place.
    for (const char *version : {"89a", "87a", "\0\0\0", "12z"}) {
        Bytes bytes = TinyGif();
        std::memcpy(bytes.data() + 3, version, 3);
        std::vector<DecodedImage> images;
        ASSERT_EQ(DecodeBytes(bytes, &images), 0) << version;
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].pixels, (Bytes{0, 1}));
    }
}

// The two signature cases carry a full 13 bytes with a packed byte of 0, so no map is due and the
// signature alone can make them fail. The three-byte case shows the order of the checks: six bytes
// must arrive before the signature is judged. The cuts at 7, 11 and 17 bytes leave one byte of the
// width, the packed byte without the background, and four of the six map bytes.
TEST(DecoderOpen, FailuresOfTheHeaderAndScreen) {
    const Bytes tiny = TinyGif();
    struct Case {
        const char *name;
        Bytes bytes;
        int16_t error;
    } cases[] = {
        {"empty stream", {}, DEC_ERR_READ},
        {"fewer than 6 bytes, even if not GIF", {'x', 'y', 'z'}, DEC_ERR_READ},
        {"signature in lower case", {'g', 'i', 'f', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, DEC_ERR_NOT_GIF},
        {"other signature", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, DEC_ERR_NOT_GIF},
        {"ends inside the screen width", Bytes(tiny.begin(), tiny.begin() + 7), DEC_ERR_READ},
        {"ends inside the packed fields", Bytes(tiny.begin(), tiny.begin() + 11), DEC_ERR_READ},
        {"ends inside the global map", Bytes(tiny.begin(), tiny.begin() + 17), DEC_ERR_READ},
    };
    for (const Case &c : cases) {
        // A code left by the case before would otherwise pass for one set by this open.
        _GifError = 0;
        EXPECT_EQ(OpenBytes(c.bytes), nullptr) << c.name;
        EXPECT_EQ(_GifError, c.error) << c.name;
    }
}

TEST(DecoderOpen, MissingFileFailsWithOpenError) {
    EXPECT_EQ(DGifOpenFileName("/nonexistent/dir/file.gif"), nullptr);
    EXPECT_EQ(_GifError, DEC_ERR_OPEN);
    // A handle that can't be opened as a stream gives the same code as a missing file.
    EXPECT_EQ(DGifOpenFileHandle(-1), nullptr);
    EXPECT_EQ(_GifError, DEC_ERR_OPEN);
}

TEST(DecoderOpen, SuccessClearsAnEarlierError) {
    // Six bytes are enough here: the signature is refused before the screen is read, so the code
    // is "not GIF" and not a read error.
    EXPECT_EQ(OpenBytes({'g', 'i', 'f', '8', '9', 'a'}), nullptr);
    ASSERT_EQ(_GifError, DEC_ERR_NOT_GIF);
    GifFileInfo *gif = OpenBytes(TinyGif());
    ASSERT_NE(gif, nullptr);
    // The store isn't reset by hand between the two opens, so the zero must come from the
    // successful one.
    EXPECT_EQ(_GifError, 0);
    EXPECT_EQ(DGifCloseFile(gif), 1);
}

TEST(DecoderOpen, ByFileName) {
    const std::string path = std::string(PIXKIT_BINARY_DIR) + "/decode_open_by_name.gif";
    const Bytes bytes = TinyGif();
    pixkit::test::WriteBytes(path, bytes);
    GifFileInfo *gif = DGifOpenFileName(path.c_str());
    ASSERT_NE(gif, nullptr);
    // The file's handle does not pass to programs the caller starts.
    const int handle = static_cast<pixkit::decode::GifDecoderState *>(gif->Private)->Handle;
    EXPECT_NE(::fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(ReadAll(gif), 0);
    EXPECT_EQ(DGifCloseFile(gif), 1);
    std::remove(path.c_str());
}

// Opens by name that fail after the file is open close it again: no GIF,
// or no memory for the record or the state.
TEST(DecoderOpen, FailedOpensByNameCloseTheirFile) {
    const std::string path = std::string(PIXKIT_BINARY_DIR) + "/decode_failed_open_by_name.gif";
    const int before = OpenDescriptors();
    for (const long successes : {-1L, 0L, 1L}) {
        const Bytes bytes = successes < 0 ? Bytes{'g', 'i', 'f', '8', '9', 'a'} : TinyGif();
        pixkit::test::WriteBytes(path, bytes);
        pixkit::testing::FailAllocationAfter(successes);
        EXPECT_EQ(DGifOpenFileName(path.c_str()), nullptr) << successes;
        pixkit::testing::FailAllocationAfter(-1);
        EXPECT_EQ(_GifError, successes < 0 ? DEC_ERR_NOT_GIF : DEC_ERR_NO_MEMORY) << successes;
    }
    EXPECT_EQ(OpenDescriptors(), before);
    std::remove(path.c_str());
}

// The three opens of a round fail at different depths: while reading the screen, at the signature,
// and at the second allocation. Each of these exits has to close the handle it was given. The
// rounds are repeated so that a single leaking exit would raise the count by 20.
TEST(DecoderOpen, FailedOpensCloseTheirHandle) {
    const int before = OpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(OpenBytes({'G', 'I', 'F', '8', '9', 'a', 1}), nullptr); // cut in the screen
        EXPECT_EQ(OpenBytes({'g', 'i', 'f', '8', '9', 'a', 1}), nullptr); // not GIF
        // The argument is the number of allocations that still succeed, so 1 lets the record
        // through and fails the state. The -1 below turns the failure off again; left on, it would
        // reach into the next round.
        pixkit::testing::FailAllocationAfter(1);
        EXPECT_EQ(OpenBytes(TinyGif()), nullptr); // no memory for the state
        pixkit::testing::FailAllocationAfter(-1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// Each allocation of an open fails in turn: the record, the state, the
// global map.
TEST(DecoderOpen, EveryAllocationFailureGivesNoMemory) {
    // With 0, 1 and 2 successes the failure falls on the record, the state and the map in turn.
    // The later two have to undo what was already built.
    for (long successes = 0; successes < 3; ++successes) {
        pixkit::testing::FailAllocationAfter(successes);
        _GifError = 0;
        EXPECT_EQ(OpenBytes(TinyGif()), nullptr) << successes;
        EXPECT_EQ(_GifError, DEC_ERR_NO_MEMORY) << successes;
    }
    // Three successes are enough for a whole open, which shows that the loop above has covered its
    // last allocation. An allocation added to the open breaks this expectation, and the loop's
    // bound must then grow with it.
    pixkit::testing::FailAllocationAfter(3);
    GifFileInfo *gif = OpenBytes(TinyGif());
    pixkit::testing::FailAllocationAfter(-1);
    ASSERT_NE(gif, nullptr);
    DGifCloseFile(gif);
}

TEST(DecoderOpen, LocalMapAllocationFailureGivesNoMemory) {
    GifBuilder bytes;
    // The screen has no global map, and packed byte 0x80 gives the image a local one of two
    // entries. The local map is thus the allocation that the descriptor needs.
    bytes.Header().Screen(1, 1, 0x00).Image(0, 0, 1, 1, 0x80).ColorTable(2).Raw({2, 2, 0x4C, 0x01, 0}).Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    GifRecordKind kind;
    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    // This is set only after the open, whose own allocations must succeed. The next allocation,
    // inside DGifGetImageDesc, is then the one that fails.
    pixkit::testing::FailAllocationAfter(0);
    EXPECT_EQ(DGifGetImageDesc(gif), 0);
    pixkit::testing::FailAllocationAfter(-1);
    EXPECT_EQ(_GifError, DEC_ERR_NO_MEMORY);
    // The pointer must stay null after the failure, because the record is still closed normally
    // below.
    EXPECT_EQ(gif->ImageColorMap, nullptr);
    DGifCloseFile(gif);
}

// A stream read through a pipe (short reads, no seeking) decodes exactly as
// the same bytes from a file.
TEST(DecoderOpen, PipeInputDecodesAsFromAFile) {
    // The fixed seed gives the same pixels at each run. Random values hardly compress, which keeps
    // the stream large enough for the size check below.
    std::mt19937 random(3);
    Bytes pixels(400 * 300);
    for (auto &p : pixels) p = static_cast<unsigned char>(random() % 200);
    const Bytes bytes = MakeGif(400, 300, pixels, 8);
    ASSERT_GT(bytes.size(), 100000u); // more than a pipe holds
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The writing needs a thread of its own: a pipe holds less than the stream, so a single thread
    // would block in write before it came to read. Pieces of at most 1000 bytes make short reads
    // likely on the decoder's side.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t chunk = std::min<std::size_t>(1000, bytes.size() - done);
            const ssize_t n = write(ends[1], bytes.data() + done, chunk);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // Closing the write end is what lets a reader see the end of the stream; with it open, a
        // read past the last byte would wait.
        close(ends[1]);
    });
    GifFileInfo *gif = DGifOpenFileHandle(static_cast<int16_t>(ends[0]));
    ASSERT_NE(gif, nullptr);
    std::vector<DecodedImage> piped, filed;
    EXPECT_EQ(ReadAll(gif, &piped), 0);
    EXPECT_EQ(DGifCloseFile(gif), 1);
    // The thread uses the bytes and the pipe ends by reference, so it must finish before they go
    // out of scope. Destroying a std::thread that was not joined would also end the program.
    writer.join();
    ASSERT_EQ(DecodeBytes(bytes, &filed), 0);
    ASSERT_EQ(piped.size(), 1u);
    EXPECT_EQ(piped[0].pixels, filed[0].pixels);
    EXPECT_EQ(piped[0].pixels, pixels);
}

// ------------------------------------------------------------------ screen

TEST(DecoderScreen, PackedByte07HasNoGlobalMap) {
    GifBuilder bytes;
    // Packed byte 0x07 has bit 7 clear, so no map follows. Its low three bits hold 7 and still
    // give 7 + 1 = 8 bits per pixel, while bits 4 to 6 hold 0 and give a colour resolution of 0 +
    // 1 = 1.
    bytes.Header().Screen(320, 200, 0x07, 5).Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->ScreenWidth, 320);
    EXPECT_EQ(gif->ScreenHeight, 200);
    EXPECT_EQ(gif->ScreenBitsPerPixel, 8);
    EXPECT_EQ(gif->ColorResolution, 1);
    EXPECT_EQ(gif->BackgroundColor, 5);
    EXPECT_EQ(gif->ScreenColorMap, nullptr);
    GifRecordKind kind = RECORD_UNDEFINED;
    // The trailer is found at once, so no map bytes were skipped for the 8 bits per pixel.
    EXPECT_EQ(DGifGetRecordType(gif, &kind), 1);
    EXPECT_EQ(kind, RECORD_TERMINATE);
    DGifCloseFile(gif);
}

TEST(DecoderScreen, PackedByteF7ReadsA256EntryMap) {
    GifBuilder bytes;
    // 0xF7 is 11110111: bit 7 announces the map, bits 4 to 6 hold 7 for a resolution of 8, and the
    // low three bits hold 7 for 2 to the power 8, or 256, entries.
    bytes.Header().Screen(1, 1, 0xF7, 255).ColorTable(256).Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->ColorResolution, 8);
    EXPECT_EQ(gif->ScreenBitsPerPixel, 8);
    EXPECT_EQ(gif->BackgroundColor, 255);
    ASSERT_NE(gif->ScreenColorMap, nullptr);
    // Red, green and blue are i, 2i and 3i, cut to a byte. Entry 200 is thus 200, 144 and 88, and
    // a swapped channel or a shifted entry would show.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(gif->ScreenColorMap[i].Red, i);
        EXPECT_EQ(gif->ScreenColorMap[i].Green, (2 * i) & 0xFF);
        EXPECT_EQ(gif->ScreenColorMap[i].Blue, (3 * i) & 0xFF);
    }
    GifRecordKind kind = RECORD_UNDEFINED;
    EXPECT_EQ(DGifGetRecordType(gif, &kind), 1); // the trailer right after the map
    EXPECT_EQ(kind, RECORD_TERMINATE);
    DGifCloseFile(gif);
}

// Dimensions are read as the unsigned numbers they are, up to 65535.
TEST(DecoderScreen, FullRangeOfDimensions) {
    GifBuilder bytes;
    // 40000, 32768 and 65535 have the top bit of 16 set and would turn negative if read as signed
    // numbers. The stream stops after the code size, as no pixel is decoded here.
    bytes.Header().Screen(65535, 40000, 0x00).Image(65535, 32768, 65535, 65535, 0x00).Raw({8});
    GifFileInfo *gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->ScreenWidth, 65535);
    EXPECT_EQ(gif->ScreenHeight, 40000);
    EXPECT_EQ(gif->ImageLeft, 65535);
    EXPECT_EQ(gif->ImageTop, 32768);
    EXPECT_EQ(gif->ImageWidth, 65535);
    EXPECT_EQ(gif->ImageHeight, 65535);
    // The product is 4294836225, which still fits in 32 unsigned bits but not in 32 signed ones.
    EXPECT_EQ(static_cast<GifDecoderState *>(gif->Private)->PixelsLeft, 65535u * 65535u);
    DGifCloseFile(gif);
}

// A second reading of the screen descriptor replaces the global map (the
// old one is released: the sanitizer build checks for the leak).
TEST(DecoderScreen, ReadingTheScreenAgainReplacesTheMap) {
    GifBuilder bytes;
    bytes.Header().Screen(1, 1, 0x80).Raw({1, 2, 3, 4, 5, 6});
    // These two descriptors lie directly behind the first map, where the stream stands after the
    // open. Each call of DGifGetScreenDesc reads the next one from there. Packed byte 0x81 means 2
    // bits per pixel and so four entries.
    bytes.Screen(2, 2, 0x81).ColorTable(4).Screen(3, 3, 0x00).Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->ScreenColorMap[1].Blue, 6);
    ASSERT_EQ(DGifGetScreenDesc(gif), 1);
    EXPECT_EQ(gif->ScreenWidth, 2);
    EXPECT_EQ(gif->ScreenBitsPerPixel, 2);
    ASSERT_NE(gif->ScreenColorMap, nullptr);
    EXPECT_EQ(gif->ScreenColorMap[3].Blue, 9);
    ASSERT_EQ(DGifGetScreenDesc(gif), 1);
    // A screen without a map clears the pointer. This differs from local maps, where an image
    // without one keeps the map of the image before.
    EXPECT_EQ(gif->ScreenColorMap, nullptr);
    DGifCloseFile(gif);
}

// ------------------------------------------------------------------ records

TEST(DecoderRecords, IntroducersAndTheirKinds) {
    struct Case {
        int byte;
        GifRecordKind kind;
        int16_t status;
    } cases[] = {{0x2C, RECORD_IMAGE_DESC, 1}, {0x21, RECORD_EXTENSION, 1}, {0x3B, RECORD_TERMINATE, 1},
                 {0x00, RECORD_UNDEFINED, 0},  {0x2D, RECORD_UNDEFINED, 0}, {0xFF, RECORD_UNDEFINED, 0}};
    for (const Case &c : cases) {
        GifBuilder bytes;
        bytes.Header().Screen(1, 1, 0x00).Raw({c.byte});
        GifFileInfo *gif = OpenBytes(bytes.bytes);
        ASSERT_NE(gif, nullptr);
        // 99 is none of the kinds, so the check below proves that the call stores a kind even when
        // it fails.
        GifRecordKind kind = 99;
        _GifError = 0;
        EXPECT_EQ(DGifGetRecordType(gif, &kind), c.status) << c.byte;
        EXPECT_EQ(kind, c.kind) << c.byte;
        EXPECT_EQ(_GifError, c.status ? 0 : DEC_ERR_BAD_RECORD) << c.byte;
        // The introducer is consumed even when it is refused, so a second call finds the end of
        // the stream and not the same byte again.
        EXPECT_EQ(DGifGetRecordType(gif, &kind), 0); // the stream has ended
        EXPECT_EQ(_GifError, DEC_ERR_READ);
        DGifCloseFile(gif);
    }
}

TEST(DecoderRecords, ExtensionsPassTheirBlocksAsTheyStand) {
    GifBuilder bytes;
    bytes.Header().Screen(1, 1, 0x00);
    bytes.Raw({0x21, 0xF9, 0});                       // code 0xF9, no sub-blocks
    bytes.Raw({0x21, 0xFE, 4, 'a', 'b', 'c', 'd', 0}); // a comment with one 4-byte sub-block
    bytes.Raw({0x21, 0x07, 1, 9, 2, 8, 7, 0});         // an unknown code with two sub-blocks
    bytes.Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    GifRecordKind kind;
    int16_t code = 0;
    // The pointer starts as a value other than null, so that the null expected for an empty
    // extension must have been written by the call.
    unsigned char *block = reinterpret_cast<unsigned char *>(1);

    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    ASSERT_EQ(kind, RECORD_EXTENSION);
    ASSERT_EQ(DGifGetExtension(gif, &code, &block), 1);
    EXPECT_EQ(code, 0xF9);
    EXPECT_EQ(block, nullptr);

    // The empty extension needs no DGifGetExtensionNext: its null block means the closing zero has
    // been read, and the stream already stands at the next introducer.
    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    ASSERT_EQ(DGifGetExtension(gif, &code, &block), 1);
    EXPECT_EQ(code, 0xFE);
    ASSERT_NE(block, nullptr);
    // A block starts with its length byte and the data follow, so a sub-block of 4 bytes is 5
    // bytes long in memory.
    EXPECT_EQ(Bytes(block, block + 5), (Bytes{4, 'a', 'b', 'c', 'd'}));
    ASSERT_EQ(DGifGetExtensionNext(gif, &block), 1);
    EXPECT_EQ(block, nullptr);

    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    ASSERT_EQ(DGifGetExtension(gif, &code, &block), 1);
    EXPECT_EQ(code, 0x07);
    EXPECT_EQ(Bytes(block, block + 2), (Bytes{1, 9}));
    ASSERT_EQ(DGifGetExtensionNext(gif, &block), 1);
    EXPECT_EQ(Bytes(block, block + 3), (Bytes{2, 8, 7}));
    // The closing zero is read as a call of its own, which gives success and a null block. Without
    // it the next record type would be read from that zero.
    ASSERT_EQ(DGifGetExtensionNext(gif, &block), 1);
    EXPECT_EQ(block, nullptr);

    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    EXPECT_EQ(kind, RECORD_TERMINATE);
    DGifCloseFile(gif);
}

TEST(DecoderRecords, InterlacedImageReadsBack64) {
    GifBuilder bytes;
    // 0x47 is 01000111: bit 6 marks interlacing, bit 7 is clear, and the low three bits give 8
    // bits per pixel.
    bytes.Header().Screen(4, 4, 0x00).Image(1, 2, 3, 1, 0x47).ColorTable(256).Raw({8});
    GifFileInfo *gif = OpenAtImage(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    // The field holds the masked bit, 64, and not 1, so callers may test it for zero but not
    // compare it with 1.
    EXPECT_EQ(gif->ImageInterlace, 64);
    EXPECT_EQ(gif->ImageBitsPerPixel, 8);
    EXPECT_EQ(gif->ImageLeft, 1);
    EXPECT_EQ(gif->ImageTop, 2);
    EXPECT_EQ(gif->ImageColorMap, nullptr); // bit 7 clear: no local map
    DGifCloseFile(gif);
}

// The first image brings a 2-entry local map, the second none: the first
// map stays while the second image is read.
TEST(DecoderRecords, LocalMapStaysForALaterImageWithout) {
    GifBuilder bytes;
    bytes.Header().Screen(2, 1, 0x00);
    bytes.Image(0, 0, 2, 1, 0x80).Raw({7, 7, 7, 9, 9, 9}).Raw({2, 2, 0x44, 0x0A, 0}); // map, code size, data
    bytes.Image(0, 0, 2, 1, 0x00).Raw({2, 2, 0x44, 0x0A, 0}).Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    GifRecordKind kind;
    unsigned char row[2];
    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    ASSERT_EQ(DGifGetImageDesc(gif), 1);
    // The pointer is kept to show that the second descriptor leaves the same allocation in place
    // and doesn't make a copy.
    GifColorEntry *first_map = gif->ImageColorMap;
    ASSERT_NE(first_map, nullptr);
    EXPECT_EQ(gif->ImageBitsPerPixel, 1);
    // A length of 0 asks for a whole row, here two pixels. As this is the image's only row, the
    // call also finishes the image data, and the next record can be read.
    ASSERT_EQ(DGifGetLine(gif, row, 0), 1);
    ASSERT_EQ(DGifGetRecordType(gif, &kind), 1);
    ASSERT_EQ(DGifGetImageDesc(gif), 1);
    EXPECT_EQ(gif->ImageColorMap, first_map);
    EXPECT_EQ(gif->ImageBitsPerPixel, 1);
    EXPECT_EQ(gif->ImageColorMap[1].Red, 9);
    ASSERT_EQ(DGifGetLine(gif, row, 0), 1);
    EXPECT_EQ(ReadAll(gif), 0);
    DGifCloseFile(gif);
}

// The maps are allocated with room for 256 entries, so a later descriptor
// that claims a larger map without bringing one leaves no reader short.
TEST(DecoderRecords, MapsHaveRoomForAnyBitsPerPixel) {
    GifBuilder bytes;
    bytes.Header().Screen(1, 1, 0x80).Raw({1, 1, 1, 2, 2, 2});
    bytes.Image(0, 0, 1, 1, 0x80).Raw({7, 7, 7, 9, 9, 9}).Raw({2, 2, 0x4C, 0x01, 0});
    // Packed byte 0x07 claims 8 bits per pixel but brings no map, so the two-entry map of the
    // first image stays behind a claim of 256 entries.
    bytes.Image(0, 0, 1, 1, 0x07).Raw({2, 2, 0x4C, 0x01, 0}).Trailer();
    GifFileInfo *gif = OpenBytes(bytes.bytes);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(ReadAll(gif), 0);
    EXPECT_EQ(gif->ImageBitsPerPixel, 8);
    // The entries past the two that were read are zero, so a reader that trusts the bits per pixel
    // meets defined values.
    EXPECT_EQ(gif->ImageColorMap[255].Red, 0); // within the allocation
    EXPECT_EQ(gif->ScreenColorMap[255].Red, 0);
    DGifCloseFile(gif);
}

// ------------------------------------------------------------------ misuse and close

TEST(DecoderClose, NoRecordGivesZeroAndLeavesTheStore) {
    // A code is put in the store first, so that the test can tell an untouched store from one that
    // was cleared or overwritten.
    _GifError = DEC_ERR_EARLY_EOF;
    EXPECT_EQ(DGifCloseFile(nullptr), 0);
    EXPECT_EQ(_GifError, DEC_ERR_EARLY_EOF);
}

// A record opened for writing: its state, like the encoder's, begins with
// the flags word with bit 0 set.
TEST(DecoderClose, RecordOpenedForWritingIsRefusedEverywhere) {
    struct {
        uint16_t flags = 1;
        unsigned char rest[64] = {};
    } writer_state;
    GifFileInfo gif{};
    gif.Private = &writer_state;
    unsigned char byte = 0, *block = nullptr;
    int16_t number = 0;
    GifRecordKind kind;
    // The store is cleared after each check, so that every call has to set the code itself and
    // can't pass on that of the call before.
    const auto refused = [](int16_t status) {
        const bool ok = status == 0 && _GifError == DEC_ERR_NOT_FOR_READ;
        _GifError = 0;
        return ok;
    };
    EXPECT_TRUE(refused(DGifGetScreenDesc(&gif)));
    EXPECT_TRUE(refused(DGifGetRecordType(&gif, &kind)));
    EXPECT_TRUE(refused(DGifGetImageDesc(&gif)));
    EXPECT_TRUE(refused(DGifGetLine(&gif, &byte, 1)));
    EXPECT_TRUE(refused(DGifGetPixel(&gif, &byte)));
    EXPECT_TRUE(refused(DGifGetExtension(&gif, &number, &block)));
    EXPECT_TRUE(refused(DGifGetExtensionNext(&gif, &block)));
    EXPECT_TRUE(refused(DGifGetCode(&gif, &number, &block)));
    EXPECT_TRUE(refused(DGifGetCodeNext(&gif, &block)));
    EXPECT_TRUE(refused(DGifGetLZCodes(&gif, &number)));
    // The record and its state live on the stack here, so a refused close must not release either
    // of them.
    EXPECT_TRUE(refused(DGifCloseFile(&gif)));
    EXPECT_EQ(writer_state.flags, 1); // nothing was touched
    for (unsigned char b : writer_state.rest) EXPECT_EQ(b, 0);
}

TEST(DecoderClose, ClosingReportsAFailedClose) {
    GifFileInfo *gif = OpenBytes(TinyGif());
    ASSERT_NE(gif, nullptr);
    // Closing the handle behind the stream's back makes its close fail.
    close(static_cast<GifDecoderState *>(gif->Private)->Handle);
    // The store is cleared after the handle is closed, so the code checked below comes from
    // DGifCloseFile.
    _GifError = 0;
    EXPECT_EQ(DGifCloseFile(gif), 0);
    EXPECT_EQ(_GifError, DEC_ERR_CLOSE);
}

} // namespace
