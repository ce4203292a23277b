// Encodes a picture made from the input, twice (whole rows, and requests of
// lengths taken from the input), checks that both give the same bytes, then
// decodes the stream with pixkit's decoder and checks that every image comes
// back as the masked pixels that went in.
//
// Input: a header of 4 bytes, then per image 6 bytes, then the pixel bytes,
// used cyclically.
//   byte 0: screen bits per pixel (low 3 bits + 1), global map (bit 3),
//           number of images (bits 4..5, + 1)
//   bytes 1, 2: screen width and height - 1 (0..255 each, + 1)
//   byte 3: seed of the request lengths
//   per image: width - 1, height - 1 (each scaled to fit the screen), left, top,
//           flags (bits 0..2: bits per pixel - 1; bit 3: local map; bit 4: interlace),
//           a byte mixed into its pixels
#include <pixkit/gif.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Image {
    int32_t left, top, width, height;
    int16_t bits, interlace;
    bool local;
    std::vector<unsigned char> pixels;
};

struct Picture {
    int32_t width, height;
    int16_t bits;
    bool global;
    std::vector<Image> images;
    uint8_t seed;
};

std::vector<GifColorEntry> MapOf(int16_t bits) {
    std::vector<GifColorEntry> map(std::size_t{1} << bits);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i * 3), static_cast<unsigned char>(i * 7)};
    return map;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// Writes the picture to a fresh in-memory file; returns its bytes. `split`
// hands the pixels over in requests of varying length instead of rows.
std::vector<unsigned char> Encode(const Picture &p, bool split) {
    const int fd = ::memfd_create("encode_fuzzer", 0);
    Check(fd >= 0);
    GifFileInfo *gif = EGifOpenFileHandle(static_cast<int16_t>(::dup(fd)));
    Check(gif != nullptr);
    const std::vector<GifColorEntry> global = MapOf(p.bits);
    Check(EGifPutScreenDesc(gif, p.width, p.height, 8, 0, p.bits, p.global ? global.data() : nullptr) == 1);
    uint32_t lengths = p.seed * 2654435761u + 1;
    for (const Image &image : p.images) {
        const std::vector<GifColorEntry> local = MapOf(image.bits);
        const int16_t status = EGifPutImageDesc(gif, image.left, image.top, image.width, image.height,
                                                image.interlace, image.bits, image.local ? local.data() : nullptr);
        Check(status == 1);
        std::vector<unsigned char> pixels = image.pixels;
        std::size_t at = 0;
        while (at < pixels.size()) {
            std::size_t n = static_cast<std::size_t>(image.width);
            if (split) {
                lengths = lengths * 1103515245u + 12345u;
                n = std::min<std::size_t>(pixels.size() - at, 1 + (lengths >> 16) % 300);
            }
            Check((n == 1 ? EGifPutPixel(gif, pixels[at]) : EGifPutLine(gif, pixels.data() + at, static_cast<int32_t>(n))) == 1);
            at += n;
        }
    }
    // One pixel too many is refused, writes nothing, and blocks the next
    // image descriptor, which writes nothing either.
    Check(EGifPutPixel(gif, 0) == 0 && _GifError == ENC_ERR_TOO_MANY_PIXELS);
    Check(EGifPutImageDesc(gif, 0, 0, 1, 1, 0, 1, nullptr) == 0 && _GifError == ENC_ERR_IMAGE_ACTIVE);
    Check(EGifCloseFile(gif) == 1);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
    Check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    Picture p;
    p.bits = static_cast<int16_t>((data[0] & 7) + 1);
    p.global = data[0] & 8;
    const std::size_t count = ((data[0] >> 4) & 3) + 1;
    p.width = data[1] + 1;
    p.height = data[2] + 1;
    p.seed = data[3];
    std::size_t at = 4;
    if (size < at + 6 * count) return 0;
    const uint8_t *pixels = data + at + 6 * count;
    const std::size_t pixel_bytes = size - (at + 6 * count);
    std::size_t next_pixel = 0;
    bool any_local = false;
    for (std::size_t i = 0; i < count; ++i, at += 6) {
        Image image;
        image.width = 1 + data[at] * p.width / 256;
        image.height = 1 + data[at + 1] * p.height / 256;
        image.left = data[at + 2] % (p.width - image.width + 1);
        image.top = data[at + 3] % (p.height - image.height + 1);
        image.bits = static_cast<int16_t>((data[at + 4] & 7) + 1);
        image.local = data[at + 4] & 8;
        image.interlace = (data[at + 4] & 16) ? 1 : 0;
        any_local |= image.local;
        if (!p.global && !any_local) image.local = any_local = true; // some map must exist
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        for (std::size_t k = 0; k < image.pixels.size(); ++k, ++next_pixel)
            image.pixels[k] = static_cast<unsigned char>(
                (pixel_bytes ? pixels[next_pixel % pixel_bytes] : 0) ^ (data[at + 5] & (k * 31 >> 4)));
        p.images.push_back(std::move(image));
    }

    const std::vector<unsigned char> rows = Encode(p, false);
    Check(Encode(p, true) == rows);

    // Decode it back.
    const int fd = ::memfd_create("encode_fuzzer_read", 0);
    Check(fd >= 0 && ::write(fd, rows.data(), rows.size()) == static_cast<ssize_t>(rows.size()));
    ::lseek(fd, 0, SEEK_SET);
    GifFileInfo *gif = DGifOpenFileHandle(static_cast<int16_t>(fd));
    Check(gif != nullptr);
    Check(gif->ScreenWidth == p.width && gif->ScreenHeight == p.height);
    int code_size = p.bits;
    bool had_local = false;
    for (const Image &image : p.images) {
        GifRecordKind kind;
        Check(DGifGetRecordType(gif, &kind) == 1 && kind == RECORD_IMAGE_DESC);
        Check(DGifGetImageDesc(gif) == 1);
        Check(gif->ImageWidth == image.width && gif->ImageHeight == image.height);
        if (image.local || had_local) code_size = image.bits; // a local copy stays in force
        had_local |= image.local;
        const int size = code_size < 2 ? 2 : code_size;
        const unsigned char mask = static_cast<unsigned char>((1u << size) - 1);
        std::vector<unsigned char> row(static_cast<std::size_t>(image.width));
        for (int32_t y = 0; y < image.height; ++y) {
            Check(DGifGetLine(gif, row.data(), image.width) == 1);
            for (int32_t x = 0; x < image.width; ++x)
                Check(row[x] == (image.pixels[static_cast<std::size_t>(y) * image.width + x] & mask));
        }
    }
    GifRecordKind kind;
    Check(DGifGetRecordType(gif, &kind) == 1 && kind == RECORD_TERMINATE);
    Check(DGifCloseFile(gif) == 1);
    return 0;
}
