#include "speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../setup_failure.h"

namespace pc {

Speaker::Speaker(const std::string &log_path, bool sound, Monitor &monitor) : sound_(sound), monitor_(monitor) {
    if (log_path.empty()) return;
    log_path_ = log_path;
    log_fd_ = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd_ < 0) SetupFailure("PIXKIT_TONES: cannot open " + log_path + ": " + std::strerror(errno));
}

Speaker::~Speaker() {
    if (log_fd_ >= 0) ::close(log_fd_);
}

void Speaker::Start(unsigned hertz) {
    Stop();
    if (hertz == 0) return;
    hertz_ = hertz;
    started_ms_ = now_ms_;
    if (sound_) monitor_.StartTone(hertz);
}

void Speaker::Stop() {
    if (hertz_ == 0) return;
    const unsigned hertz = hertz_;
    hertz_ = 0; // stopped, also when the log fails below
    if (sound_) monitor_.StopTone();
    if (log_fd_ < 0) return;
    char line[64];
    int length = std::snprintf(line, sizeof line, "%u %llu\n", hertz,
                               static_cast<unsigned long long>(now_ms_ - started_ms_));
    // One write per line with O_APPEND: lines of programs sharing a log do
    // not mix. A log that takes nothing more (a full disk, the file-size
    // limit) would go on without its lines: the run stops here instead.
    if (length > 0 && ::write(log_fd_, line, static_cast<std::size_t>(length)) < 0)
        SetupFailure("PIXKIT_TONES: cannot write " + log_path_ + ": " + std::strerror(errno));
}

} // namespace pc
