// Graphics driver descriptions: the text format of <name>.bgi files and of
// driver images linked into programs (Herc_driver), and where the files are
// found.
//
//   pixkit-bgi 1                 format and version, the first statement
//   device SVGA256               1..32 letters, digits or '_'
//   mode 0 320 200 256           number 0..99, width 1..1600, height
//                                1..1200, colours 2, 4, 16 or 256
//
// One statement a line, words separated by blanks, '#' starts a comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct ModeInfo {
    int number;
    int width;
    int height;
    int colors;
};

struct DriverDescription {
    std::string device;
    std::vector<ModeInfo> modes;

    const ModeInfo *FindMode(int number) const;
};

// Parses a description. Returns grOk, or grInvalidDriver (malformed) or
// grInvalidVersion (another format version) with "<origin>:<line>: <what>"
// in *message.
int ParseDriverDescription(std::string_view text, const std::string &origin, DriverDescription *out,
                           std::string *message);

// Finds and parses <name>.bgi (the name matched without regard to case) in
// `first_directory` (if not empty), then in the kernel's own driver
// directories. Returns grOk, grFileNotFound, grIOerror, grInvalidDriver or
// grInvalidVersion, with a message for every failure.
int LoadDriverDescription(const std::string &name, const std::string &first_directory, DriverDescription *out,
                          std::string *message);

// The kernel's own driver directories, in the order searched. A program run
// from the build tree reads the source tree's drivers/ only; any other (an
// installed one) the installed places only: share/pixkit/drivers beside the
// running program's bin directory, then the configured installation
// directory.
std::vector<std::string> KernelDriverDirectories();

} // namespace pc
