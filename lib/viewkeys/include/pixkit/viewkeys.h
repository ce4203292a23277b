/*
 * pixkit/viewkeys.h - the viewers' key reader and tones, on top of the
 * virtual PC's keyboard (bioskey) and speaker (sound, delay, nosound).
 *
 * Library target pixkit_viewkeys (it links the virtual PC, pixkit_pc).
 * Usable from C and C++.
 */
#ifndef PIXKIT_VIEWKEYS_H
#define PIXKIT_VIEWKEYS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Key codes returned by GetKey besides the printable characters 32..126. */
enum {
    KEY_LEFT = 256,
    KEY_RIGHT = 257,
    KEY_UP = 258,
    KEY_DOWN = 259,
    KEY_ENTER = 260,     /* carriage return (13) or line feed (10) */
    KEY_DELETE = 261,
    KEY_INSERT = 262,
    KEY_BACKSPACE = 263, /* backspace (8) */
    KEY_ESC = 264,       /* escape (27) */
    KEY_HOME = 265,
    KEY_END = 266,
    KEY_PGUP = 267,
    KEY_PGDN = 268
};

/* 1 silences Tone; 0 (the initial value) lets it sound. Set by the
 * programs' -b option. */
extern int16_t NoBeep;

/* The key-waiting test: bioskey(1), non-zero while a key waits (it is not
 * taken). */
int16_t KeyWaiting(void);

/* The next key: the pending scan code if there is one (which is then
 * cleared); otherwise waits for a key with bioskey(0) and returns the whole
 * event (scan code << 8 | character) when its character is not 0, or, for an
 * extended key (character 0), keeps its scan code pending and returns 0. */
uint16_t GetRawKey(void);

/* Waits for a key it accepts and returns it: a character 32..126 (lower-case
 * letters as upper case) or a KEY_* code. Extended keys other than the
 * arrows, Home, End, Page Up/Down, Insert and Delete (function keys, keypad
 * 5, - and +) are skipped silently; other characters (controls but 8, 10,
 * 13, 27, and 127..255) sound Tone(800, 100) then Tone(300, 200) and are
 * skipped. */
int16_t GetKey(void);

/* Sounds `Frequency` Hz for `Duration` ms and returns when the tone is over
 * (sound, delay, nosound); does nothing while NoBeep is set. */
void Tone(int16_t Frequency, int16_t Duration);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXKIT_VIEWKEYS_H */
