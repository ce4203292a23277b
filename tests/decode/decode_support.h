// Helpers for the decoder tests: opening a decoder on bytes held in memory,
// building GIF streams field by field, and a plain reference LZW encoder
// that produces image data for any pixels.
#pragma once

#include <pixkit/gif.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace decode_test {

using Bytes = std::vector<unsigned char>;

// Opens a decoder on `bytes` through an in-memory file.
inline GifFileInfo *OpenBytes(const Bytes &bytes) {
    const int fd = memfd_create("gif", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return DGifOpenFileHandle(static_cast<int16_t>(fd));
}

// Opens `bytes` and reads the first image descriptor.
inline GifFileInfo *OpenAtImage(const Bytes &bytes) {
    GifFileInfo *gif = OpenBytes(bytes);
    if (gif == nullptr) return nullptr;
    GifRecordKind kind;
    if (!DGifGetRecordType(gif, &kind) || kind != RECORD_IMAGE_DESC || !DGifGetImageDesc(gif)) {
        DGifCloseFile(gif);
        return nullptr;
    }
    return gif;
}

inline Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds a GIF stream part by part.
struct GifBuilder {
    Bytes bytes;

    GifBuilder &Raw(std::initializer_list<int> values) {
        for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    GifBuilder &Append(const Bytes &more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    GifBuilder &Word(int value) { return Raw({value & 0xFF, (value >> 8) & 0xFF}); }
    GifBuilder &Header(const char *signature = "GIF89a") {
        bytes.insert(bytes.end(), signature, signature + 6);
        return *this;
    }
    GifBuilder &Screen(int width, int height, int packed, int background = 0) {
        return Word(width).Word(height).Raw({packed, background, 0});
    }
    // `count` entries (r, g, b) = (i, 2i, 3i).
    GifBuilder &ColorTable(int count) {
        for (int i = 0; i < count; ++i) Raw({i, 2 * i, 3 * i});
        return *this;
    }
    GifBuilder &Image(int left, int top, int width, int height, int packed) {
        return Raw({0x2C}).Word(left).Word(top).Word(width).Word(height).Raw({packed});
    }
    // Data split into sub-blocks of at most `block` bytes, then the
    // zero-length sub-block.
    GifBuilder &SubBlocks(const Bytes &data, std::size_t block = 255, bool terminate = true) {
        for (std::size_t at = 0; at < data.size(); at += block) {
            const std::size_t n = std::min(block, data.size() - at);
            bytes.push_back(static_cast<unsigned char>(n));
            bytes.insert(bytes.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        }
        if (terminate) bytes.push_back(0);
        return *this;
    }
    GifBuilder &Trailer() { return Raw({0x3B}); }
};

// Packs codes least significant bit first, each code with the width that
// the decoder expects at that point (counting every code read, and
// restarting at a clear code).
inline Bytes PackCodes(const std::vector<int> &codes, int min_code_size) {
    const int clear = 1 << min_code_size, end = clear + 1;
    int width = min_code_size + 1, counter = end + 1;
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<unsigned char>(acc));
            acc >>= 8;
            bits -= 8;
        }
        ++counter;
        if (counter > (1 << width) && width < 12) ++width;
        if (code == clear) width = min_code_size + 1, counter = end + 1;
    }
    if (bits > 0) out.push_back(static_cast<unsigned char>(acc));
    return out;
}

struct LzwOptions {
    bool clear_first = true;     // begin with a clear code
    bool clear_when_full = true; // clear once slot 4095 is taken; else go on at width 12
    bool end_code = true;        // finish with the end code
};

// A plain LZW encoder (a map from (prefix, pixel) to code), for test data.
inline std::vector<int> EncodeLzw(const Bytes &pixels, int min_code_size, LzwOptions options = {}) {
    const int clear = 1 << min_code_size, end = clear + 1;
    std::vector<int> codes;
    std::map<std::pair<int, int>, int> table;
    int next = end + 1;
    if (options.clear_first) codes.push_back(clear);
    int current = -1;
    for (unsigned char pixel : pixels) {
        if (current < 0) {
            current = pixel;
            continue;
        }
        auto found = table.find({current, pixel});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.push_back(current);
        if (next <= 4095) {
            table[{current, pixel}] = next++;
        } else if (options.clear_when_full) {
            codes.push_back(clear);
            table.clear();
            next = end + 1;
        }
        current = pixel;
    }
    if (current >= 0) codes.push_back(current);
    if (options.end_code) codes.push_back(end);
    return codes;
}

// A whole single-image GIF with a global map of 2^bits entries.
inline Bytes MakeGif(int width, int height, const Bytes &pixels, int bits, bool interlaced = false,
                     LzwOptions options = {}) {
    const int min_code_size = bits < 2 ? 2 : bits;
    GifBuilder gif;
    gif.Header().Screen(width, height, 0x80 | ((bits - 1) << 4) | (bits - 1)).ColorTable(1 << bits);
    gif.Image(0, 0, width, height, interlaced ? 0x40 : 0x00).Raw({min_code_size});
    gif.SubBlocks(PackCodes(EncodeLzw(pixels, min_code_size, options), min_code_size)).Trailer();
    return gif.bytes;
}

// The rows of an interlaced image come in four passes: every 8th row from
// row 0, every 8th from 4, every 4th from 2, every 2nd from 1.
struct InterlacePass {
    int first, step;
};
inline constexpr InterlacePass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// The stored row order of an image of `height` rows.
inline std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
    } else {
        for (const InterlacePass &pass : kInterlacePasses)
            for (int y = pass.first; y < height; y += pass.step) order.push_back(y);
    }
    return order;
}

// One decoded image: its descriptor fields and its pixels in display order.
struct DecodedImage {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    Bytes pixels;
};

// Reads every record of an open stream as the viewers do: images row by
// row (placed by the interlace passes), extensions to their end. Returns
// the code of the first failure, or 0 when the trailer was reached.
inline int16_t ReadAll(GifFileInfo *gif, std::vector<DecodedImage> *images = nullptr) {
    for (;;) {
        GifRecordKind kind = RECORD_UNDEFINED;
        if (!DGifGetRecordType(gif, &kind)) return _GifError;
        if (kind == RECORD_TERMINATE) return 0;
        if (kind == RECORD_EXTENSION) {
            int16_t code = 0;
            unsigned char *block = nullptr;
            if (!DGifGetExtension(gif, &code, &block)) return _GifError;
            while (block != nullptr)
                if (!DGifGetExtensionNext(gif, &block)) return _GifError;
            continue;
        }
        if (!DGifGetImageDesc(gif)) return _GifError;
        DecodedImage image;
        image.left = gif->ImageLeft, image.top = gif->ImageTop;
        image.width = gif->ImageWidth, image.height = gif->ImageHeight;
        image.interlaced = gif->ImageInterlace != 0;
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
        // (An image without pixels has no row to ask for: the next record
        // request reads past its data.)
        for (int y : RowOrder(image.height, image.interlaced))
            if (!DGifGetLine(gif, image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width))
                return _GifError;
        if (images) images->push_back(std::move(image));
    }
}

// Opens, reads everything and closes; the code of the first failure or 0.
inline int16_t DecodeBytes(const Bytes &bytes, std::vector<DecodedImage> *images = nullptr) {
    GifFileInfo *gif = OpenBytes(bytes);
    if (gif == nullptr) return _GifError;
    const int16_t result = ReadAll(gif, images);
    DGifCloseFile(gif);
    return result;
}

} // namespace decode_test
