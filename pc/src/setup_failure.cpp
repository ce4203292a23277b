/*
 * Turns text into plain printable ASCII, and ends the program with one such line on stderr.
 */
#include "setup_failure.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc {

std::string Printable(std::string_view text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            shown.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            // High half first: byte 0x1B is written as \x1b.
            shown.push_back(kHex[c >> 4]);
            shown.push_back(kHex[c & 15]);
        }
    }
    return shown;
}

void SetupFailure(std::string_view message) {
    std::string line = "pixkit: " + Printable(message);
    // Added after Printable, which would have escaped it.
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::exit(kSetupFailureStatus);
}

} // namespace pc
