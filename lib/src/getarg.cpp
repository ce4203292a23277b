// The command-line parser: option words of one control string matched
// against the argument vector, results written through the caller's
// pointers, and the usage line made from the same string.
#include <pixkit/getarg.h>

#include "alloc.h"
#include "message_table.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The language's limits: a control string of at most 1023 characters (the
// parser reads no further) and at most 100 result pointers (later results
// are not written).
constexpr std::size_t kControlLimit = 1023;
constexpr std::size_t kMaxResults = 100;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsMark(char c) { return c == '%' || c == '!'; }

// The word of the last error, for GAPrintErrMsg: an argument word, or the
// "-x" naming a missing required option.
const char *g_kept_word = nullptr;
char g_missing_option[3] = {'-', '\0', '\0'};

int16_t Fail(int16_t code, const char *word) {
    g_kept_word = word;
    return code;
}

// Every allocation of the parser: the caller owns the block from then on.
void *AllocateOrExit(std::size_t bytes) {
    void *block = pixkit::detail::TryAllocate(bytes);
    if (!block) {
        std::fputs("Not enough memory, exit.\n", stderr);
        std::exit(2);
    }
    return block;
}

// ------------------------------------------------------------ conversions

// A converted number, as the bytes of its target type.
struct Number {
    alignas(8) unsigned char bytes[8];
    std::size_t size;
};

// Bytes of a letter's target, 0 for 's' and for letters outside the table.
std::size_t NumberSize(char letter) {
    switch (letter) {
    case 'd': case 'u': case 'x': case 'o': return 2;
    case 'D': case 'U': case 'X': case 'O': case 'f': return 4;
    case 'F': return 8;
    default: return 0;
    }
}

bool IsKnownLetter(char letter) { return letter == 's' || NumberSize(letter) != 0; }

template <class T> Number Pack(T value) {
    Number n{};
    static_assert(sizeof(T) <= sizeof n.bytes);
    std::memcpy(n.bytes, &value, sizeof(T));
    n.size = sizeof(T);
    return n;
}

// Converts `word` as the formatted input conversion of `letter` would; none
// when no field converts (an empty or blank word included). Integers keep
// the low bits of their target's width.
std::optional<Number> ConvertNumber(char letter, const char *word) {
    char *end = nullptr;
    switch (letter) {
    case 'f': {
        const float v = std::strtof(word, &end);
        if (end == word) return std::nullopt;
        return Pack(v);
    }
    case 'F': {
        const double v = std::strtod(word, &end);
        if (end == word) return std::nullopt;
        return Pack(v);
    }
    default: break;
    }
    int base = 10;
    bool is_signed = false;
    switch (letter) {
    case 'd': case 'D': is_signed = true; break;
    case 'u': case 'U': break;
    case 'x': case 'X': base = 16; break;
    case 'o': case 'O': base = 8; break;
    default: return std::nullopt;
    }
    const unsigned long long bits = is_signed ? static_cast<unsigned long long>(std::strtoll(word, &end, base))
                                              : std::strtoull(word, &end, base);
    if (end == word) return std::nullopt;
    if (NumberSize(letter) == 2) return Pack(static_cast<uint16_t>(bits));
    return Pack(static_cast<uint32_t>(bits));
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The index of the first result pointer of whatever stands at `pos`: the
// marks before it, a mark that starts a sequence counting twice.
std::size_t ResultIndex(std::string_view control, std::size_t pos) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < pos; ++i) {
        if (!IsMark(control[i])) continue;
        index += (i + 1 < control.size() && control[i + 1] == '*') ? 2 : 1;
    }
    return index;
}

// Where the free-word description starts: the last word, when it is not the
// first one and its second character is no mark; kNone without one.
std::size_t FreeWordDescription(std::string_view control) {
    std::size_t end = control.size();
    while (end > 0 && IsBlank(control[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !IsBlank(control[start - 1])) --start;
    std::size_t first = 0;
    while (first < control.size() && IsBlank(control[first])) ++first;
    if (start == end || start == first) return kNone;
    return (start + 1 < end && IsMark(control[start + 1])) ? kNone : start;
}

// Number of result pointers the control string asks for.
std::size_t ResultCount(std::string_view control) {
    const std::size_t at = FreeWordDescription(control);
    return at == kNone ? ResultIndex(control, control.size()) : ResultIndex(control, at) + 2;
}

// -------------------------------------------------------------- parsing

class Parser {
  public:
    Parser(int16_t argc, char **argv, std::string_view control, const std::array<void *, kMaxResults> &results,
           std::size_t result_count)
        : control_(control), results_(results), result_count_(result_count) {
        // The working copy, in which each option found is blanked out.
        std::copy(control.begin(), control.end(), work_.begin());
        if (argv && argc > 0) {
            next_ = argv + 1;
            remaining_ = argc - 1;
        }
        for (int i = 0; i < remaining_; ++i)
            if (next_[i][0] == '-') last_option_ = i;
    }

    int16_t Run() {
        while (last_option_ >= 0) {
            char *word = TakeWord();
            if (word[0] != '-') return Fail(ARG_ERR_EXPECTED_OPTION, word);
            const std::size_t at = FindOption(word[1]);
            if (at == kNone) return Fail(ARG_ERR_UNDEFINED_OPTION, word);
            if (const int16_t code = ReadOption(word, at)) return code;
        }
        if (const std::size_t at = FreeWordDescription(control_); at != kNone) {
            const std::size_t slot = ResultIndex(control_, at);
            Store<int16_t>(slot, static_cast<int16_t>(remaining_));
            Store<char **>(slot + 1, next_);
        }
        for (std::size_t i = 1; i + 1 < control_.size(); ++i) {
            if (work_[i] == '!' && work_[i + 1] == '-') {
                g_missing_option[1] = work_[i - 1];
                return Fail(ARG_ERR_MISSING_OPTION, g_missing_option);
            }
        }
        return ARG_OK;
    }

  private:
    // The first place in the working copy where `letter` is followed by a
    // mark and '-'; options already given have been blanked out there.
    std::size_t FindOption(char letter) const {
        for (std::size_t i = 0; i + 2 < control_.size(); ++i)
            if (work_[i] == letter && IsMark(work_[i + 1]) && work_[i + 2] == '-') return i;
        return kNone;
    }

    int16_t ReadOption(const char *word, std::size_t at) {
        std::fill_n(work_.begin() + static_cast<std::ptrdiff_t>(at), 3, ' ');
        Store<int16_t>(ResultIndex(control_, at), word[2] == '-' ? 0 : 1);
        std::size_t p = at + 3;
        while (p < control_.size() && !IsBlank(control_[p]) && !IsMark(control_[p])) ++p; // the name
        while (p < control_.size() && IsMark(control_[p])) {
            const std::size_t slot = ResultIndex(control_, p);
            const bool required = control_[p++] == '!';
            const bool sequence = p < control_.size() && control_[p] == '*';
            if (sequence) ++p;
            if (p >= control_.size() || IsBlank(control_[p])) break;
            const char letter = control_[p++];
            if (!IsKnownLetter(letter)) continue;
            const int16_t code = sequence ? ReadSequence(word, letter, required, slot)
                                          : ReadValue(word, letter, required, slot);
            if (code) return code;
        }
        return ARG_OK;
    }

    // One word into one target.
    int16_t ReadValue(const char *option, char letter, bool required, std::size_t slot) {
        if (remaining_ == 0) {
            if (!required) return ARG_OK;
            return Fail(letter == 's' ? ARG_ERR_EMPTY_SEQUENCE : ARG_ERR_BAD_NUMBER, option);
        }
        char *word = TakeWord();
        if (letter == 's') {
            Store<char *>(slot, word);
            return ARG_OK;
        }
        if (const auto number = ConvertNumber(letter, word)) {
            if (void *target = Slot(slot)) std::memcpy(target, number->bytes, number->size);
            return ARG_OK;
        }
        if (required) return Fail(ARG_ERR_BAD_NUMBER, option);
        return ARG_OK; // a "%" number that does not convert is consumed all the same
    }

    // As many words as belong to the sequence, into a new array.
    int16_t ReadSequence(const char *option, char letter, bool required, std::size_t slot) {
        int count = 0;
        while (count < remaining_ && Belongs(letter, next_[count])) ++count;
        if (count == 0 && required) return Fail(ARG_ERR_EMPTY_SEQUENCE, option);
        if (Slot(slot + 1)) {
            const auto n = static_cast<std::size_t>(count);
            auto **values = static_cast<void **>(AllocateOrExit((n + 1) * sizeof(void *)));
            for (std::size_t i = 0; i < n; ++i) {
                if (letter == 's') {
                    values[i] = next_[i];
                } else {
                    const Number number = *ConvertNumber(letter, next_[i]);
                    values[i] = AllocateOrExit(number.size);
                    std::memcpy(values[i], number.bytes, number.size);
                }
            }
            values[n] = nullptr;
            Store<void **>(slot + 1, values);
        }
        Store<int16_t>(slot, static_cast<int16_t>(count));
        next_ += count;
        remaining_ -= count;
        last_option_ -= count;
        return ARG_OK;
    }

    static bool Belongs(char letter, const char *word) {
        return letter == 's' ? word[0] != '-' : ConvertNumber(letter, word).has_value();
    }

    char *TakeWord() {
        --remaining_;
        --last_option_;
        return *next_++;
    }

    void *Slot(std::size_t index) const { return index < result_count_ ? results_[index] : nullptr; }

    template <class T> void Store(std::size_t index, T value) const {
        if (void *target = Slot(index)) std::memcpy(target, &value, sizeof value);
    }

    std::string_view control_;
    std::array<char, kControlLimit + 1> work_{};
    const std::array<void *, kMaxResults> &results_;
    std::size_t result_count_;
    char **next_ = nullptr; // the next word to read
    int remaining_ = 0;     // words from next_ to the end of argv
    int last_option_ = -1;  // offset from next_ of the last word beginning with '-'
};

// ---------------------------------------------------------------- messages

using pixkit::Message;

constexpr std::array kMessages{
    Message{ARG_OK, "Undefined error"},
    Message{ARG_ERR_EXPECTED_OPTION, "None option Found"},
    Message{ARG_ERR_UNDEFINED_OPTION, "Undefined option Found"},
    Message{ARG_ERR_EMPTY_SEQUENCE, "Empty input for '!*?' seq."},
    Message{ARG_ERR_BAD_NUMBER, "Failed on reading number"},
    Message{ARG_ERR_MISSING_OPTION, "Fail to satisfy"},
};
static_assert(kMessages.size() == 6, "one message per code 0 to 5");

const char *MessageFor(int16_t code) {
    const char *text = pixkit::FindMessage(kMessages, code);
    return text ? text : "";
}

// ------------------------------------------------------------- usage line

void PutName(std::string_view name) {
    if (name.empty()) return;
    if (name.front() != '|') std::fputc(' ', stderr);
    for (const char c : name) std::fputc(c == '|' ? ' ' : c, stderr);
}

} // namespace

extern "C" int16_t GAGetArgs(int16_t argc, char **argv, const char *control, ...) {
    const std::string_view text(control ? control : "");
    const std::string_view clipped = text.substr(0, std::min(text.size(), kControlLimit));

    std::array<void *, kMaxResults> results{};
    const std::size_t count = std::min(ResultCount(clipped), kMaxResults);
    std::va_list args;
    va_start(args, control);
    for (std::size_t i = 0; i < count; ++i) results[i] = va_arg(args, void *);
    va_end(args);
    return Parser(argc, argv, clipped, results, count).Run();
}

extern "C" void GAPrintErrMsg(int16_t code) {
    std::fprintf(stderr, "Error in command line parsing - %s - '%s'.\n", MessageFor(code),
                 g_kept_word ? g_kept_word : "");
}

extern "C" void GAPrintHowTo(const char *control) {
    const std::string_view c(control ? control : "");
    std::size_t i = 0;
    std::fputs("Usage: ", stderr);
    while (i < c.size() && IsBlank(c[i])) ++i;
    // The program's name, up to a blank or a character followed by a mark.
    for (; i < c.size() && !IsBlank(c[i]); ++i) {
        if (i + 1 < c.size() && IsMark(c[i + 1])) break;
        std::fputc(c[i], stderr);
    }
    while (i < c.size() && !IsBlank(c[i])) ++i;

    while (true) {
        while (i < c.size() && IsBlank(c[i])) ++i;
        if (i == c.size()) break;
        std::size_t end = i;
        while (end < c.size() && !IsBlank(c[end])) ++end;
        const std::string_view word = c.substr(i, end - i);
        i = end;
        if (word.size() < 2 || !IsMark(word[1])) {
            std::fputc(' ', stderr);
            std::fwrite(word.data(), 1, word.substr(0, word.find_first_of("%!")).size(), stderr);
            std::fputc('\n', stderr);
            return;
        }
        const bool optional = word[1] == '%';
        std::fputs(optional ? " [-" : " -", stderr);
        std::fputc(word[0], stderr);
        const std::size_t name_start = std::min<std::size_t>(3, word.size());
        const std::size_t name_end = std::min(word.find_first_of("%!", name_start), word.size());
        PutName(word.substr(name_start, name_end - name_start));
        for (const char ch : word.substr(name_end))
            if (ch == '*') std::fputs("...", stderr);
        if (optional) std::fputc(']', stderr);
    }
    std::fputc('\n', stderr);
}
