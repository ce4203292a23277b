// monosnap: writes what the Hercules screen shows into a GIF file.
//
//   monosnap [file]
//
// With exactly one argument that is the file to write; with none, or with
// two or more, the file is "hercules.gif" in the current directory and the
// arguments are not used. Nothing is printed: the exit status is the dump's
// result (0, or the encoder's error code).
#include <pixkit/dev2gif.h>

namespace {

constexpr const char *kDefaultFileName = "hercules.gif";
constexpr int16_t kHercMonoDriver = 7;
constexpr int16_t kHercMonoMode = 0;

} // namespace

int main(int argc, char **argv) {
    const char *file_name = argc == 2 ? argv[1] : kDefaultFileName;
    return DumpScreen2Gif(file_name, kHercMonoDriver, kHercMonoMode);
}
