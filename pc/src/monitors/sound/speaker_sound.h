// The speaker's sound for the monitors: a square wave at a modest volume,
// faded in and out over a few milliseconds so that a tone's edges do not
// click, played through SDL audio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace pc {

// The wave itself, sample by sample (used by the audio thread).
class SquareWave {
public:
    static constexpr double kVolume = 0.12;  // of full scale
    static constexpr double kFadeMs = 4.0;   // fade in and fade out

    explicit SquareWave(int sample_rate);

    // The frequency to play from the next sample on; 0 fades out to silence.
    void Set(unsigned hertz) { hertz_.store(hertz, std::memory_order_relaxed); }

    // Writes `count` signed 16-bit samples.
    void Fill(int16_t *out, std::size_t count);

private:
    int sample_rate_;
    double fade_step_;
    double gain_ = 0;  // 0..1, the fade
    double phase_ = 0; // 0..1 through one period
    unsigned playing_ = 0; // the frequency the samples have
    std::atomic<unsigned> hertz_{0};
};

// ALSA's own error lines (a machine without a sound card) silenced while
// the object lives: they are not the program's to print.
class AlsaErrorsSilenced {
public:
    AlsaErrorsSilenced();
    ~AlsaErrorsSilenced();
    AlsaErrorsSilenced(const AlsaErrorsSilenced &) = delete;
    AlsaErrorsSilenced &operator=(const AlsaErrorsSilenced &) = delete;

private:
    void *library_ = nullptr; // the dlopen handle of ALSA's library, when there is one
};

// An SDL audio device playing a SquareWave. It is opened at the first tone;
// when no audio device can be opened, tones are silent.
class SpeakerSound {
public:
    SpeakerSound() = default;
    ~SpeakerSound();
    SpeakerSound(const SpeakerSound &) = delete;
    SpeakerSound &operator=(const SpeakerSound &) = delete;

    void Start(unsigned hertz);
    void Stop();

private:
    bool Open();
    bool OpenDevice();
    static void Callback(void *self, uint8_t *stream, int bytes);

    bool tried_ = false;
    uint32_t device_ = 0; // SDL_AudioDeviceID, 0 when none
    bool subsystem_ = false;
    std::unique_ptr<SquareWave> wave_; // outlives the device (closed first)
    std::optional<AlsaErrorsSilenced> alsa_quiet_; // from the first tone on
};

} // namespace pc
