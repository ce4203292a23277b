/* Wuffs' entry of bench/codecs.h, as Wuffs' own example programs use its
 * GIF decoder: the file read into memory, every frame decoded onto one
 * screen of colour indices (WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
 * the indices pixkit's DGifGetLine gives). */
#include "codecs.h"

#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include "wuffs-v0.4.c"

#include <stdlib.h>
#include <string.h>

static int succeeded(wuffs_base__status status) { return wuffs_base__status__is_ok(&status); }

/* Appends the frame's rectangle of the screen to `out`. */
static void copy_frame(const wuffs_base__frame_config *frame, const unsigned char *screen, long width,
                       unsigned char *out, long capacity, long *written) {
    wuffs_base__rect_ie_u32 r = wuffs_base__frame_config__bounds(frame);
    for (long y = r.min_incl_y; y < (long)r.max_excl_y; ++y) {
        long n = (long)(r.max_excl_x - r.min_incl_x);
        if (n > capacity - *written) n = capacity - *written;
        if (n <= 0) return;
        memcpy(out + *written, screen + y * width + r.min_incl_x, (size_t)n);
        *written += n;
    }
}

/* Decodes every frame of `src` onto the screen; returns the pixels of all
 * frames or -1. */
static long decode_frames(wuffs_gif__decoder *decoder, wuffs_base__io_buffer *src, wuffs_base__pixel_buffer *screen,
                          wuffs_base__slice_u8 work, unsigned char *out, long capacity) {
    long pixels = 0, written = 0;
    const wuffs_base__table_u8 indices = wuffs_base__pixel_buffer__plane(screen, 0);
    for (;;) {
        wuffs_base__frame_config frame;
        wuffs_base__status status = wuffs_gif__decoder__decode_frame_config(decoder, &frame, src);
        if (status.repr == wuffs_base__note__end_of_data) return pixels;
        if (!wuffs_base__status__is_ok(&status) ||
            !succeeded(
                wuffs_gif__decoder__decode_frame(decoder, screen, src, WUFFS_BASE__PIXEL_BLEND__SRC, work, NULL)))
            return -1;
        wuffs_base__rect_ie_u32 r = wuffs_base__frame_config__bounds(&frame);
        pixels += (long)wuffs_base__rect_ie_u32__width(&r) * (long)wuffs_base__rect_ie_u32__height(&r);
        if (out != NULL) copy_frame(&frame, indices.ptr, (long)indices.stride, out, capacity, &written);
    }
}

/* Reads the screen's size, makes a screen of colour indices and the work
 * buffer Wuffs asks for (none, for GIF: still asked, as its examples do),
 * and decodes every frame onto it. */
static long decode_image(wuffs_gif__decoder *decoder, wuffs_base__io_buffer *src, unsigned char *out, long capacity) {
    wuffs_base__image_config image;
    if (!succeeded(wuffs_gif__decoder__decode_image_config(decoder, &image, src))) return -1;
    const uint32_t width = wuffs_base__pixel_config__width(&image.pixcfg);
    const uint32_t height = wuffs_base__pixel_config__height(&image.pixcfg);
    wuffs_base__pixel_config__set(&image.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                  WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
    /* The palette's 1024 bytes come first, then the indices. */
    const size_t size = WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH + (size_t)width * height;
    const size_t work_size = (size_t)wuffs_gif__decoder__workbuf_len(decoder).max_incl;
    unsigned char *memory = malloc(size);
    unsigned char *work = work_size ? malloc(work_size) : NULL;
    wuffs_base__pixel_buffer screen;
    long pixels = -1;
    if (memory != NULL && (work_size == 0 || work != NULL) &&
        succeeded(wuffs_base__pixel_buffer__set_from_slice(&screen, &image.pixcfg,
                                                           wuffs_base__make_slice_u8(memory, size))))
        pixels = decode_frames(decoder, src, &screen, wuffs_base__make_slice_u8(work, work_size), out, capacity);
    free(work);
    free(memory);
    return pixels;
}

long bench_decode_wuffs(const char *path, unsigned char *out, long capacity) {
    long size = 0;
    unsigned char *bytes = bench_read_file(path, &size);
    wuffs_gif__decoder *decoder = malloc(sizeof__wuffs_gif__decoder());
    long pixels = -1;
    const uint32_t options = WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED;
    if (bytes != NULL && decoder != NULL &&
        succeeded(wuffs_gif__decoder__initialize(decoder, sizeof__wuffs_gif__decoder(), WUFFS_VERSION, options))) {
        wuffs_base__io_buffer src = wuffs_base__ptr_u8__reader(bytes, (size_t)size, true);
        pixels = decode_image(decoder, &src, out, capacity);
    }
    free(decoder);
    free(bytes);
    return pixels;
}
