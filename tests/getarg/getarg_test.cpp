// The command-line parser: the two viewers' command lines, one control
// string that uses every conversion letter and both kinds of sequence, the
// error messages with their kept words, the usage lines, and running out of
// memory.
#include <pixkit/getarg.h>

#include "alloc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// An argument vector that owns its words, the program's name first.
class Argv {
  public:
    Argv(const char *program, std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), program);
        for (std::string &w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    Argv(const Argv &) = delete;
    Argv &operator=(const Argv &) = delete;

    int16_t argc() const { return static_cast<int16_t>(words_.size()); }
    char **argv() { return pointers_.data(); }
    // The position of a word inside the vector, -1 for none.
    int IndexOf(char **word) const { return word ? static_cast<int>(word - pointers_.data()) : -1; }

  private:
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

std::string ErrorLine(int16_t code) {
    CaptureStderr();
    GAPrintErrMsg(code);
    return GetCapturedStderr();
}

std::string UsageLine(const char *control) {
    CaptureStderr();
    GAPrintHowTo(control);
    return GetCapturedStderr();
}

// The line GAPrintErrMsg prints after a failure, "" after success.
std::string ExpectedError(int16_t code, const std::string &kept) {
    static const char *const kTexts[] = {"Undefined error",         "None option Found",
                                         "Undefined option Found",  "Empty input for '!*?' seq.",
                                         "Failed on reading number", "Fail to satisfy"};
    if (code == ARG_OK) return "";
    return std::string("Error in command line parsing - ") + kTexts[code] + " - '" + kept + "'.\n";
}

// One command line of a table: the words after the program's name, the
// code and kept word expected, and every result expected.
template <class Results> struct CommandLineCase {
    std::vector<std::string> words;
    int16_t code;
    const char *kept;
    Results results;
};

// Parses each line into fresh Results (whose Parse passes its places).
template <class Results, std::size_t N>
void CheckCommandLines(const char *program, const CommandLineCase<Results> (&cases)[N]) {
    for (const CommandLineCase<Results> &c : cases) {
        Argv args(program, c.words);
        Results r;
        const int16_t code = r.Parse(args);
        const std::string line = testing::PrintToString(c.words);
        EXPECT_EQ(code, c.code) << line;
        EXPECT_EQ(r, c.results) << line;
        EXPECT_EQ(code == ARG_OK ? "" : ErrorLine(code), ExpectedError(c.code, c.kept)) << line;
    }
}

// ------------------------------------------------------------- Monovue

constexpr char kMonovue[] =
    "Monovue q%- d%-DitherSize!d z%-ZoomFactor!d t%-BWThreshold!d m%-Mapping!d i%- b%- h%- GifFile!*s";

// Every place Monovue hands the parser, starting with values that no parse
// writes (the dither size and zoom with the program's own defaults).
struct MonovueResults {
    int16_t quiet = -9, dither_given = -9, dither = 2, zoom_given = -9, zoom = 1, threshold_given = -9,
            threshold = -9, mapping_given = -9, mapping = -9, invert = -9, no_beep = -9, help = -9, files = -9;
    int first_file = -1; // index in argv of the first free word
    bool operator==(const MonovueResults &) const = default;

    int16_t Parse(Argv &args) {
        char **first = nullptr;
        const int16_t code = GAGetArgs(args.argc(), args.argv(), kMonovue, &quiet, &dither_given, &dither,
                                       &zoom_given, &zoom, &threshold_given, &threshold, &mapping_given, &mapping,
                                       &invert, &no_beep, &help, &files, &first);
        first_file = args.IndexOf(first);
        return code;
    }
};

std::ostream &operator<<(std::ostream &os, const MonovueResults &r) {
    return os << "{q " << r.quiet << ", d " << r.dither_given << '/' << r.dither << ", z " << r.zoom_given << '/'
              << r.zoom << ", t " << r.threshold_given << '/' << r.threshold << ", m " << r.mapping_given << '/'
              << r.mapping << ", i " << r.invert << ", b " << r.no_beep << ", h " << r.help << ", files "
              << r.files << " from " << r.first_file << '}';
}

TEST(GetArgs, MonovueCommandLines) {
    const CommandLineCase<MonovueResults> cases[] = {
        // Nothing given: only the free words are written.
        {{}, ARG_OK, "", {.files = 0, .first_file = 1}},
        {{"-q", "a.gif"}, ARG_OK, "", {.quiet = 1, .files = 1, .first_file = 2}},
        {{"-d", "3", "-z", "2", "-t", "50", "-m", "1", "-i", "-b", "-h", "a.gif"},
         ARG_OK,
         "",
         {.quiet = -9, .dither_given = 1, .dither = 3, .zoom_given = 1, .zoom = 2, .threshold_given = 1,
          .threshold = 50, .mapping_given = 1, .mapping = 1, .invert = 1, .no_beep = 1, .help = 1, .files = 1,
          .first_file = 12}},
        // Any order; a parameter word may begin with '-'; no free words
        // leaves the position just after the last option.
        {{"-h", "-m", "-4", "-z", "-2", "-d", "1"},
         ARG_OK,
         "",
         {.dither_given = 1, .dither = 1, .zoom_given = 1, .zoom = -2, .mapping_given = 1, .mapping = -4,
          .help = 1, .files = 0, .first_file = 8}},
        // "-x-" clears a flag; letters after the option letter are ignored.
        {{"-q-"}, ARG_OK, "", {.quiet = 0, .files = 0, .first_file = 2}},
        {{"-qz"}, ARG_OK, "", {.quiet = 1, .files = 0, .first_file = 2}},
        {{"-d-", "4"}, ARG_OK, "", {.dither_given = 0, .dither = 4, .files = 0, .first_file = 3}},
        // Numbers read like formatted input: leading digits suffice, blanks
        // and a sign may lead, and the value keeps its low 16 bits.
        {{"-d", "12abc"}, ARG_OK, "", {.dither_given = 1, .dither = 12, .files = 0, .first_file = 3}},
        {{"-t", " +40"}, ARG_OK, "", {.threshold_given = 1, .threshold = 40, .files = 0, .first_file = 3}},
        {{"-z", "70000"}, ARG_OK, "", {.zoom_given = 1, .zoom = 4464, .files = 0, .first_file = 3}},
        {{"a.gif", "b.gif"}, ARG_OK, "", {.files = 2, .first_file = 1}},
        {{"-h", "a.gif", "b.gif"}, ARG_OK, "", {.help = 1, .files = 2, .first_file = 2}},
        // Errors, each with the word it keeps.
        {{"-k"}, ARG_ERR_UNDEFINED_OPTION, "-k", {}},
        {{"-Q"}, ARG_ERR_UNDEFINED_OPTION, "-Q", {}},
        {{"-"}, ARG_ERR_UNDEFINED_OPTION, "-", {}},
        {{"-q", "-b", "-q"}, ARG_ERR_UNDEFINED_OPTION, "-q", {.quiet = 1, .no_beep = 1}},
        {{"-d", "3", "-d", "4"}, ARG_ERR_UNDEFINED_OPTION, "-d", {.dither_given = 1, .dither = 3}},
        {{"a.gif", "-q"}, ARG_ERR_EXPECTED_OPTION, "a.gif", {}},
        {{"-q", "a.gif", "-b", "b.gif"}, ARG_ERR_EXPECTED_OPTION, "a.gif", {.quiet = 1}},
        {{"-d", "abc"}, ARG_ERR_BAD_NUMBER, "-d", {.dither_given = 1}},
        // An empty word for a required number is a bad number too.
        {{"-d", ""}, ARG_ERR_BAD_NUMBER, "-d", {.dither_given = 1}},
        // The word after an option with a parameter is its parameter.
        {{"-z", "-q"}, ARG_ERR_BAD_NUMBER, "-z", {.zoom_given = 1}},
        // A parameter missing at the end of the line.
        {{"-q", "-m"}, ARG_ERR_BAD_NUMBER, "-m", {.quiet = 1, .mapping_given = 1}},
    };
    CheckCommandLines("Monovue", cases);
}

// ------------------------------------------------------------- Multivue

constexpr char kMultivue[] =
    "Multivue q%- d%-BGI|Directory!s u%-UserBGIDrv.Mode!s z%-ZoomFactor!d b%- h%- GifFile!*s";

struct MultivueResults {
    int16_t quiet = -9, directory_given = -9;
    std::string directory = "(default)";
    int16_t user_given = -9;
    std::string user = "(none)";
    int16_t zoom_given = -9, zoom = 1, no_beep = -9, help = -9, files = -9;
    int first_file = -1;
    bool operator==(const MultivueResults &) const = default;

    int16_t Parse(Argv &args) {
        char default_directory[] = "(default)", no_user[] = "(none)";
        char *directory_text = default_directory, *user_text = no_user, **first = nullptr;
        const int16_t code = GAGetArgs(args.argc(), args.argv(), kMultivue, &quiet, &directory_given,
                                       &directory_text, &user_given, &user_text, &zoom_given, &zoom, &no_beep,
                                       &help, &files, &first);
        directory = directory_text;
        user = user_text;
        first_file = args.IndexOf(first);
        return code;
    }
};

std::ostream &operator<<(std::ostream &os, const MultivueResults &r) {
    return os << "{q " << r.quiet << ", d " << r.directory_given << '/' << r.directory << ", u " << r.user_given
              << '/' << r.user << ", z " << r.zoom_given << '/' << r.zoom << ", b " << r.no_beep << ", h "
              << r.help << ", files " << r.files << " from " << r.first_file << '}';
}

TEST(GetArgs, MultivueCommandLines) {
    const CommandLineCase<MultivueResults> cases[] = {
        {{}, ARG_OK, "", {.files = 0, .first_file = 1}},
        {{"-d", "C:\\BGI", "-u", "drivers/svga.3", "-z", "2", "-b", "-h", "-q", "pic.gif"},
         ARG_OK,
         "",
         {.quiet = 1, .directory_given = 1, .directory = "C:\\BGI", .user_given = 1, .user = "drivers/svga.3",
          .zoom_given = 1, .zoom = 2, .no_beep = 1, .help = 1, .files = 1, .first_file = 10}},
        // A text parameter is the next word, whatever it looks like.
        {{"-d", "-x", "-u", ""},
         ARG_OK,
         "",
         {.directory_given = 1, .directory = "-x", .user_given = 1, .user = "", .files = 0, .first_file = 5}},
        {{"-b", "x.gif", "y.gif"}, ARG_OK, "", {.no_beep = 1, .files = 2, .first_file = 2}},
        // A required text missing at the end of the line.
        {{"-u"}, ARG_ERR_EMPTY_SEQUENCE, "-u", {.user_given = 1}},
        {{"-z", ""}, ARG_ERR_BAD_NUMBER, "-z", {.zoom_given = 1}},
        {{"-q", "-d", "a", "-d", "b"}, ARG_ERR_UNDEFINED_OPTION, "-d", {.quiet = 1, .directory_given = 1, .directory = "a"}},
        {{"-m", "1"}, ARG_ERR_UNDEFINED_OPTION, "-m", {}},
        {{"x.gif", "-b"}, ARG_ERR_EXPECTED_OPTION, "x.gif", {}},
    };
    CheckCommandLines("Multivue", cases);
}

TEST(GetArgs, TextsAndFreeWordsReferToTheArgumentWords) {
    Argv args("Multivue", {"-d", "bgi", "a.gif"});
    int16_t quiet = 0, directory_given = 0, user_given = 0, zoom_given = 0, zoom = 1, no_beep = 0, help = 0,
            files = 0;
    char *directory = nullptr, *user = nullptr, **first_file = nullptr;
    ASSERT_EQ(GAGetArgs(args.argc(), args.argv(), kMultivue, &quiet, &directory_given, &directory, &user_given,
                        &user, &zoom_given, &zoom, &no_beep, &help, &files, &first_file),
              ARG_OK);
    EXPECT_EQ(directory, args.argv()[2]);
    EXPECT_EQ(first_file, args.argv() + 3);
    EXPECT_EQ(files, 1);
}

// ---------------------------------------------- every conversion letter

// Two required options (-n, -e), every letter, sequences of numbers and of
// words, optional and required, and the free words.
constexpr char kProbe[] = "Probe a%-Short|Numbers!d!u!x!o b%-Long|Numbers!D!U!X!O r%-Reals!f!F s%-Text!s "
                          "o%-Optional%d n!-Numbers!*d w%-Words%*s l%-Longs!*X e!-Reals%*F Rest!*s";

template <class T> std::vector<T> Values(T **array) {
    std::vector<T> values;
    for (; array && *array; ++array) values.push_back(**array);
    return values;
}

std::vector<std::string> Words(char **array) {
    std::vector<std::string> words;
    for (; array && *array; ++array) words.emplace_back(*array);
    return words;
}

template <class T> void FreeSequence(T **array, bool values_owned) {
    if (!array) return;
    if (values_owned)
        for (T **p = array; *p; ++p) std::free(*p);
    std::free(array);
}

// The places for kProbe, with values no parse writes; frees the sequences.
struct Probe {
    int16_t a_given = -9, a_d = -9;
    uint16_t a_u = 9, a_x = 9, a_o = 9;
    int16_t b_given = -9;
    int32_t b_D = -9;
    uint32_t b_U = 9, b_X = 9, b_O = 9;
    int16_t r_given = -9;
    float r_f = -9;
    double r_F = -9;
    int16_t s_given = -9;
    char *s_text = nullptr;
    int16_t o_given = -9, o_d = -9;
    int16_t n_given = -9, n_count = -9;
    int16_t **n_values = nullptr;
    int16_t w_given = -9, w_count = -9;
    char **w_words = nullptr;
    int16_t l_given = -9, l_count = -9;
    uint32_t **l_values = nullptr;
    int16_t e_given = -9, e_count = -9;
    double **e_values = nullptr;
    int16_t rest_count = -9;
    char **rest = nullptr;

    Probe() = default;
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;
    ~Probe() {
        FreeSequence(n_values, true);
        FreeSequence(w_words, false);
        FreeSequence(l_values, true);
        FreeSequence(e_values, true);
    }

    int16_t Parse(Argv &args) {
        return GAGetArgs(args.argc(), args.argv(), kProbe, &a_given, &a_d, &a_u, &a_x, &a_o, &b_given, &b_D, &b_U,
                         &b_X, &b_O, &r_given, &r_f, &r_F, &s_given, &s_text, &o_given, &o_d, &n_given, &n_count,
                         &n_values, &w_given, &w_count, &w_words, &l_given, &l_count, &l_values, &e_given,
                         &e_count, &e_values, &rest_count, &rest);
    }
};

TEST(GetArgs, EveryConversionLetter) {
    Argv args("Probe", {"-a", "-5",  "65535", "ff",    "17",  "-b", "-70000", "4000000000", "DEADbeef", "777",
                        "-r", "1.5", "-2.25", "-s",    "-t",  "-o", "12",     "-n",         "1",        "-2",
                        "3",  "-w",  "x",     "y",     "-e",  "2.5", "1e3",   "-l",         "a",        "0x10",
                        "in", "out"});
    Probe p;
    ASSERT_EQ(p.Parse(args), ARG_OK);
    EXPECT_EQ(p.a_given, 1);
    EXPECT_EQ(p.a_d, -5);
    EXPECT_EQ(p.a_u, 65535);
    EXPECT_EQ(p.a_x, 0xff);
    EXPECT_EQ(p.a_o, 017);
    EXPECT_EQ(p.b_given, 1);
    EXPECT_EQ(p.b_D, -70000);
    EXPECT_EQ(p.b_U, 4000000000u);
    EXPECT_EQ(p.b_X, 0xDEADBEEFu);
    EXPECT_EQ(p.b_O, 0777u);
    EXPECT_EQ(p.r_given, 1);
    EXPECT_EQ(p.r_f, 1.5f);
    EXPECT_EQ(p.r_F, -2.25);
    EXPECT_EQ(p.s_given, 1);
    EXPECT_STREQ(p.s_text, "-t");
    EXPECT_EQ(p.o_given, 1);
    EXPECT_EQ(p.o_d, 12);
    EXPECT_EQ(p.n_given, 1);
    EXPECT_EQ(p.n_count, 3);
    EXPECT_THAT(Values(p.n_values), testing::ElementsAre(1, -2, 3));
    EXPECT_EQ(p.w_count, 2);
    EXPECT_THAT(Words(p.w_words), testing::ElementsAre("x", "y"));
    EXPECT_EQ(p.l_count, 2);
    EXPECT_THAT(Values(p.l_values), testing::ElementsAre(0xau, 0x10u));
    EXPECT_EQ(p.e_count, 2);
    EXPECT_THAT(Values(p.e_values), testing::ElementsAre(2.5, 1000.0));
    EXPECT_EQ(p.rest_count, 2);
    EXPECT_THAT(Words(p.rest), testing::ElementsAre("in", "out"));
    EXPECT_EQ(p.rest, args.argv() + 31);
}

TEST(GetArgs, IntegersKeepTheLowBitsOfTheirWidth) {
    Argv args("Probe", {"-a", "70000", "-1", "0xFFFF1", "0777", "-b", "-1", "-1", "ffffffff1", "37777777777", "-n",
                        "1", "-e"});
    Probe p;
    ASSERT_EQ(p.Parse(args), ARG_OK);
    EXPECT_EQ(p.a_d, 4464);
    EXPECT_EQ(p.a_u, 65535);
    EXPECT_EQ(p.a_x, 0xFFF1);
    EXPECT_EQ(p.a_o, 0777);
    EXPECT_EQ(p.b_D, -1);
    EXPECT_EQ(p.b_U, 0xFFFFFFFFu);
    EXPECT_EQ(p.b_X, 0xFFFFFFF1u);
    EXPECT_EQ(p.b_O, 0xFFFFFFFFu);
}

TEST(GetArgs, SequencesStopWhereTheirWordsEnd) {
    {
        // A number sequence takes "-3" and stops before the first word that
        // does not convert; a word sequence stops before any word beginning
        // with '-'.
        Argv args("Probe", {"-n", "5", "-3", "12abc", "-w", "a", "b", "-o", "7", "-e", "-1.5", "x", "y"});
        Probe p;
        ASSERT_EQ(p.Parse(args), ARG_OK);
        EXPECT_THAT(Values(p.n_values), testing::ElementsAre(5, -3, 12));
        EXPECT_THAT(Words(p.w_words), testing::ElementsAre("a", "b"));
        EXPECT_EQ(p.o_d, 7);
        EXPECT_THAT(Values(p.e_values), testing::ElementsAre(-1.5));
        EXPECT_THAT(Words(p.rest), testing::ElementsAre("x", "y"));
        EXPECT_EQ(p.w_words[0], args.argv()[6]); // the words themselves, not copies
    }
    {
        // So a hexadecimal sequence takes the option word "-e" as -14.
        Argv args("Probe", {"-n", "1", "-l", "ff", "-e"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_MISSING_OPTION);
        EXPECT_THAT(Values(p.l_values), testing::ElementsAre(0xFFu, 0xFFFFFFF2u));
    }
}

TEST(GetArgs, EmptySequences) {
    {
        // Optional sequences with no value: count 0 and an array holding
        // only the null pointer.
        Argv args("Probe", {"-w", "-n", "1", "-e"});
        Probe p;
        ASSERT_EQ(p.Parse(args), ARG_OK);
        EXPECT_EQ(p.w_count, 0);
        ASSERT_NE(p.w_words, nullptr);
        EXPECT_EQ(p.w_words[0], nullptr);
        EXPECT_EQ(p.e_count, 0);
        ASSERT_NE(p.e_values, nullptr);
        EXPECT_EQ(p.e_values[0], nullptr);
    }
    {
        // A required sequence with no value fails and writes nothing for it.
        Argv args("Probe", {"-n", "-e", "1"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_EMPTY_SEQUENCE);
        EXPECT_EQ(ErrorLine(ARG_ERR_EMPTY_SEQUENCE), ExpectedError(ARG_ERR_EMPTY_SEQUENCE, "-n"));
        EXPECT_EQ(p.n_given, 1);
        EXPECT_EQ(p.n_count, -9);
        EXPECT_EQ(p.n_values, nullptr);
    }
}

TEST(GetArgs, SequencesLongerThanAHundredValues) {
    std::vector<std::string> words{"-n"};
    for (int i = 0; i < 150; ++i) words.push_back(std::to_string(i - 75));
    words.push_back("-w");
    for (int i = 0; i < 150; ++i) words.push_back("w" + std::to_string(i));
    words.push_back("-e");
    Argv args("Probe", words);
    Probe p;
    ASSERT_EQ(p.Parse(args), ARG_OK);
    ASSERT_EQ(p.n_count, 150);
    const std::vector<int16_t> numbers = Values(p.n_values);
    ASSERT_EQ(numbers.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(numbers[i], i - 75);
    ASSERT_EQ(p.w_count, 150);
    EXPECT_EQ(Words(p.w_words).back(), "w149");
}

TEST(GetArgs, OptionalAndRequiredParameters) {
    {
        // A '%' number that does not convert is consumed and leaves its
        // target; one missing at the end leaves it too.
        Argv args("Probe", {"-o", "abc", "-n", "1", "-e", "x"});
        Probe p;
        ASSERT_EQ(p.Parse(args), ARG_OK);
        EXPECT_EQ(p.o_given, 1);
        EXPECT_EQ(p.o_d, -9);
        EXPECT_THAT(Words(p.rest), testing::ElementsAre("x"));
    }
    {
        Argv args("Probe", {"-n", "1", "-e", "-o"});
        Probe p;
        ASSERT_EQ(p.Parse(args), ARG_OK);
        EXPECT_EQ(p.o_given, 1);
        EXPECT_EQ(p.o_d, -9);
        EXPECT_EQ(p.rest_count, 0);
    }
    {
        // Results read before a failure stay written.
        Argv args("Probe", {"-r", "2.5", "x"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_BAD_NUMBER);
        EXPECT_EQ(ErrorLine(ARG_ERR_BAD_NUMBER), ExpectedError(ARG_ERR_BAD_NUMBER, "-r"));
        EXPECT_EQ(p.r_f, 2.5f);
        EXPECT_EQ(p.r_F, -9);
    }
    {
        // Required parameters missing at the end of the line.
        Argv args("Probe", {"-n", "1", "-e", "-a", "1", "2"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_BAD_NUMBER);
        EXPECT_EQ(ErrorLine(ARG_ERR_BAD_NUMBER), ExpectedError(ARG_ERR_BAD_NUMBER, "-a"));
        EXPECT_EQ(p.a_d, 1);
        EXPECT_EQ(p.a_u, 2);
        EXPECT_EQ(p.a_x, 9);
    }
    {
        Argv args("Probe", {"-n", "1", "-e", "-s"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_EMPTY_SEQUENCE);
        EXPECT_EQ(ErrorLine(ARG_ERR_EMPTY_SEQUENCE), ExpectedError(ARG_ERR_EMPTY_SEQUENCE, "-s"));
        EXPECT_EQ(p.s_given, 1);
        EXPECT_EQ(p.s_text, nullptr);
    }
}

TEST(GetArgs, MissingRequiredOptions) {
    {
        // Both missing: the one standing first in the control string.
        Argv args("Probe", {"-a", "1", "2", "3", "4"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_MISSING_OPTION);
        EXPECT_EQ(ErrorLine(ARG_ERR_MISSING_OPTION), ExpectedError(ARG_ERR_MISSING_OPTION, "-n"));
    }
    {
        // The free words are written before the check.
        Argv args("Probe", {"-n", "1", "file"});
        Probe p;
        EXPECT_EQ(p.Parse(args), ARG_ERR_MISSING_OPTION);
        EXPECT_EQ(ErrorLine(ARG_ERR_MISSING_OPTION), ExpectedError(ARG_ERR_MISSING_OPTION, "-e"));
        EXPECT_THAT(Words(p.rest), testing::ElementsAre("file"));
    }
}

TEST(GetArgs, WithoutAFreeWordDescriptionWordsLeftAreIgnored) {
    constexpr char kPlain[] = "Plain q%- z%-Zoom!d";
    int16_t quiet = -9, zoom_given = -9, zoom = -9;
    {
        Argv args("Plain", {"-q", "a", "b"});
        EXPECT_EQ(GAGetArgs(args.argc(), args.argv(), kPlain, &quiet, &zoom_given, &zoom), ARG_OK);
        EXPECT_EQ(quiet, 1);
        EXPECT_EQ(zoom_given, -9);
    }
    {
        Argv args("Plain", {"-q-", "a", "-z", "3"});
        EXPECT_EQ(GAGetArgs(args.argc(), args.argv(), kPlain, &quiet, &zoom_given, &zoom), ARG_ERR_EXPECTED_OPTION);
        EXPECT_EQ(ErrorLine(ARG_ERR_EXPECTED_OPTION), ExpectedError(ARG_ERR_EXPECTED_OPTION, "a"));
        EXPECT_EQ(quiet, 0);
    }
}

TEST(GetArgs, AnEmptyArgumentVectorReadsNothing) {
    int16_t quiet = -9, files = -9;
    char **first = nullptr;
    EXPECT_EQ(GAGetArgs(0, nullptr, "Tool q%- Files!*s", &quiet, &files, &first), ARG_OK);
    EXPECT_EQ(quiet, -9);
    EXPECT_EQ(files, 0);
}

// ------------------------------------------------------------ messages

TEST(GetArgs, ErrorMessagesCarryTheKeptWord) {
    int16_t quiet = 0, files = 0;
    char **first = nullptr;
    Argv args("Tool", {"-k"});
    ASSERT_EQ(GAGetArgs(args.argc(), args.argv(), "Tool q%- Files!*s", &quiet, &files, &first),
              ARG_ERR_UNDEFINED_OPTION);
    EXPECT_EQ(ErrorLine(ARG_ERR_UNDEFINED_OPTION), "Error in command line parsing - Undefined option Found - '-k'.\n");
    EXPECT_EQ(ErrorLine(ARG_OK), "Error in command line parsing - Undefined error - '-k'.\n");
    EXPECT_EQ(ErrorLine(ARG_ERR_EXPECTED_OPTION), "Error in command line parsing - None option Found - '-k'.\n");
    EXPECT_EQ(ErrorLine(ARG_ERR_EMPTY_SEQUENCE),
              "Error in command line parsing - Empty input for '!*?' seq. - '-k'.\n");
    EXPECT_EQ(ErrorLine(ARG_ERR_BAD_NUMBER), "Error in command line parsing - Failed on reading number - '-k'.\n");
    EXPECT_EQ(ErrorLine(ARG_ERR_MISSING_OPTION), "Error in command line parsing - Fail to satisfy - '-k'.\n");
    // Codes outside the table have no message text.
    EXPECT_EQ(ErrorLine(6), "Error in command line parsing -  - '-k'.\n");
    EXPECT_EQ(ErrorLine(-1), "Error in command line parsing -  - '-k'.\n");
    // A successful parse keeps the word of the last error.
    Argv fine("Tool", {"-q"});
    ASSERT_EQ(GAGetArgs(fine.argc(), fine.argv(), "Tool q%- Files!*s", &quiet, &files, &first), ARG_OK);
    EXPECT_EQ(ErrorLine(ARG_OK), "Error in command line parsing - Undefined error - '-k'.\n");
}

TEST(GetArgs, UsageLines) {
    const struct {
        const char *control;
        const char *line;
    } cases[] = {
        {kMultivue,
         "Usage: Multivue [-q] [-d BGI Directory] [-u UserBGIDrv.Mode] [-z ZoomFactor] [-b] [-h] GifFile\n"},
        {kMonovue, "Usage: Monovue [-q] [-d DitherSize] [-z ZoomFactor] [-t BWThreshold] [-m Mapping] [-i] [-b] "
                   "[-h] GifFile\n"},
        {kProbe, "Usage: Probe [-a Short Numbers] [-b Long Numbers] [-r Reals] [-s Text] [-o Optional] -n "
                 "Numbers... [-w Words...] [-l Longs...] -e Reals... Rest\n"},
        // Without a free-word description the line ends after the options.
        {"Plain q%- z%-Zoom!d", "Usage: Plain [-q] [-z Zoom]\n"},
        // A leading '|' gives one blank; every other '|' prints as a blank.
        {"Tool f%-|Name!s x%-Two||Bars!s", "Usage: Tool [-f Name] [-x Two  Bars]\n"},
        // A parameter without a name shows only its sequence marks.
        {"Tool v!-!*d", "Usage: Tool -v...\n"},
        // Nothing after the free-word description is shown.
        {"Tool Files!*s q%-", "Usage: Tool Files\n"},
        {"Tool", "Usage: Tool\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(UsageLine(c.control), c.line) << c.control;
}

// ---------------------------------------------------------- no memory

TEST(GetArgsDeathTest, RunningOutOfMemoryEndsTheProgram) {
    const auto parse_after = [](long successes) {
        Argv args("Probe", {"-n", "1", "2", "-e"});
        Probe p;
        pixkit::testing::FailAllocationAfter(successes);
        p.Parse(args);
        pixkit::testing::FailAllocationAfter(-1);
    };
    // The array of the sequence, then its first value, then its last value.
    EXPECT_EXIT(parse_after(0), testing::ExitedWithCode(2), testing::Eq("Not enough memory, exit.\n"));
    EXPECT_EXIT(parse_after(1), testing::ExitedWithCode(2), testing::Eq("Not enough memory, exit.\n"));
    EXPECT_EXIT(parse_after(2), testing::ExitedWithCode(2), testing::Eq("Not enough memory, exit.\n"));
    EXPECT_EXIT(parse_after(3), testing::ExitedWithCode(2), testing::Eq("Not enough memory, exit.\n"));
}

} // namespace
