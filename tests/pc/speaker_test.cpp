// The speaker, the clock and the tone log.
#include <sys/wait.h>
#include <unistd.h>

#include "pc/speaker.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

// Plays tones through the PC calls and compares the tone log, one line of frequency and length for
// each finished tone. The base SetUp must come first, as it clears PIXKIT_TONES; Restart then sets
// it and starts a machine that reads it. Lengths come from delay, so they are exact.
class SpeakerTest : public PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        Restart("PIXKIT_TONES", Log());
    }
    std::string Log() const { return dir_.Path("tones"); }
    std::string Logged() const { return pixkit::test::ReadFile(Log()); }
};

TEST_F(SpeakerTest, EachToneIsLoggedWithItsLengthOnTheClock) {
    sound(800);
    delay(100);
    nosound();
    sound(300);
    delay(150);
    // Two delays under one tone add up to a single line: 150 + 50 = 200.
    delay(50);
    nosound();
    EXPECT_EQ(Logged(), "800 100\n300 200\n");
    EXPECT_EQ(Machine::Get().speaker().Now(), 300u);
}

TEST_F(SpeakerTest, SilenceIsNotLoggedAndANewToneEndsTheOldOne) {
    nosound();
    delay(20);
    sound(0); // no tone
    nosound();
    sound(1000);
    delay(10);
    sound(2000); // without a nosound between
    delay(30);
    nosound();
    nosound();
    sound(440); // still sounding at the exit
    delay(5);
    // The 440 tone is missing until it ends, when its length is known.
    EXPECT_EQ(Logged(), "1000 10\n2000 30\n");
    pc::testing::ResetMachine(); // as at exit
    EXPECT_EQ(Logged(), "1000 10\n2000 30\n440 5\n");
}

TEST_F(SpeakerTest, LinesAreAppendedAndSoundOffStillLogs) {
    sound(500);
    delay(10);
    nosound();
    // PIXKIT_TONES stays set, so the new machine continues the same log.
    Restart("PIXKIT_SOUND", "off");
    sound(600);
    delay(1);
    nosound();
    EXPECT_EQ(Logged(), "500 10\n600 1\n");
}

TEST_F(SpeakerTest, ToneAtTheProgramsExitIsLogged) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sound(123);
        delay(45);
        // Runs the exit handlers, which _exit would skip.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(Logged(), "123 45\n");
}

TEST_F(SpeakerTest, AnUnwritableLogIsAConfigurationError) {
    setenv("PIXKIT_TONES", dir_.Path("no/such/dir/tones").c_str(), 1);
    pc::testing::ResetMachine();
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test.
    EXPECT_EXIT(sound(100), ::testing::ExitedWithCode(253), "PIXKIT_TONES: cannot open");
}

} // namespace
} // namespace pc::test
