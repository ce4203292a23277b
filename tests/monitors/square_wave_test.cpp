// The speaker's square wave: its frequency, a modest volume, and fades at
// the tone's edges (no step from silence to full level, which clicks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "monitors/sound/speaker_sound.h"

namespace pc {
namespace {

constexpr int kRate = 48000;

std::vector<int16_t> Play(SquareWave &wave, std::size_t count) {
    std::vector<int16_t> samples(count);
    wave.Fill(samples.data(), samples.size());
    return samples;
}

int Largest(const std::vector<int16_t> &samples, std::size_t from, std::size_t to) {
    int largest = 0;
    for (std::size_t i = from; i < to; ++i) largest = std::max(largest, std::abs(static_cast<int>(samples[i])));
    return largest;
}

TEST(SquareWave, SilentUntilStartedThenTheFrequencyAtAModestVolume) {
    SquareWave wave(kRate);
    EXPECT_EQ(Largest(Play(wave, 1000), 0, 1000), 0);
    wave.Set(1000);
    auto samples = Play(wave, kRate); // one second
    // After the fade: full level, well below full scale.
    const int level = Largest(samples, kRate / 2, kRate);
    EXPECT_NEAR(level, static_cast<int>(SquareWave::kVolume * 32767), 2);
    EXPECT_LT(level, 32767 / 4);
    // 1000 rising edges (sign changes from - to +) in the last 48000 samples
    // of a 1000 Hz wave, give or take one.
    int rising = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] > 0) ++rising;
    EXPECT_NEAR(rising, 1000, 1);
}

TEST(SquareWave, EdgesFadeInAndOut) {
    SquareWave wave(kRate);
    wave.Set(440);
    auto start = Play(wave, kRate / 10);
    const int full = static_cast<int>(SquareWave::kVolume * 32767);
    const std::size_t fade = static_cast<std::size_t>(SquareWave::kFadeMs * kRate / 1000);
    // The first samples are far below the full level and grow steadily.
    EXPECT_LT(Largest(start, 0, 5), full / 20);
    EXPECT_LT(Largest(start, 0, fade / 2), full * 6 / 10);
    EXPECT_GE(Largest(start, fade, fade + 200), full - 2);
    for (std::size_t i = 1; i < fade; ++i)
        EXPECT_LE(std::abs(std::abs(start[i]) - std::abs(start[i - 1])), full / static_cast<int>(fade) + 2) << i;
    // Stopped: it fades out, then stays silent.
    wave.Set(0);
    auto end = Play(wave, kRate / 10);
    EXPECT_GT(Largest(end, 0, 5), full * 9 / 10);
    EXPECT_LT(Largest(end, fade / 2, fade / 2 + 10), full * 6 / 10);
    EXPECT_EQ(Largest(end, fade + 1, end.size()), 0);
}

} // namespace
} // namespace pc
