/*
 * pc/snapshot.h - what the virtual PC's screen holds, taken at one moment,
 * for the tools that show it (pcscreen).
 *
 * A snapshot reads the shared display as every reader does (the file
 * PIXKIT_DISPLAY names, else the display of the newest program still
 * drawing at the default place, else the default one; see pc/README.md):
 * it creates and changes nothing, takes no display for drawing and starts
 * no monitor. Where there is no display yet, it holds the blank screen a
 * new display has.
 *
 * A snapshot is the caller's from pc_snapshot_take until pc_snapshot_free;
 * every other function takes one of them, never NULL, and only reads it.
 * What a snapshot holds does not change after it is taken, whatever the
 * programs draw meanwhile.
 *
 * Usable from C and C++.
 */
#ifndef PC_SNAPSHOT_H
#define PC_SNAPSHOT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PC_TEXT_COLUMNS = 80,  /* the text screen: 80 x 25 cells */
    PC_TEXT_ROWS = 25,
    PC_PALETTE_ENTRIES = 256
};

/* The memory the graphics mode draws into. */
enum PcSnapshotMemory {
    PC_MEMORY_NONE = 0,     /* no graphics mode has been used */
    PC_MEMORY_HERCULES = 1, /* Hercules page 0 (pc/video.h) */
    PC_MEMORY_LINEAR = 2    /* the linear frame buffer, one byte a pixel */
};

/* The adapter's state. The graphics mode is the current one, or the last
 * one in text mode; before any, and where the display holds no consistent
 * one, memory is PC_MEMORY_NONE and driver, mode, width, height and colors
 * are 0. */
struct PcSnapshotState {
    int graphics;             /* 1 in graphics mode, 0 in text mode */
    int driver;               /* driver and mode numbers (pc/graphics.h) */
    int mode;
    int width;                /* pixels */
    int height;
    int colors;               /* 2, 4, 16 or 256 */
    enum PcSnapshotMemory memory;
    int text_mode;            /* C80, ... (pc/console.h) */
    int cursor_x;             /* the text cursor: column 1..80 */
    int cursor_y;             /* row 1..25 */
};

/* A snapshot of the screen. */
struct PcSnapshot;

/* Takes a snapshot of the screen. Never NULL: a display that cannot be
 * opened ends the program with a message naming PIXKIT_DISPLAY and status
 * 253, as the virtual PC's services do. */
struct PcSnapshot *pc_snapshot_take(void);

/* Gives a snapshot back; NULL does nothing. */
void pc_snapshot_free(struct PcSnapshot *snapshot);

/* 1 when the screen came from a display file, 0 when there was no display
 * there yet (the screen is then the blank one). */
int pc_snapshot_in_file(const struct PcSnapshot *snapshot);

/* The path of the display file that was read (or would have been); the
 * snapshot's own, valid until it is freed. */
const char *pc_snapshot_path(const struct PcSnapshot *snapshot);

/* Fills *state with the adapter's state. */
void pc_snapshot_state(const struct PcSnapshot *snapshot, struct PcSnapshotState *state);

/* The PC_TEXT_COLUMNS characters of text row `row` (1..25), code page 437
 * bytes, into `characters` (room for PC_TEXT_COLUMNS); 0 for a row off the
 * screen (nothing written), else 1. */
int pc_snapshot_text_row(const struct PcSnapshot *snapshot, int row, unsigned char *characters);

/* The palette: PC_PALETTE_ENTRIES entries of red, green and blue, 6 bits
 * each (0..63). */
void pc_snapshot_palette(const struct PcSnapshot *snapshot, unsigned char (*palette)[3]);

/* Row y (0 at the top) of the graphics mode's picture into `indices`, which
 * has room for the state's `width`: that many colour indices as stored (the
 * Hercules mode's 720 x 348 visible page as 0 and 1). 0 with no graphics
 * mode or a row off the picture (nothing written), else 1. */
int pc_snapshot_pixel_row(const struct PcSnapshot *snapshot, int y, unsigned char *indices);

/* `text` (NULL reads as "") as a message shows a value or a path, as the
 * virtual PC's own messages do: every control byte and every byte past ASCII
 * written as \xNN, so that it cannot drive the terminal. Stores at most
 * `size` bytes in `out` (which may be NULL when size is 0), cut short where
 * needed and ended with '\0' (when size > 0); returns the length of the
 * whole form, as snprintf does. */
size_t pc_printable(const char *text, char *out, size_t size);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_SNAPSHOT_H */
