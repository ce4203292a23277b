// The shared parts of bench/codecs.h: reading a file, finding a decoder by
// name, and the timing loop.
#include "codecs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Decoders that work from memory load their file here on every call, so the timing loop below,
// which looks its decoder up only once, counts that read as well.
extern "C" unsigned char *bench_read_file(const char *path, long *size) {
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    unsigned char *bytes = nullptr;
    // The offset at the end of the file is its length; without the seek back, the read would start
    // there and get nothing.
    if (std::fseek(file, 0, SEEK_END) == 0 && (*size = std::ftell(file)) >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        const auto length = static_cast<std::size_t>(*size);
        bytes = static_cast<unsigned char *>(std::malloc(length + 1)); // one byte more: an empty file is no NULL
        // A short read fails as a whole, though `*size` keeps the length found.
        if (bytes != nullptr && std::fread(bytes, 1, length, file) != length) {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    std::fclose(file);
    return bytes;
}

extern "C" BenchDecoder bench_decoder(const char *name) {
    if (std::strcmp(name, "pixkit") == 0) return bench_decode_pixkit;
    if (std::strcmp(name, "stb") == 0) return bench_decode_stb;
#ifdef PIXKIT_BENCH_WUFFS
    if (std::strcmp(name, "wuffs") == 0) return bench_decode_wuffs;
#endif
    return nullptr;
}

extern "C" double bench_time_decode(const char *name, const char *path, long repeats) {
    const BenchDecoder decode = bench_decoder(name);
    if (decode == nullptr) return -1;
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    // A null `out` leaves the copying of pixels out of the time. The first failure ends the loop
    // and makes the result -1; zero repeats still count as success.
    for (long i = 0; ok && i < repeats; ++i) ok = decode(path, nullptr, 0) >= 0;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return ok ? taken.count() : -1;
}
