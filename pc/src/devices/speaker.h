// The speaker, the machine's clock and the tone log (pc/speaker.h,
// PIXKIT_TONES).
#pragma once

#include <cstdint>
#include <string>

#include "../monitor.h"

namespace pc {

class Speaker {
public:
    // Opens the tone log at `log_path` (none when empty); one that cannot
    // be opened is a set-up failure.
    Speaker(const std::string &log_path, bool sound, Monitor &monitor);
    ~Speaker();
    Speaker(const Speaker &) = delete;
    Speaker &operator=(const Speaker &) = delete;
    void Start(unsigned hertz);
    void Stop();
    void Advance(unsigned milliseconds) { now_ms_ += milliseconds; }
    uint64_t Now() const { return now_ms_; }

private:
    int log_fd_ = -1; // the tone log, closed by the destructor
    std::string log_path_;
    bool sound_;
    Monitor &monitor_;
    unsigned hertz_ = 0; // 0: silent
    uint64_t started_ms_ = 0;
    uint64_t now_ms_ = 0; // the machine's clock
};

} // namespace pc
