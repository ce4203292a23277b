// Files of the tests: reading and writing them whole, trimming what a
// program printed, and the paths of the programs in the build tree.
//
//   const std::string text = ReadFile(path);          // "" when missing
//   WriteBytes(path, text);                            // binary, replaced
//   RunProgram({.program = MonovuePath(), ...});
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pixkit::test {

using Bytes = std::vector<unsigned char>;

#ifdef PIXKIT_BINARY_DIR // given to every test binary
// A path inside the build tree, e.g. BinaryPath("monovue/monovue").
inline std::string BinaryPath(const std::string &relative) {
    return (std::filesystem::path(PIXKIT_BINARY_DIR) / relative).string();
}

inline std::string MonovuePath() { return BinaryPath("monovue/monovue"); }
inline std::string MultivuePath() { return BinaryPath("multivue/multivue"); }
inline std::string MonosnapPath() { return BinaryPath("monosnap/monosnap"); }
inline std::string PcscreenPath() { return BinaryPath("tools/pcscreen/pcscreen"); }
#endif

#ifdef PIXKIT_SOURCE_DIR // given to every test binary
// A file of tests/regressions/ (the files that caught faults), by name.
inline std::string RegressionPath(const std::string &name) {
    return std::string(PIXKIT_SOURCE_DIR) + "/tests/regressions/" + name;
}
#endif

// Everything the file holds; empty when it cannot be read.
inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline Bytes ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes `bytes` as the whole of the file at `path`.
inline void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void WriteBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `text` without the line ends and blanks it ends in.
inline std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

} // namespace pixkit::test
