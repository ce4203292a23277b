/*
 * pixkit/qprintf.h - progress text that the user can silence.
 *
 * Usable from C and C++. Progress goes to the standard error stream; error
 * messages never go through here. GifQuitePrint is one per process: set it
 * before threads start. Manual page: pixkit_progress(3).
 */
#ifndef PIXKIT_QPRINTF_H
#define PIXKIT_QPRINTF_H

#include <stdint.h>

#include <pixkit/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Quiet mode: 0 (the initial value) prints, any other value is silent.
 * Programs hand its address to GAGetArgs as the flag of their -q option. */
extern PIXKIT_API int16_t GifQuitePrint;

/* Formats `format` and its arguments like printf and writes the text, with
 * nothing added, to the standard error stream - unless GifQuitePrint is
 * non-zero, in which case nothing is done and the arguments are not even
 * formatted. The text is formatted into a 128-character buffer: a text of
 * 128 characters or more is cut to its first 127. A failed write is not
 * noticed. */
PIXKIT_API void GifQprintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif /* PIXKIT_QPRINTF_H */
