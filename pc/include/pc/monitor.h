/*
 * pc/monitor.h - what the monitor tells about the program.
 *
 * Usable from C and C++.
 */
#ifndef PC_MONITOR_H
#define PC_MONITOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Names the file the program shows: a window monitor's title is then the
 * program's name and this name ("monovue - picture.gif"), so that two
 * windows can be told apart. Called before the monitor opens (before the
 * first drawing); the name is copied. NULL or "" leaves the program's name
 * alone. */
void pc_monitor_file(const char *name);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PC_MONITOR_H */
