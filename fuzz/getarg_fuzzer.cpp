// Arbitrary command lines for GAGetArgs.
//
// The input is a list of words separated by line feeds. The first byte of
// the first word chooses the control string (its value modulo 4):
//   0  Monovue's, 1  Multivue's, 2  one with every conversion letter and
//   sequences of words and of numbers,
//   3  the second word itself, with its sequence marks ('*') taken out so
//      that nothing is allocated; every result goes to a scratch slot. The
//      usage line of that word (sequence marks kept) is printed as well.
// The remaining words are the arguments after the program's name. Each
// parse must return a known code, keep every count within the argument
// vector, end every sequence with a null pointer and leave the free words
// as the tail of the vector; the error message is printed (to /dev/null)
// while the vector is alive.
#include <pixkit/getarg.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

#define CHECK(condition)                                                                                          \
    do {                                                                                                          \
        if (!(condition)) {                                                                                       \
            std::fprintf(stderr, "getarg_fuzzer: check failed: %s\n", #condition);                                \
            std::abort();                                                                                         \
        }                                                                                                         \
    } while (0)

// Sends the error stream to /dev/null while it lives.
class QuietStderr {
  public:
    QuietStderr() {
        static const int null_fd = open("/dev/null", O_WRONLY);
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(null_fd, 2);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    int saved_;
};

struct CommandLine {
    std::vector<std::string> words; // the program's name first
    std::vector<char *> pointers;

    void Seal() {
        for (std::string &w : words) pointers.push_back(w.data());
        pointers.push_back(nullptr);
    }
    int16_t argc() const { return static_cast<int16_t>(words.size()); }
    char **argv() { return pointers.data(); }
    bool Holds(char *word) const { return std::find(pointers.begin(), pointers.end() - 1, word) != pointers.end() - 1; }
};

// A known code; its message reads the kept word, which must still be alive.
void CheckCode(int16_t code) {
    CHECK(code >= ARG_OK && code <= ARG_ERR_MISSING_OPTION);
    if (code != ARG_OK) {
        QuietStderr quiet;
        GAPrintErrMsg(code);
    }
}

void CheckFlag(int16_t flag) { CHECK(flag == -9 || flag == 0 || flag == 1); }

// The free words: the tail of the vector after a successful parse.
void CheckFreeWords(int16_t code, int16_t count, char **first, CommandLine &line) {
    if (code == ARG_ERR_EXPECTED_OPTION || code == ARG_ERR_UNDEFINED_OPTION || code == ARG_ERR_EMPTY_SEQUENCE ||
        code == ARG_ERR_BAD_NUMBER) {
        CHECK(count == -9);
        return;
    }
    CHECK(count >= 0 && count < line.argc());
    CHECK(first == line.argv() + (line.argc() - count));
}

template <class T> void CheckAndFreeSequence(int16_t count, T **values, bool words, CommandLine &line) {
    if (!values) {
        CHECK(count == -9);
        return;
    }
    CHECK(count >= 0 && count < line.argc());
    for (int16_t i = 0; i < count; ++i) {
        CHECK(values[i] != nullptr);
        if (words) CHECK(line.Holds(reinterpret_cast<char *>(values[i])));
        else std::free(values[i]);
    }
    CHECK(values[count] == nullptr);
    std::free(values);
}

void ParseMonovue(CommandLine &line) {
    int16_t quiet = -9, dither_given = -9, dither = 2, zoom_given = -9, zoom = 1, threshold_given = -9,
            threshold = 0, mapping_given = -9, mapping = 0, invert = -9, no_beep = -9, help = -9, files = -9;
    char **first = nullptr;
    const int16_t code = GAGetArgs(
        line.argc(), line.argv(),
        "Monovue q%- d%-DitherSize!d z%-ZoomFactor!d t%-BWThreshold!d m%-Mapping!d i%- b%- h%- GifFile!*s", &quiet,
        &dither_given, &dither, &zoom_given, &zoom, &threshold_given, &threshold, &mapping_given, &mapping, &invert,
        &no_beep, &help, &files, &first);
    CheckCode(code);
    for (int16_t flag : {quiet, dither_given, zoom_given, threshold_given, mapping_given, invert, no_beep, help})
        CheckFlag(flag);
    CheckFreeWords(code, files, first, line);
}

void ParseMultivue(CommandLine &line) {
    int16_t quiet = -9, directory_given = -9, user_given = -9, zoom_given = -9, zoom = 1, no_beep = -9, help = -9,
            files = -9;
    char *directory = nullptr, *user = nullptr, **first = nullptr;
    const int16_t code =
        GAGetArgs(line.argc(), line.argv(),
                  "Multivue q%- d%-BGI|Directory!s u%-UserBGIDrv.Mode!s z%-ZoomFactor!d b%- h%- GifFile!*s", &quiet,
                  &directory_given, &directory, &user_given, &user, &zoom_given, &zoom, &no_beep, &help, &files,
                  &first);
    CheckCode(code);
    for (int16_t flag : {quiet, directory_given, user_given, zoom_given, no_beep, help}) CheckFlag(flag);
    CHECK(!directory || line.Holds(directory));
    CHECK(!user || line.Holds(user));
    CheckFreeWords(code, files, first, line);
}

void ParseEveryConversion(CommandLine &line) {
    int16_t a_given = -9, a_d = 0, b_given = -9, r_given = -9, s_given = -9, o_given = -9, o_d = 0;
    uint16_t a_u = 0, a_x = 0, a_o = 0;
    int32_t b_D = 0;
    uint32_t b_U = 0, b_X = 0, b_O = 0;
    float r_f = 0;
    double r_F = 0;
    char *s_text = nullptr;
    int16_t n_given = -9, n_count = -9, w_given = -9, w_count = -9, l_given = -9, l_count = -9, e_given = -9,
            e_count = -9, rest_count = -9;
    int16_t **n_values = nullptr;
    char **w_words = nullptr, **rest = nullptr;
    uint32_t **l_values = nullptr;
    double **e_values = nullptr;
    const int16_t code = GAGetArgs(
        line.argc(), line.argv(),
        "Probe a%-Short|Numbers!d!u!x!o b%-Long|Numbers!D!U!X!O r%-Reals!f!F s%-Text!s o%-Optional%d "
        "n!-Numbers!*d w%-Words%*s l%-Longs!*X e!-Reals%*F Rest!*s",
        &a_given, &a_d, &a_u, &a_x, &a_o, &b_given, &b_D, &b_U, &b_X, &b_O, &r_given, &r_f, &r_F, &s_given, &s_text,
        &o_given, &o_d, &n_given, &n_count, &n_values, &w_given, &w_count, &w_words, &l_given, &l_count, &l_values,
        &e_given, &e_count, &e_values, &rest_count, &rest);
    CheckCode(code);
    for (int16_t flag : {a_given, b_given, r_given, s_given, o_given, n_given, w_given, l_given, e_given})
        CheckFlag(flag);
    CHECK(!s_text || line.Holds(s_text));
    CheckAndFreeSequence(n_count, n_values, false, line);
    CheckAndFreeSequence(w_count, w_words, true, line);
    CheckAndFreeSequence(l_count, l_values, false, line);
    CheckAndFreeSequence(e_count, e_values, false, line);
    CheckFreeWords(code, rest_count, rest, line);
}

// Room for any one result: the widest target is 8 bytes.
struct Slot {
    alignas(8) unsigned char bytes[8];
};

template <std::size_t... I>
int16_t ParseIntoSlots(CommandLine &line, const char *control, Slot *slots, std::index_sequence<I...>) {
    return GAGetArgs(line.argc(), line.argv(), control, static_cast<void *>(slots[I].bytes)...);
}

void ParseAnyControl(CommandLine &line, const std::string &control) {
    {
        QuietStderr quiet;
        GAPrintHowTo(control.c_str());
    }
    std::string flat = control;
    std::erase(flat, '*');
    Slot slots[100] = {};
    const int16_t code = ParseIntoSlots(line, flat.c_str(), slots, std::make_index_sequence<100>());
    CheckCode(code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> words;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\n', start);
        words.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const int mode = words[0].empty() ? 0 : static_cast<unsigned char>(words[0][0]) % 4;
    std::string control;
    std::size_t first_argument = 1;
    if (mode == 3) {
        if (words.size() < 2) return 0;
        control = words[1];
        first_argument = 2;
    }
    CommandLine line;
    line.words.emplace_back("program");
    for (std::size_t i = first_argument; i < words.size() && line.words.size() < 32767; ++i)
        line.words.push_back(std::move(words[i]));
    line.Seal();
    switch (mode) {
    case 0: ParseMonovue(line); break;
    case 1: ParseMultivue(line); break;
    case 2: ParseEveryConversion(line); break;
    default: ParseAnyControl(line, control); break;
    }
    return 0;
}
