// A plain reference LZW coder for test data: an encoder with a std::map
// dictionary that lists the codes for any pixels, the packing of codes into
// bytes at the widths a decoder reads them with, and the reverse, a plain
// decoder that reads a code stream back, listing its codes with their
// widths. (LiteralLzw, in literal_lzw.h, is the other way round: a model of
// the library's own decoder, step by step and state field by state field.)
#pragma once

#include <pixkit/gif.h>

#include "test_gif.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pixkit::test {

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
    bool clear_when_full = true; // clear once the table is full; else go on at width 12
    bool end_code = true;        // finish with the end code
    int last_code = 4095;        // the last table slot filled before it counts as full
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
        if (next <= options.last_code) {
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

// The image data (code-size byte, sub-blocks, zero byte) that pixkit's
// encoder must write for these pixels: each pixel masked to the code size,
// and the table cleared when its next slot would be 4095.
inline Bytes ReferenceImageData(const Bytes &pixels, int code_size) {
    Bytes masked = pixels;
    for (unsigned char &p : masked) p &= static_cast<unsigned char>((1u << code_size) - 1);
    Bytes out{static_cast<unsigned char>(code_size)};
    const Bytes data = SubBlocks(PackCodes(EncodeLzw(masked, code_size, {.last_code = 4094}), code_size));
    out.insert(out.end(), data.begin(), data.end());
    return out;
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

struct Code {
    uint32_t value;
    int width;
};

// What the plain decoder made of a raw code stream.
struct PlainDecoded {
    std::vector<Code> codes; // every code read, with its width, up to and including the end code
    Bytes pixels;            // the pixels of the codes up to the first fault
    std::string fault;       // empty, or the first fault: a code not in the table, no end code
    std::size_t used = 0;    // bytes of the data read
};

// A plain LZW decoder: a table of whole strings, codes read least
// significant bit first, one bit wider once the table reaches 2^width (12
// bits at most). After a code that is not in the table it lists the codes
// without decoding them.
inline PlainDecoded DecodePlain(const Bytes &data, int code_size) {
    const uint32_t clear = 1u << code_size, end = clear + 1;
    PlainDecoded result;
    std::vector<Bytes> table;
    const auto reset = [&] {
        table.assign(end + 1, Bytes{});
        for (uint32_t i = 0; i < clear; ++i) table[i] = {static_cast<unsigned char>(i)};
    };
    reset();
    int width = code_size + 1;
    uint64_t bits = 0;
    int count = 0;
    long previous = -1;
    for (std::size_t &at = result.used;;) {
        while (count < width && at < data.size()) bits |= uint64_t{data[at++]} << count, count += 8;
        if (count < width) {
            if (result.fault.empty()) result.fault = "the data end before the end code";
            return result;
        }
        const uint32_t code = static_cast<uint32_t>(bits & ((1u << width) - 1));
        bits >>= width, count -= width;
        result.codes.push_back({code, width});
        if (code == end) return result;
        if (code == clear) {
            reset(), width = code_size + 1, previous = -1;
            continue;
        }
        // Until the first fault every code read, `previous` too, is in the
        // table; after it the table only grows, by empty strings.
        Bytes string;
        if (result.fault.empty()) {
            const std::size_t p = static_cast<std::size_t>(previous);
            if (code < table.size() && (code < clear || code > end)) string = table[code];
            else if (code == table.size() && previous >= 0) string = table[p], string.push_back(table[p][0]);
            else result.fault = "code " + std::to_string(code) + " is not in the table";
        }
        result.pixels.insert(result.pixels.end(), string.begin(), string.end());
        if (previous >= 0 && table.size() < 4096) {
            Bytes longer;
            if (!string.empty()) longer = table[static_cast<std::size_t>(previous)], longer.push_back(string[0]);
            table.push_back(longer);
        }
        previous = code;
        if (table.size() >= (1u << width) && width < 12) ++width;
    }
}

// Reads the image data starting at data[at] (the code-size byte) the way a
// GIF decoder does and lists every code with the width it was read at, up
// to and including the end code. *after receives the offset just past the
// zero-length sub-block.
inline std::vector<Code> ListCodes(const Bytes &file, std::size_t at, std::size_t *after = nullptr) {
    const int code_size = file.at(at++);
    const Bytes data = JoinSubBlocks(file, &at);
    if (after) *after = at;
    return DecodePlain(data, code_size).codes;
}

} // namespace pixkit::test
