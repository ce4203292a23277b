/*
 * pc/speaker.h - the PC speaker and the clock.
 *
 * The speaker plays a square wave from sound() to nosound() (through the
 * monitor's audio when PIXKIT_SOUND is on and the monitor has audio). Each
 * tone, when it ends, is written as one line "<hz> <ms>" to the file named
 * by PIXKIT_TONES, if set (lines are appended). A tone's length is measured
 * on the machine's clock, which delay() advances.
 *
 * The clock: with a monitor that shows the screen, delay() really waits;
 * with the `none` monitor the clock is virtual and delay() returns at once,
 * having advanced it. Either way `sound(800); delay(100); nosound();` logs
 * "800 100".
 *
 * Usable from C and C++.
 */
#ifndef PC_SPEAKER_H
#define PC_SPEAKER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the speaker at `frequency` Hz; a tone already sounding ends (and
 * is logged) first. 0 is taken as nosound(). */
void sound(unsigned frequency);

/* Stops the speaker; the tone that sounded is logged. Does nothing when
 * the speaker is silent. */
void nosound(void);

/* Waits `milliseconds` (see the clock, above); lets the monitor refresh. */
void delay(unsigned milliseconds);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_SPEAKER_H */
