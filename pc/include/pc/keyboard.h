/*
 * pc/keyboard.h - the BIOS keyboard service.
 *
 * A key event is 16 bits: the PC scan code in the high byte, the character
 * in the low byte; keys without a character (arrows, Home, F1, ...) have
 * character 0. Ctrl+letter gives the letter's scan code and characters 1
 * to 26.
 *
 * Where the keys come from: the key script PIXKIT_KEYS when it is set (see
 * pc/README.md; exhausted, it gives Escape for ever), else the monitor's
 * keyboard (the window or the terminal). With the `none` monitor and no
 * script every key is Escape, so no run waits for ever.
 *
 * Polling and waiting also let the monitor show the screen (refreshes are
 * rate-limited to about 60 a second).
 *
 * Usable from C and C++.
 */
#ifndef PC_KEYBOARD_H
#define PC_KEYBOARD_H

#ifdef __cplusplus
extern "C" {
#endif

/* bioskey commands. */
enum {
    PC_KEY_READ = 0,  /* wait for a key, take it, return it */
    PC_KEY_READY = 1, /* the waiting key without taking it, 0 for none */
    PC_KEY_SHIFTS = 2 /* shift-key state: always 0 */
};

/* Scan codes of the keys without a character. */
enum {
    PC_SCAN_F1 = 59, /* F1..F10 are 59..68 */
    PC_SCAN_F10 = 68,
    PC_SCAN_HOME = 71,
    PC_SCAN_UP = 72,
    PC_SCAN_PGUP = 73,
    PC_SCAN_PAD_MINUS = 74,
    PC_SCAN_LEFT = 75,
    PC_SCAN_PAD5 = 76,
    PC_SCAN_RIGHT = 77,
    PC_SCAN_PAD_PLUS = 78,
    PC_SCAN_END = 79,
    PC_SCAN_DOWN = 80,
    PC_SCAN_PGDN = 81,
    PC_SCAN_INS = 82,
    PC_SCAN_DEL = 83
};

/* cmd 0: waits for a key and returns its event (scan code << 8 | character).
 * cmd 1: the event of the key waiting, without taking it, or 0 when none
 *        waits. It never waits.
 * cmd 2: 0 (no shift keys are reported).
 * Any other cmd: 0. */
int bioskey(int cmd);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_KEYBOARD_H */
