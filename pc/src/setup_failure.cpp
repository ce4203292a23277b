/*
 * Builds the whole line before writing it with one fputs, then flushes and exits with
 * kSetupFailureStatus.
 */
#include "setup_failure.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc {

void SetupFailure(std::string_view message) {
    std::string line = "pixkit: ";
    line.append(message);
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::exit(kSetupFailureStatus);
}

} // namespace pc
