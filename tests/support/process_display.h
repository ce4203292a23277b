// The shared display of a test process, for tests that put a picture on the
// virtual PC's screen themselves (or read what a program left there) and run
// programs on that same screen:
//
//   unsigned char *page = pc_segment(0xB000);   // after ProcessDisplay()
//   RunProgram({.program = ..., .display = ProcessDisplay()});
//
// The first call, made before the process uses the virtual PC, gives the
// process a private display file (removed at exit), no monitor and the
// default machine (every other PIXKIT_* variable unset).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <pc/console.h>

#include "run_program.h"

#include <cstdlib>
#include <string>

namespace pixkit::test {

inline const std::string &ProcessDisplay() {
    static ScratchDir dir; // removed at exit; the mapping outlives the name
    static const std::string path = [] {
        for (const char *name : {"PIXKIT_ADAPTER", "PIXKIT_KEYS", "PIXKIT_TONES", "PIXKIT_MEMORY",
                                 "PIXKIT_SOUND", "PIXKIT_PHOSPHOR", "PIXKIT_TERMINAL"})
            unsetenv(name);
        setenv("PIXKIT_MONITOR", "none", 1);
        const std::string p = dir.Path("display");
        setenv("PIXKIT_DISPLAY", p.c_str(), 1);
        // The file made as a program that draws makes it (one that only
        // reads would see a blank screen of its own), by a child, so that
        // this process does not hold the display for drawing.
        const pid_t child = fork();
        if (child == 0) {
            clrscr();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return p;
    }();
    return path;
}

} // namespace pixkit::test
