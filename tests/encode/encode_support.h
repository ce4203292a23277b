// Helpers of the encoder tests: scratch files, pictures described as data,
// the ways of handing pixels over, a plain reference LZW coder and a code
// lister that reads an image's code stream back with its widths.
#pragma once

#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace enc_test {

using Bytes = std::vector<uint8_t>;

// A file of its own in the temporary directory, removed at the end.
class ScratchFile {
public:
    ScratchFile() {
        const char *dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pixkit-enc-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const std::string &path() const { return path_; }
    const char *c_str() const { return path_.c_str(); }
    Bytes Read() const {
        std::ifstream in(path_, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ----------------------------------------------------------------- pictures

using ColorMap = std::vector<GifColorEntry>;

struct Image {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int16_t interlace = 0;
    int16_t bits = 8;
    ColorMap local; // empty: none
    Bytes pixels;   // width * height, in the order they are written
};

struct Picture {
    int32_t width = 0, height = 0;
    int16_t color_resolution = 8, background = 0, bits = 8;
    ColorMap global; // empty: none
    std::vector<Image> images;
};

inline ColorMap RandomMap(int16_t bits, std::mt19937 &rng) {
    ColorMap map(std::size_t{1} << bits);
    for (GifColorEntry &c : map)
        c = {static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
             static_cast<unsigned char>(rng())};
    return map;
}

// The code size an image is compressed with, as the encoder chooses it.
inline int CodeSizeOf(const Picture &picture, std::size_t image_index) {
    int size = picture.bits;
    for (std::size_t i = 0; i <= image_index; ++i) // a local map copy stays
        if (!picture.images[i].local.empty()) size = picture.images[image_index].bits;
    return size < 2 ? 2 : size;
}

// How the pixels of each image are handed to the encoder.
enum class Delivery { Rows, RowsWithZeroLength, Pixels, RandomLengths };

inline const char *Name(Delivery d) {
    switch (d) {
    case Delivery::Rows: return "rows";
    case Delivery::RowsWithZeroLength: return "rows of length 0";
    case Delivery::Pixels: return "single pixels";
    case Delivery::RandomLengths: return "random lengths";
    }
    return "?";
}

// Writes the picture through the encoder and returns the file's bytes; every
// call must succeed.
inline Bytes Encode(const Picture &picture, Delivery delivery, uint32_t seed = 1) {
    ScratchFile file;
    GifFileInfo *gif = EGifOpenFileName(file.c_str(), 0);
    EXPECT_NE(gif, nullptr);
    if (!gif) return {};
    EXPECT_EQ(EGifPutScreenDesc(gif, picture.width, picture.height, picture.color_resolution,
                                picture.background, picture.bits,
                                picture.global.empty() ? nullptr : picture.global.data()),
              1);
    std::mt19937 rng(seed);
    for (const Image &image : picture.images) {
        EXPECT_EQ(EGifPutImageDesc(gif, image.left, image.top, image.width, image.height,
                                   image.interlace, image.bits,
                                   image.local.empty() ? nullptr : image.local.data()),
                  1);
        Bytes pixels = image.pixels; // the encoder masks what it is given
        const std::size_t total = pixels.size();
        std::size_t at = 0;
        while (at < total) {
            std::size_t n = 1;
            int16_t status = 0;
            switch (delivery) {
            case Delivery::Rows:
            case Delivery::RowsWithZeroLength:
                n = static_cast<std::size_t>(image.width);
                status = EGifPutLine(gif, pixels.data() + at,
                                     delivery == Delivery::Rows ? static_cast<int32_t>(n) : 0);
                break;
            case Delivery::Pixels: status = EGifPutPixel(gif, pixels[at]); break;
            case Delivery::RandomLengths:
                n = std::min<std::size_t>(total - at, 1 + rng() % 700);
                status = EGifPutLine(gif, pixels.data() + at, static_cast<int32_t>(n));
                break;
            }
            EXPECT_EQ(status, 1) << Name(delivery) << " at pixel " << at;
            if (status != 1) break;
            at += n;
        }
    }
    EXPECT_EQ(EGifCloseFile(gif), 1);
    return file.Read();
}

// ------------------------------------------------------ reference LZW coder

// The image data (code-size byte, sub-blocks, zero byte) that the encoder
// must write for these pixels, worked out plainly: a std::map dictionary,
// one code at a time, the same rules for the table reset at 4095 and for
// the width growth.
inline Bytes ReferenceImageData(const Bytes &pixels, int code_size) {
    const uint32_t clear = 1u << code_size, end = clear + 1;
    std::map<uint32_t, uint32_t> strings;
    uint32_t next = end + 1, width = code_size + 1;
    Bytes data;
    uint64_t bits = 0;
    int bit_count = 0;
    const auto emit = [&](uint32_t code) {
        bits |= uint64_t{code} << bit_count;
        bit_count += static_cast<int>(width);
        for (; bit_count >= 8; bit_count -= 8, bits >>= 8) data.push_back(bits & 0xFF);
        if (next >= (1u << width) && code <= 4095) ++width;
    };
    const uint8_t mask = static_cast<uint8_t>((1u << code_size) - 1);
    emit(clear);
    bool have = false;
    uint32_t current = 0;
    for (uint8_t raw : pixels) {
        const uint32_t p = raw & mask;
        if (!have) {
            current = p, have = true;
            continue;
        }
        const uint32_t key = current * 256 + p;
        if (auto found = strings.find(key); found != strings.end()) {
            current = found->second;
            continue;
        }
        emit(current);
        current = p;
        if (next >= 4095) {
            emit(clear);
            strings.clear();
            next = end + 1;
            width = code_size + 1;
        } else {
            strings[key] = next++;
        }
    }
    if (have) emit(current);
    emit(end);
    if (bit_count > 0) data.push_back(bits & 0xFF);

    Bytes out{static_cast<uint8_t>(code_size)};
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
    return out;
}

// The descriptor bytes and image data of a whole picture, as the encoder
// must write them.
inline Bytes ReferenceFile(const Picture &picture) {
    const auto word = [](Bytes &b, int32_t v) {
        b.push_back(v & 0xFF);
        b.push_back((v >> 8) & 0xFF);
    };
    const auto map_bytes = [](Bytes &b, const ColorMap &map) {
        for (const GifColorEntry &c : map) b.insert(b.end(), {c.Red, c.Green, c.Blue});
    };
    Bytes b{'G', 'I', 'F', '8', '7', 'a'};
    word(b, picture.width);
    word(b, picture.height);
    b.push_back(static_cast<uint8_t>((picture.global.empty() ? 0 : 0x80) |
                                     ((picture.color_resolution - 1) << 4) | (picture.bits - 1)));
    b.push_back(static_cast<uint8_t>(picture.background));
    b.push_back(0);
    map_bytes(b, picture.global);
    for (std::size_t i = 0; i < picture.images.size(); ++i) {
        const Image &image = picture.images[i];
        b.push_back(0x2C);
        word(b, image.left);
        word(b, image.top);
        word(b, image.width);
        word(b, image.height);
        b.push_back(static_cast<uint8_t>((image.local.empty() ? 0 : 0x80) |
                                         (image.interlace ? 0x40 : 0) | (image.bits - 1)));
        map_bytes(b, image.local);
        const Bytes data = ReferenceImageData(image.pixels, CodeSizeOf(picture, i));
        b.insert(b.end(), data.begin(), data.end());
    }
    b.push_back(0x3B);
    return b;
}

// ------------------------------------------------------------- code lister

struct Code {
    uint32_t value;
    int width;
};

// Reads the image data starting at data[at] (the code-size byte) the way a
// GIF decoder does and lists every code with the width it was read at, up
// to and including the end code. *after receives the offset just past the
// zero-length sub-block.
inline std::vector<Code> ListCodes(const Bytes &file, std::size_t at, std::size_t *after = nullptr) {
    const int code_size = file.at(at++);
    Bytes data;
    for (uint8_t n; (n = file.at(at++)) != 0; at += n)
        data.insert(data.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + n));
    if (after) *after = at;

    const uint32_t clear = 1u << code_size, end = clear + 1;
    std::vector<Code> codes;
    int width = code_size + 1;
    uint32_t next = end + 1;
    bool first = true;
    uint64_t bits = 0;
    int bit_count = 0;
    std::size_t byte = 0;
    for (;;) {
        while (bit_count < width && byte < data.size()) bits |= uint64_t{data[byte++]} << bit_count, bit_count += 8;
        if (bit_count < width) break;
        const uint32_t code = bits & ((1u << width) - 1);
        bits >>= width;
        bit_count -= width;
        codes.push_back({code, width});
        if (code == end) break;
        if (code == clear) {
            width = code_size + 1, next = end + 1, first = true;
            continue;
        }
        if (!first) ++next; // the decoder's table grows by one per code
        first = false;
        if (next >= (1u << width) && width < 12) ++width;
    }
    return codes;
}

} // namespace enc_test
