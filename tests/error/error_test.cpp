// The error store and the message table.
#include <pixkit/gif.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Stores the code in the global _GifError and returns what PrintGifError writes to stderr for it.
// The code stays stored after the return, which the ErrorStore test below relies on.
std::string PrintedFor(int16_t code) {
    _GifError = code;
    // Capture has to start before the print and end before the next capture, since GoogleTest
    // allows only one stderr capture at a time.
    testing::internal::CaptureStderr();
    PrintGifError();
    return testing::internal::GetCapturedStderr();
}

// Pairs a code with the complete text expected for it, including the leading and trailing
// newlines.
struct Case {
    int16_t code;
    const char *line;
};

TEST(ErrorMessages, EveryCodeHasItsLine) {
    const Case cases[] = {
        {ENC_ERR_OPEN, "\nPIXKIT error: Failed to open given file.\n"},
        {ENC_ERR_WRITE, "\nPIXKIT error: Failed to Write to given file.\n"},
        {ENC_ERR_SCREEN_SET, "\nPIXKIT error: Screen Descriptor already been set.\n"},
        {ENC_ERR_IMAGE_ACTIVE, "\nPIXKIT error: Image Descriptor is still active.\n"},
        {ENC_ERR_NO_COLORMAP, "\nPIXKIT error: Neither Global Nor Local color map.\n"},
        {ENC_ERR_TOO_MANY_PIXELS, "\nPIXKIT error: #Pixels bigger than Width * Height.\n"},
        {ENC_ERR_NO_MEMORY, "\nPIXKIT error: Fail to allocate required memory.\n"},
        {ENC_ERR_DISK_FULL, "\nPIXKIT error: Write failed (disk full?).\n"},
        {ENC_ERR_CLOSE, "\nPIXKIT error: Failed to close given file.\n"},
        {ENC_ERR_NOT_FOR_WRITE, "\nPIXKIT error: Given file was not opened for write.\n"},
        {DEC_ERR_OPEN, "\nPIXKIT error: Failed to open given file.\n"},
        {DEC_ERR_READ, "\nPIXKIT error: Failed to Read from given file.\n"},
        {DEC_ERR_NOT_GIF, "\nPIXKIT error: Given file is NOT GIF file.\n"},
        {DEC_ERR_NO_SCREEN, "\nPIXKIT error: No Screen Descriptor detected.\n"},
        {DEC_ERR_NO_IMAGE, "\nPIXKIT error: No Image Descriptor detected.\n"},
        {DEC_ERR_NO_COLORMAP, "\nPIXKIT error: Neither Global Nor Local color map.\n"},
        {DEC_ERR_BAD_RECORD, "\nPIXKIT error: Wrong record type detected.\n"},
        {DEC_ERR_TOO_MANY_PIXELS, "\nPIXKIT error: #Pixels bigger than Width * Height.\n"},
        {DEC_ERR_NO_MEMORY, "\nPIXKIT error: Fail to allocate required memory.\n"},
        {DEC_ERR_CLOSE, "\nPIXKIT error: Failed to close given file.\n"},
        {DEC_ERR_NOT_FOR_READ, "\nPIXKIT error: Given file was not opened for read.\n"},
        {DEC_ERR_DEFECTIVE_IMAGE, "\nPIXKIT error: Image is defective, decoding aborted.\n"},
        {DEC_ERR_EARLY_EOF, "\nPIXKIT error: Image EOF detected, before image complete.\n"},
    };
    // PrintedFor returns a std::string, so this compares contents, not pointers. EXPECT_EQ lets
    // the loop go on after a mismatch, and the streamed code tells which entry failed.
    for (const Case &c : cases) EXPECT_EQ(PrintedFor(c.code), c.line) << "code " << c.code;
}

TEST(ErrorMessages, CodesWithoutAMessagePrintTheirNumber) {
    // The fallback line keeps the sign, down to the lowest int16_t value, -32768.
    const Case cases[] = {
        {0, "\nPIXKIT undefined error 0.\n"},
        {11, "\nPIXKIT undefined error 11.\n"},
        {100, "\nPIXKIT undefined error 100.\n"},
        {114, "\nPIXKIT undefined error 114.\n"},
        {-1, "\nPIXKIT undefined error -1.\n"},
        {INT16_MIN, "\nPIXKIT undefined error -32768.\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(PrintedFor(c.code), c.line) << "code " << c.code;
}

TEST(ErrorStore, PrintKeepsTheCodeAndLastErrorClearsIt) {
    // Called for its side effect: it leaves DEC_ERR_READ stored after printing.
    PrintedFor(DEC_ERR_READ);
    // Reading resets the store, so the order matters: the first call returns the code, the second
    // 0. EXPECT_EQ evaluates its arguments once.
    EXPECT_EQ(GifLastError(), DEC_ERR_READ);
    EXPECT_EQ(GifLastError(), 0);
    // PrintedFor would overwrite the store, so the cleared state is captured by hand here.
    testing::internal::CaptureStderr();
    PrintGifError();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nPIXKIT undefined error 0.\n");
}

TEST(ErrorStore, SharedFailuresPrintTheSameLine) {
    const int16_t pairs[][2] = {{1, 101}, {5, 106}, {6, 108}, {7, 109}, {9, 110}};
    // Equal lines also show that both codes have a message, because the fallback contains the
    // number: 1 and 101 would print different lines.
    for (const auto &p : pairs) EXPECT_EQ(PrintedFor(p[0]), PrintedFor(p[1]));
}

} // namespace
