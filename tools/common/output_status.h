// What the tools (gifinfo, pcscreen) say of their standard output.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

// 0 when everything printed reached standard output; else 1, said on
// standard error as "PROGRAM: cannot write the standard output: REASON" (a
// full disk, a closed output).
inline int OutputStatus(const char *program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: cannot write the standard output: %s\n", program, std::strerror(errno));
    return 1;
}

} // namespace tools
