// The terminal monitor: the screen on the controlling terminal (never on
// standard output), graphics through libchafa, text as text; the
// terminal's keys in raw mode; the terminal given back on every way out.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>

#include "../../fatal_signals.h"
#include "../frame.h"
#include "../monitors.h"
#include "../sound/speaker_sound.h"
#include "keys.h"
#include "overlay.h"
#include "picture.h"
#include "screen.h"
#include "text.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQueryTimeoutMs = 300;
constexpr std::size_t kKeyBuffer = 16;
// While a program keeps drawing, pictures are sent at most this often; one
// that has stopped changing is sent at once.
constexpr auto kSymbolsInterval = std::chrono::milliseconds(40);
constexpr auto kPixelsInterval = std::chrono::milliseconds(100);

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

class TerminalMonitor;

// The monitor the stop, continue and resize signals act on. A signal
// handler has no other way to reach it; there is at most one terminal
// monitor in a process.
std::atomic<TerminalMonitor *> g_signalled{nullptr};

class TerminalMonitor final : public Monitor {
public:
    explicit TerminalMonitor(const Config &config) : config_(config) {}
    ~TerminalMonitor() override;

    bool Start(std::string *why);

    const char *Name() const override { return "terminal"; }
    bool Shows() const override { return true; }
    void Present(const DisplayMemory &display) override;
    bool HasKeyboard() const override { return true; }
    std::optional<uint16_t> PollKey() override;
    void StartTone(unsigned hertz) override {
        if (sound_) sound_->Start(hertz);
    }
    void StopTone() override {
        if (sound_) sound_->Stop();
    }
    void Restore() noexcept override {
        released_ = 1;
        screen_.Release();
    }

private:
    static void GiveBack() noexcept {
        if (TerminalMonitor *self = g_signalled.load()) self->Restore();
    }
    static void OnStop(int signal);
    static void OnContinue(int signal);
    static void OnResize(int signal);
    void InstallSignals();
    Clock::duration BusyInterval() const {
        return pixels_ == TerminalPixels::Symbols ? Clock::duration(kSymbolsInterval) : Clock::duration(kPixelsInterval);
    }
    void Input();

    Config config_;
    TerminalScreen screen_;
    TerminalKeyDecoder decoder_;
    std::deque<uint16_t> keys_;
    std::unique_ptr<TerminalPicture> picture_;
    std::unique_ptr<SpeakerSound> sound_;
    TerminalPixels pixels_ = TerminalPixels::Symbols;

    // What the terminal shows now.
    enum class Shown { Nothing, Text, Graphics } shown_ = Shown::Nothing;
    Frame frame_;
    RefreshPacer pacer_{kSymbolsInterval};
    int columns_ = 0, rows_ = 0;

    volatile sig_atomic_t released_ = 0;   // given back (exit, fatal signal, stop)
    volatile sig_atomic_t resumed_ = 0;    // continued after a stop: take the terminal again
    volatile sig_atomic_t resized_ = 1;    // the terminal's size may have changed
    struct sigaction old_stop_{}, old_continue_{}, old_resize_{};
    bool signals_ = false;
};

TerminalMonitor::~TerminalMonitor() {
    if (signals_) {
        if (!IgnoredAtStart(SIGTSTP)) sigaction(SIGTSTP, &old_stop_, nullptr);
        sigaction(SIGCONT, &old_continue_, nullptr);
        sigaction(SIGWINCH, &old_resize_, nullptr);
    }
    TerminalMonitor *self = this;
    g_signalled.compare_exchange_strong(self, nullptr);
    sound_.reset();
    screen_.Release();
}

bool TerminalMonitor::Start(std::string *why) {
    // Before the terminal is changed at all, so that every way out gives
    // it back.
    InstallSignals();
    if (!screen_.Open(why)) return false;
    switch (config_.terminal) {
    case TerminalDrawing::Kitty: pixels_ = TerminalPixels::Kitty; break;
    case TerminalDrawing::Sixel: pixels_ = TerminalPixels::Sixel; break;
    case TerminalDrawing::Symbols: pixels_ = TerminalPixels::Symbols; break;
    case TerminalDrawing::Auto: {
        screen_.Query(&decoder_, &keys_, kQueryTimeoutMs);
        const TerminalAnswers &answers = decoder_.answers();
        pixels_ = answers.kitty ? TerminalPixels::Kitty : answers.sixel ? TerminalPixels::Sixel : TerminalPixels::Symbols;
        break;
    }
    }
    screen_.set_kitty(pixels_ == TerminalPixels::Kitty);
    picture_ = std::make_unique<TerminalPicture>(pixels_, ColoursFromEnvironment());
    pacer_.set_busy_interval(BusyInterval());
    // Sound where the program runs is sound for its user only when the
    // terminal is not a remote one.
    const char *ssh = std::getenv("SSH_CONNECTION");
    if (config_.sound && !(ssh && *ssh)) sound_ = std::make_unique<SpeakerSound>();
    return true;
}

void TerminalMonitor::InstallSignals() {
    TerminalMonitor *none = nullptr;
    if (!g_signalled.compare_exchange_strong(none, this)) return;
    CatchFatalSignals(&TerminalMonitor::GiveBack);
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = &TerminalMonitor::OnStop;
    // The shell may take the terminal while the stop handler gives it
    // back: the handler's last steps then go through instead of stopping
    // it there (to be stopped again by its own raise after fg).
    sigaddset(&action.sa_mask, SIGTTOU);
    // A program started with the stop signal ignored is never stopped.
    if (!IgnoredAtStart(SIGTSTP)) sigaction(SIGTSTP, &action, &old_stop_);
    sigemptyset(&action.sa_mask);
    action.sa_handler = &TerminalMonitor::OnContinue;
    sigaction(SIGCONT, &action, &old_continue_);
    action.sa_handler = &TerminalMonitor::OnResize;
    sigaction(SIGWINCH, &action, &old_resize_);
    signals_ = true;
}

// Ctrl+Z: give the terminal back without asking it anything, stop at once
// as the signal would, and on continuing take it again (at the next
// refresh or poll, once the program is in the foreground) and redraw.
void TerminalMonitor::OnStop(int) {
    TerminalMonitor *self = g_signalled.load();
    if (self) self->screen_.Release(/*ask_cursor=*/false);
    struct sigaction standard{}, ours{};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP); // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
    if (self) self->resumed_ = 1;
}

void TerminalMonitor::OnContinue(int) {
    if (TerminalMonitor *self = g_signalled.load()) self->resumed_ = 1;
}

void TerminalMonitor::OnResize(int) {
    if (TerminalMonitor *self = g_signalled.load()) self->resized_ = 1;
}

void TerminalMonitor::Input() {
    if (released_) return;
    if (resumed_ && screen_.Retake()) {
        resumed_ = 0;
        shown_ = Shown::Nothing; // everything again
        if (screen_.on_screen()) screen_.Write("\x1b[2J");
    }
    const uint64_t now = NowMs();
    screen_.ReadInput(&decoder_, now);
    // The terminal is gone: end as its hang-up signal would, also when
    // that signal is ignored (nohup), rather than wait for keys for ever.
    if (screen_.hung_up()) EndAsSignalled(SIGHUP);
    while (auto key = decoder_.Next(now))
        if (keys_.size() < kKeyBuffer) keys_.push_back(*key);
}

std::optional<uint16_t> TerminalMonitor::PollKey() {
    Input();
    if (keys_.empty()) return std::nullopt;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void TerminalMonitor::Present(const DisplayMemory &display) {
    Input();
    if (released_ || resumed_) return; // not ours now
    screen_.EnterScreen();
    if (resized_) {
        resized_ = 0;
        int columns = 0, rows = 0, pixel_width = 0, pixel_height = 0;
        screen_.Size(&columns, &rows, &pixel_width, &pixel_height);
        if (columns != columns_ || rows != rows_) {
            columns_ = columns;
            rows_ = rows;
            shown_ = Shown::Nothing;
            screen_.Write("\x1b[0m\x1b[2J");
        }
        const TerminalAnswers &answers = decoder_.answers();
        int cell_width = answers.cell_width, cell_height = answers.cell_height;
        if (pixel_width > 0 && pixel_height > 0) {
            cell_width = pixel_width / columns;
            cell_height = pixel_height / rows;
        }
        if (cell_width <= 0 || cell_height <= 0) {
            cell_width = 8;
            cell_height = 16;
        }
        // Pixels stay off the last row: a picture that reached it would
        // scroll the screen.
        const int picture_rows = pixels_ == TerminalPixels::Symbols || rows < 2 ? rows : rows - 1;
        picture_->SetArea(columns, picture_rows, cell_width, cell_height);
    }
    if (!pacer_.Due(display, shown_ == Shown::Nothing)) return;
    const bool monochrome = IsMonochrome(display.state, config_.adapter.driver);
    if (!display.state.graphics || !RenderGraphics(display, monochrome, config_.phosphor, &frame_)) {
        if (shown_ != Shown::Text) {
            std::string clear(pixels_ == TerminalPixels::Kitty ? seq::kKittyDeleteAll : "");
            screen_.Write(clear + "\x1b[0m\x1b[2J");
        }
        screen_.Write(TextScreenSequence(display, monochrome, columns_, rows_));
        pacer_.Drawn();
        shown_ = Shown::Text;
        return;
    }
    // A picture takes the terminal a while: while the program keeps
    // drawing, send one at most every interval, and never more often than
    // the terminal has taken them.
    const auto start = Clock::now();
    if (shown_ != Shown::Graphics) screen_.Write("\x1b[0m\x1b[2J");
    std::string picture = picture_->Paint(frame_);
    // Text and lines the kernel drew, legible over symbols.
    if (pixels_ == TerminalPixels::Symbols)
        picture += OverlaySequence(display, frame_, picture_->Cells(), picture_->colours(), columns_, rows_);
    screen_.Write(picture);
    pacer_.Drawn();
    shown_ = Shown::Graphics;
    const auto took = Clock::now() - start;
    pacer_.set_busy_interval(std::max<Clock::duration>(BusyInterval(), 2 * took));
}

} // namespace

std::unique_ptr<Monitor> OpenTerminalMonitor(const Config &config, std::string *why) {
    return StartMonitor<TerminalMonitor>(config, why);
}

} // namespace pc
