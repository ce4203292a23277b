/*
 * pixkit/getarg.h - the command-line parser: a program declares all its
 * options in one control string and parses its argument vector in one call.
 *
 * Usable from C and C++. Everything printed goes to the standard error
 * stream. The parser is not reentrant and keeps the word of its last error:
 * parse once, before threads start. Manual page: pixkit_getarg(3).
 *
 * The control string is a list of words separated by blanks (characters
 * with codes up to 32), at most 1023 characters long:
 *
 *   - the first word is the program's name (shown by GAPrintHowTo only);
 *   - an option word is the option letter, then '%' (optional) or '!'
 *     (required), then '-'; that may be all (a plain flag, "q%-"), or a
 *     parameter name follows (shown in the usage line, '|' printed as a
 *     blank) and then one or more conversions written back to back:
 *     '%' (may fail to convert) or '!' (must convert), optionally '*'
 *     (a sequence of any number of values), and a conversion letter;
 *   - a last word whose second character is neither '%' nor '!' describes
 *     the free words that follow the options, normally "Name!*s".
 *
 * Conversion letters and the type their result points to:
 *
 *   d int16_t (decimal)   u uint16_t (decimal)   x 16-bit (hex)  o 16-bit (octal)
 *   D int32_t (decimal)   U uint32_t (decimal)   X 32-bit (hex)  O 32-bit (octal)
 *   f float               F double               s char * (the word itself)
 *
 * A number converts as the standard formatted input reads it: leading blanks
 * are skipped, a sign is allowed, leading digits suffice ("12abc" gives 12);
 * a value beyond the target's width keeps its low 16 or 32 bits.
 *
 * Example: "Multivue q%- d%-BGI|Directory!s z%-ZoomFactor!d GifFile!*s".
 */
#ifndef PIXKIT_GETARG_H
#define PIXKIT_GETARG_H

#include <stdint.h>

#include <pixkit/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of GAGetArgs, arguments of GAPrintErrMsg. */
enum {
    ARG_OK = 0,
    ARG_ERR_EXPECTED_OPTION = 1,  /* a word before the last option is no option */
    ARG_ERR_UNDEFINED_OPTION = 2, /* unknown option, or one given twice */
    ARG_ERR_EMPTY_SEQUENCE = 3,   /* a required sequence or text parameter got nothing */
    ARG_ERR_BAD_NUMBER = 4,       /* a required number did not convert or is missing */
    ARG_ERR_MISSING_OPTION = 5    /* a required option was not given */
};

/* Parses argv[1] .. argv[argc - 1] against `control` and writes the results
 * through the pointers that follow it, one per result in the order the
 * results stand in the control string (at most 100 in all):
 *
 *   - per option, an int16_t * flag: 1 when given, 0 when given as "-x-";
 *   - per plain conversion, a pointer to the letter's type; it receives the
 *     converted word (for 's' the word's own address);
 *   - per '*' conversion, an int16_t * for the number of values and a
 *     pointer to a pointer (e.g. char *** for 's', int16_t *** for 'd') that
 *     receives a new array of pointers to the values, ended by NULL. For 's'
 *     the elements are the argument words; for numbers each points to its
 *     own new value. The array and the values are the caller's, allocated
 *     with malloc (release each value, then the array, with free);
 *   - for the free-word description, an int16_t * for the number of free
 *     words and a char *** for the position of the first one inside argv.
 *
 * Only what the command line supplies is written, so the values the caller
 * put there are the defaults. All options must come before the free words.
 * An option letter found twice, or not declared, fails. A '!' number that
 * does not convert (an empty word included) fails with ARG_ERR_BAD_NUMBER;
 * a '%' number that does not convert is consumed and leaves its target as
 * it was. A plain parameter whose word is missing at the end of argv leaves
 * its target as it was; if it is '!', that fails: ARG_ERR_BAD_NUMBER for a
 * number, ARG_ERR_EMPTY_SEQUENCE for 's'. A string sequence takes words up
 * to the next word beginning with '-', a number sequence up to the next word
 * that does not convert (a required one that gets no value fails with
 * ARG_ERR_EMPTY_SEQUENCE and writes nothing for that sequence). Words left
 * without a free-word description are ignored.
 *
 * Returns ARG_OK or the first error; results written before an error stay
 * written. The word that caused the error is kept for GAPrintErrMsg (it
 * refers to argv, which must outlive that call). When memory runs out this
 * prints "Not enough memory, exit.\n" and ends the program with status 2.
 * Not reentrant. */
PIXKIT_API int16_t GAGetArgs(int16_t argc, char **argv, const char *control, ...);

/* Prints "Error in command line parsing - ", the message of `code` (nothing
 * for codes outside ARG_OK .. ARG_ERR_MISSING_OPTION), then " - '<word>'."
 * and a line feed, <word> being the one the last failed GAGetArgs kept. */
PIXKIT_API void GAPrintErrMsg(int16_t code);

/* Prints the usage line made from `control`, e.g. for the example above
 * "Usage: Multivue [-q] [-d BGI Directory] [-z ZoomFactor] GifFile\n";
 * a required option is shown without brackets, each '*' as "...". */
PIXKIT_API void GAPrintHowTo(const char *control);

#ifdef __cplusplus
}
#endif

#endif /* PIXKIT_GETARG_H */
