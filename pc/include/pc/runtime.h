/*
 * pc/runtime.h - the run time's text and binary handle modes.
 *
 * On the PC a handle could translate line ends (text mode) or not (binary
 * mode). On Linux every handle is binary; the handle-level I/O is the
 * system's own (open, read, write, close from <fcntl.h> and <unistd.h>),
 * and O_BINARY may be or-ed into open's flags for the programs' sake.
 *
 * Usable from C and C++.
 */
#ifndef PC_RUNTIME_H
#define PC_RUNTIME_H

#include <fcntl.h>

#ifndef O_BINARY
#define O_BINARY 0 /* no effect: every handle is binary */
#endif
#ifndef O_TEXT
#define O_TEXT 0 /* no effect */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the translation mode of `handle` (O_BINARY or O_TEXT). Nothing is
 * changed, since every handle is binary. Returns the previous mode
 * (O_BINARY), or -1 (errno EBADF) when the handle is not open. */
int setmode(int handle, int mode);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_RUNTIME_H */
