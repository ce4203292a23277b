// Helpers of the screen-dump tests: the Hercules memory of this process's
// own shared display (ProcessDisplay, so that a test can put a picture on
// the screen that a program started by the test then dumps), screen
// patterns, and a reader for the dumps.
#pragma once

#include <pixkit/gif.h>

#include <pc/video.h>

#include "gif_reader.h"
#include "process_display.h"
#include "run_program.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixkit::test {

// Page 0 of this process's Hercules memory (32 KiB).
inline unsigned char *HerculesPage() {
    ProcessDisplay();
    return pc_segment(PC_HERC_PAGE0);
}

// Offset of Hercules row y (0..349) in the page.
inline std::size_t HerculesRowOffset(int32_t y) {
    return static_cast<std::size_t>((y % 4) * PC_HERC_BANK_BYTES + (y / 4) * PC_HERC_ROW_BYTES);
}

// The pixel (x, y) of the Hercules page, 0 or 1.
inline unsigned char HerculesPixel(const unsigned char *page, int32_t x, int32_t y) {
    return (page[HerculesRowOffset(y) + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

// A deterministic byte sequence that LZW cannot shorten much.
inline void FillNoise(unsigned char *bytes, std::size_t count, uint32_t seed) {
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(seed >> 24);
    }
}

// Everything a dump holds, read back: the header's fields byte by byte,
// and the pixels through the library's decoder.
struct Dump {
    std::string bytes;
    // logical screen descriptor
    int32_t screen_width = 0, screen_height = 0;
    int packed = 0, background = 0, aspect = 0;
    std::vector<GifColorEntry> map;
    // the one image descriptor
    int32_t left = -1, top = -1, width = 0, height = 0;
    int image_packed = -1;
    int code_size = 0;
    std::vector<std::vector<unsigned char>> rows;
};

inline Dump ReadDump(const std::string &path) {
    Dump d;
    d.bytes = ReadFile(path);
    const auto byte = [&](std::size_t at) {
        if (at >= d.bytes.size()) throw std::runtime_error("ReadDump: " + path + " is too short");
        return static_cast<int>(static_cast<unsigned char>(d.bytes[at]));
    };
    const auto word = [&](std::size_t at) { return byte(at) | (byte(at + 1) << 8); };
    if (d.bytes.compare(0, 6, "GIF87a") != 0) throw std::runtime_error("ReadDump: no GIF87a in " + path);
    d.screen_width = word(6);
    d.screen_height = word(8);
    d.packed = byte(10);
    d.background = byte(11);
    d.aspect = byte(12);
    std::size_t at = 13;
    if (d.packed & 0x80) {
        for (int i = 0; i < (1 << ((d.packed & 7) + 1)); ++i, at += 3)
            d.map.push_back({static_cast<unsigned char>(byte(at)), static_cast<unsigned char>(byte(at + 1)),
                             static_cast<unsigned char>(byte(at + 2))});
    }
    if (byte(at) != 0x2C) throw std::runtime_error("ReadDump: no image descriptor in " + path);
    d.left = word(at + 1);
    d.top = word(at + 3);
    d.width = word(at + 5);
    d.height = word(at + 7);
    d.image_packed = byte(at + 9);
    d.code_size = byte(at + 10);

    GifContents gif = ReadGifFile(path, {.placed = false});
    if (!gif.failure.empty())
        throw std::runtime_error("ReadDump: the decoder fails at " + gif.failure + " of " + path + ", code " +
                                 std::to_string(gif.error));
    if (gif.images.size() != 1 || !gif.extensions.empty())
        throw std::runtime_error("ReadDump: " + path + " holds other records than one image");
    d.rows = gif.images[0].Rows();
    return d;
}

} // namespace pixkit::test
