/*
 * pc/video.h - the display adapter's memory and the video BIOS.
 *
 * The Hercules adapter's 64 KiB of display memory is two pages of 32 KiB:
 * page 0 at segment 0xB000 and page 1 at segment 0xB800. Within a page,
 * screen row y (0..347) starts at byte (y % 4) * 8192 + (y / 4) * 90 and
 * takes 90 bytes; byte b of a row holds pixels 8b..8b+7, the leftmost in the
 * most significant bit; a set bit is a lit pixel. Page 0 is the one shown.
 *
 * The memory lives in the shared display (see pc/README.md): it is the same
 * for every program of the virtual PC (a program that draws while another
 * one does gets a display of its own), outlives the program that wrote it,
 * and a stored byte shows at the monitor's next refresh. Reading or writing
 * it is a plain memory access: no system call, no lock.
 *
 * Usable from C and C++.
 */
#ifndef PC_VIDEO_H
#define PC_VIDEO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PC_HERC_PAGE0 = 0xB000,       /* segment of Hercules page 0 (shown) */
    PC_HERC_PAGE1 = 0xB800,       /* segment of Hercules page 1 */
    PC_SEGMENT_BYTES = 32768,     /* bytes reachable through one segment */
    PC_HERC_BANK_BYTES = 8192,    /* distance between the four row banks */
    PC_HERC_ROW_BYTES = 90        /* bytes per Hercules row (720 pixels) */
};

/* The first byte of the display memory at a real-mode segment: 0xB000
 * (Hercules page 0) or 0xB800 (Hercules page 1); PC_SEGMENT_BYTES bytes may
 * be read and written from there. Any other segment gives NULL. Opens the
 * shared display on first use (a display that cannot be opened ends the
 * program with a message and status 253). The pointer stays valid until the
 * process ends, also when the program's first drawing (initgraph, ...)
 * gives it a display of its own: it then reaches that one. */
unsigned char *pc_segment(unsigned segment);

/* The processor registers handed to and returned by a software interrupt.
 * x.ax and h.al/h.ah share storage: h.al is the low byte of x.ax, h.ah the
 * high byte; likewise bx/bl/bh, cx/cl/ch, dx/dl/dh. */
struct PcWordRegs {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct PcByteRegs {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    struct PcWordRegs x;
    struct PcByteRegs h;
};

/* Raises software interrupt `intno` with the registers *in and stores the
 * registers after it in *out (in and out may be the same record); returns
 * out->x.ax. Only the video BIOS (0x10) is present, with two services; they
 * act on the memory of the current graphics mode, or of the last one when
 * the adapter is in text mode, page 0, with that mode's width and height:
 *
 *   AH = 0x0D  read pixel:  CX column, DX row (BH page, ignored).
 *              Returns the pixel's colour index in AL; 0 outside the screen.
 *   AH = 0x0C  write pixel: AL colour, CX column, DX row (BH ignored).
 *              With bit 7 of AL set, the colour (AL & 0x7F) is combined with
 *              the pixel by exclusive or; otherwise it replaces the pixel.
 *              The colour is masked to the mode's colour count. Nothing is
 *              written outside the screen.
 *
 * Any other interrupt or function changes nothing and sets out->x.cflag to 1
 * (0 after a service that was carried out). */
int int86(int intno, union REGS *in, union REGS *out);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_VIDEO_H */
