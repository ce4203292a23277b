// Random pictures through the encoder: every way of handing the pixels over
// gives the same bytes, the bytes are the plain reference coder's, and two
// readers give the pixels back: pixkit's decoder and Pillow.
#include "encode_support.h"
#include "gif_reader.h"

#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using enc_test::Bytes;
using enc_test::Delivery;
using enc_test::Image;
using enc_test::Picture;

namespace fs = std::filesystem;

// Sizes that matter: single pixels, single rows and columns, odd shapes,
// and pictures large enough to fill the code table several times.
const std::pair<int32_t, int32_t> kSizes[] = {{1, 1},  {1, 9},   {9, 1},    {2, 2},   {37, 23},
                                              {64, 64}, {300, 7}, {129, 131}, {400, 300}};

// A picture of one to three images, each with or without a local map of
// 1 to 8 bits; the global map may be missing when the first image has a
// local one. Pixels lie within the image's map, with runs and noise mixed
// so that strings of every length occur.
Picture RandomPicture(std::mt19937 &rng, std::size_t index, bool single_full_image) {
    Picture p;
    const auto [w, h] = kSizes[index % std::size(kSizes)];
    p.width = w, p.height = h;
    p.bits = static_cast<int16_t>(1 + rng() % 8);
    p.color_resolution = static_cast<int16_t>(1 + rng() % 8);
    p.background = static_cast<int16_t>(rng() % (1u << p.bits));
    const std::size_t images = single_full_image ? 1 : 1 + rng() % 3;
    const bool global = single_full_image ? rng() % 2 == 0 : rng() % 4 != 0;
    if (global) p.global = enc_test::RandomMap(p.bits, rng);
    for (std::size_t i = 0; i < images; ++i) {
        Image image;
        image.width = single_full_image ? w : 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
        image.height = single_full_image ? h : 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
        image.left = single_full_image ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(w - image.width + 1));
        image.top = single_full_image ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(h - image.height + 1));
        image.interlace = static_cast<int16_t>(rng() % 2);
        image.bits = static_cast<int16_t>(1 + rng() % 8);
        if (!global && i == 0) image.local = enc_test::RandomMap(image.bits, rng);
        else if (rng() % 2) image.local = enc_test::RandomMap(image.bits, rng);
        if (image.local.empty()) image.bits = p.bits; // indices must fit the map in force
        p.images.push_back(image);
    }
    // The pixels, within the map each image is shown with.
    int16_t map_bits = p.bits;
    for (Image &image : p.images) {
        if (!image.local.empty()) map_bits = image.bits;
        const uint32_t colours = 1u << map_bits;
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        uint32_t run_value = 0;
        for (uint8_t &px : image.pixels) {
            if (rng() % 4 == 0) run_value = rng() % colours;
            px = static_cast<uint8_t>(rng() % 3 == 0 ? rng() % colours : run_value);
        }
    }
    return p;
}

// Reads every image of a GIF file's bytes back with pixkit's decoder, rows
// in stream order, and returns the pixels of each; an extension is a
// failure, as the encoder wrote none.
std::vector<Bytes> DecodeImages(const Bytes &bytes, std::string *failure) {
    pixkit::test::GifContents read = pixkit::test::ReadGifBytes(bytes, {.placed = false});
    *failure = read.extensions.empty() ? read.failure : "unexpected record";
    std::vector<Bytes> images;
    for (pixkit::test::DecodedImage &image : read.images) images.push_back(std::move(image.pixels));
    return images;
}

Bytes Masked(const Bytes &pixels, int code_size) {
    Bytes out = pixels;
    for (uint8_t &p : out) p &= static_cast<uint8_t>((1u << code_size) - 1);
    return out;
}

TEST(EncodeRoundTrip, EveryDeliveryGivesTheReferenceBytesAndTheDecoderReadsThemBack) {
    std::mt19937 rng(20261220);
    for (std::size_t n = 0; n < 60; ++n) {
        const Picture picture = RandomPicture(rng, n, false);
        SCOPED_TRACE("picture " + std::to_string(n) + ", " + std::to_string(picture.width) + " x " +
                     std::to_string(picture.height));
        const Bytes rows = enc_test::Encode(picture, Delivery::Rows);
        EXPECT_EQ(rows, enc_test::ReferenceFile(picture));
        for (Delivery d : {Delivery::RowsWithZeroLength, Delivery::Pixels, Delivery::RandomLengths})
            EXPECT_EQ(enc_test::Encode(picture, d, static_cast<uint32_t>(n)), rows) << enc_test::Name(d);

        std::string failure;
        const std::vector<Bytes> decoded = DecodeImages(rows, &failure);
        ASSERT_EQ(failure, "");
        ASSERT_EQ(decoded.size(), picture.images.size());
        for (std::size_t i = 0; i < decoded.size(); ++i)
            EXPECT_EQ(decoded[i], Masked(picture.images[i].pixels, enc_test::CodeSizeOf(picture, i)))
                << "image " << i;
    }
}

// Pictures of large one-colour areas, where strings grow long and the
// encoder changes how it looks strings up, with bands of noise between them
// that make it change back; tall enough that the code table fills many
// times within each kind of band. Every delivery gives the reference bytes.
TEST(EncodeRoundTrip, LongStringsAndNoiseInBandsGiveTheReferenceBytes) {
    std::mt19937 rng(1720);
    for (int16_t bits : {1, 4, 8}) {
        Picture p;
        p.width = 640, p.height = 720, p.bits = bits;
        p.global = enc_test::RandomMap(bits, rng);
        Image image{0, 0, p.width, p.height, 0, bits, {}, Bytes(std::size_t{640} * 720)};
        const uint32_t colours = 1u << bits;
        for (int32_t y = 0; y < p.height; ++y) {
            const bool noisy = (y / 90) % 2 == 1;
            for (int32_t x = 0; x < p.width; ++x) {
                // Blocks whose edges move a little from row to row, with a
                // stray pixel now and then.
                uint32_t px = static_cast<uint32_t>((x + y / 3) / 48 + y / 45) % colours;
                if (noisy ? rng() % 3 != 0 : rng() % 400 == 0) px = rng() % colours;
                image.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] =
                    static_cast<uint8_t>(px);
            }
        }
        p.images.push_back(image);
        SCOPED_TRACE("bits " + std::to_string(bits));
        const Bytes rows = enc_test::Encode(p, Delivery::Rows);
        EXPECT_EQ(rows, enc_test::ReferenceFile(p));
        for (Delivery d : {Delivery::Pixels, Delivery::RandomLengths})
            EXPECT_EQ(enc_test::Encode(p, d, static_cast<uint32_t>(bits)), rows) << enc_test::Name(d);
    }
}

// Pixels outside the map are masked to the code size, and the decoder
// gives the masked values.
TEST(EncodeRoundTrip, OutOfRangePixelsComeBackMasked) {
    std::mt19937 rng(5);
    Picture p;
    p.width = 50, p.height = 40, p.bits = 3;
    p.global = enc_test::RandomMap(3, rng);
    Image image{0, 0, 50, 40, 0, 3, {}, Bytes(2000)};
    for (uint8_t &px : image.pixels) px = static_cast<uint8_t>(rng());
    p.images.push_back(image);
    std::string failure;
    const std::vector<Bytes> decoded = DecodeImages(enc_test::Encode(p, Delivery::Rows), &failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], Masked(image.pixels, 3));
}

bool PillowAvailable() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

// Pillow reads single-image pictures (one image covering the screen, with a
// global or a local map, interlaced or not) to the same colours: for each
// picture the test writes NAME.gif and NAME.rgb (the expected colour of
// every pixel), and a script compares.
TEST(EncodeRoundTrip, PillowReadsTheSameColours) {
    if (!PillowAvailable()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    const fs::path dir = fs::temp_directory_path() / ("pixkit-enc-pillow-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(1989);
    for (std::size_t n = 0; n < 40; ++n) {
        const Picture picture = RandomPicture(rng, n, true);
        const Bytes bytes = enc_test::Encode(picture, Delivery::Rows);
        const std::string name = (dir / ("p" + std::to_string(n))).string();
        pixkit::test::WriteBytes(name + ".gif", bytes);
        const Image &image = picture.images[0];
        const enc_test::ColorMap &map = image.local.empty() ? picture.global : image.local;
        // Pillow gives rows top to bottom; the pixels are in stream order.
        std::vector<char> rgb(image.pixels.size() * 3);
        const std::vector<int> rows = pixkit::test::RowOrder(image.height, image.interlace != 0);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            const GifColorEntry c = map[image.pixels[i]];
            const std::size_t at = (static_cast<std::size_t>(rows[i / static_cast<std::size_t>(image.width)]) *
                                        static_cast<std::size_t>(image.width) +
                                    i % static_cast<std::size_t>(image.width)) * 3;
            rgb[at] = static_cast<char>(c.Red), rgb[at + 1] = static_cast<char>(c.Green), rgb[at + 2] = static_cast<char>(c.Blue);
        }
        std::ofstream(name + ".rgb", std::ios::binary).write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    }
    const std::string command = std::string("/usr/bin/python3 ") + PIXKIT_SOURCE_DIR +
                                "/tests/encode/pillow_check.py " + dir.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove_all(dir);
}

} // namespace
