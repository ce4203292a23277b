#include "speaker_sound.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace pc {

SquareWave::SquareWave(int sample_rate)
    : sample_rate_(sample_rate > 0 ? sample_rate : 44100), fade_step_(1000.0 / (kFadeMs * sample_rate_)) {}

void SquareWave::Fill(int16_t *out, std::size_t count) {
    const unsigned wanted = hertz_.load(std::memory_order_relaxed);
    if (wanted != 0) playing_ = wanted; // a fade out keeps the last frequency
    const double step = static_cast<double>(playing_) / sample_rate_;
    const double target = wanted != 0 ? 1.0 : 0.0;
    constexpr double kFullScale = 32767.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (gain_ < target) gain_ = std::min(target, gain_ + fade_step_);
        else if (gain_ > target) gain_ = std::max(target, gain_ - fade_step_);
        if (gain_ == 0.0) {
            phase_ = 0;
            out[i] = 0;
            continue;
        }
        const double level = phase_ < 0.5 ? 1.0 : -1.0;
        out[i] = static_cast<int16_t>(level * gain_ * kVolume * kFullScale);
        phase_ += step;
        if (phase_ >= 1.0) phase_ -= static_cast<double>(static_cast<long>(phase_));
    }
}

SpeakerSound::~SpeakerSound() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    alsa_quiet_.reset(); // after SDL has let go of the library
}

void SpeakerSound::Callback(void *self, uint8_t *stream, int bytes) {
    static_cast<SquareWave *>(self)->Fill(reinterpret_cast<int16_t *>(stream),
                                          static_cast<std::size_t>(bytes) / sizeof(int16_t));
}

namespace {

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

} // namespace

AlsaErrorsSilenced::AlsaErrorsSilenced() {
    // The library SDL loads for ALSA, loaded first here so that its error
    // handler (one for the process) is ours before SDL opens a device, and
    // kept loaded while SDL may use it.
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"))) set(&IgnoreAlsaError);
}

AlsaErrorsSilenced::~AlsaErrorsSilenced() {
    if (library_) dlclose(library_);
}

bool SpeakerSound::Open() {
    if (tried_) return device_ != 0;
    tried_ = true;
    // Audio back ends report a missing sound card on standard error; the
    // program's standard error is not theirs: silence it while they start.
    // ALSA's own lines are silenced by its error handler, whenever they
    // come; what others print through stdio is flushed to /dev/null before
    // standard error is put back, the program's own text first to its place.
    alsa_quiet_.emplace();
    std::fflush(stderr);
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    const bool opened = OpenDevice();
    std::fflush(stderr);
    if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
    return opened;
}

bool SpeakerSound::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SpeakerSound::Callback;
    auto wave = std::make_unique<SquareWave>(want.freq);
    want.userdata = wave.get();
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) return false;
    wave_ = std::move(wave);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerSound::Start(unsigned hertz) {
    if (Open()) wave_->Set(hertz);
}

void SpeakerSound::Stop() {
    if (device_) wave_->Set(0);
}

} // namespace pc
