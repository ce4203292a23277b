// stb_image's entry of bench/codecs.h. stb_image decodes every frame of a
// GIF (each composed onto the screen, as RGBA) only through its animation
// call, from memory: the entry reads the file into memory first.
#include "codecs.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" long bench_decode_stb(const char *path, unsigned char *out, long capacity) {
    long size = 0;
    unsigned char *bytes = bench_read_file(path, &size);
    if (bytes == nullptr) return -1;
    int width = 0, height = 0, frames = 0, channels = 0;
    int *delays = nullptr;
    unsigned char *pixels = stbi_load_gif_from_memory(bytes, static_cast<int>(size), &delays, &width, &height,
                                                      &frames, &channels, 0);
    std::free(bytes);
    if (pixels == nullptr) return -1;
    const long screens = static_cast<long>(width) * height * frames;
    if (out != nullptr) std::memcpy(out, pixels, static_cast<std::size_t>(std::min(capacity, 4 * screens)));
    stbi_image_free(pixels);
    stbi_image_free(delays);
    return screens;
}

extern "C" const char *bench_stb_failure() { return stbi_failure_reason(); }
