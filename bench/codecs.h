/*
 * bench/codecs.h - the codecs that bench/compare.py times side by side in
 * one process, one C entry each, built into the module bench_codecs.
 *
 * A decoder entry reads the file at `path` (open, read, decode every frame,
 * close), as a viewer does; with `out` not NULL it also hands back every
 * frame's colour indices (each frame's own rectangle, rows top to bottom,
 * frames one after another; at most `capacity` bytes), which is how the
 * bench checks that every decoder produced the same pixels. It returns the
 * number of pixels of all frames, or -1 when the file does not decode.
 * stb_image composes each frame onto the screen as RGBA and gives no
 * indices: its entry hands back those screens, one after another, and
 * returns the pixels of all of them.
 *
 * bench_time_decode and bench_time_encode run one entry `repeats` times and
 * return the seconds it took, timed here so that the call from Python costs
 * nothing of the figure.
 */
#ifndef PIXKIT_BENCH_CODECS_H
#define PIXKIT_BENCH_CODECS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The whole file in memory (free() it), or NULL when it cannot be read:
 * how the peers that decode from memory read it. */
unsigned char *bench_read_file(const char *path, long *size);

typedef long (*BenchDecoder)(const char *path, unsigned char *out, long capacity);

long bench_decode_pixkit(const char *path, unsigned char *out, long capacity);
long bench_decode_stb(const char *path, unsigned char *out, long capacity); /* RGBA screens */
long bench_decode_wuffs(const char *path, unsigned char *out, long capacity);

/* Why stb_image refused the last file it refused. */
const char *bench_stb_failure(void);

/* The decoder of that name ("pixkit", "stb", "wuffs"), or NULL when it is
 * not built in (Wuffs, when its source was absent). */
BenchDecoder bench_decoder(const char *name);

/* Seconds for `repeats` decodes of the file, or -1 when one failed. */
double bench_time_decode(const char *name, const char *path, long repeats);

/* Writes one image with pixkit's encoder into an in-memory file: `pixels`
 * holds its rows in stream order (interlaced order when `interlaced`),
 * `palette` 3 << bits bytes. With `out` not NULL, hands back the GIF
 * written (at most `capacity` bytes). Returns its size, or -1. */
long bench_encode_pixkit(const unsigned char *pixels, int width, int height, int bits,
                         const unsigned char *palette, int interlaced, unsigned char *out, long capacity);

/* Seconds for `repeats` such encodes, or -1 when one failed. */
double bench_time_encode(const unsigned char *pixels, int width, int height, int bits,
                         const unsigned char *palette, int interlaced, long repeats);

#ifdef __cplusplus
}
#endif

#endif
