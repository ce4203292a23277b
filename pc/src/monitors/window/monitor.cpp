// The window monitor: the screen in an SDL window in the shape of a 4:3
// screen, sharp pixels smoothed to size; the window's keys; the speaker
// through SDL audio.
#include <SDL2/SDL.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <errno.h>

#include <memory>

#include "../../scan_codes.h"
#include "../frame.h"
#include "../monitors.h"
#include "../sound/speaker_sound.h"
#include "keys.h"
#include "x_server_watch.h"

namespace pc {
namespace {

constexpr std::size_t kKeyBuffer = 16; // the BIOS buffer's size: more keys are dropped
constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(267);
// While a program keeps drawing, the window shows its progress this often.
constexpr auto kBusyInterval = std::chrono::milliseconds(40);
// Polls for keys look at the window's events at most this often (a drawing
// polls once a row, so the clock read is the coarse, cheap one).
constexpr int64_t kPumpIntervalMs = 2;

int64_t CoarseMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// SDL objects owned through their destroy functions.
template <auto Destroy> struct SdlDeleter {
    template <class T> void operator()(T *object) const { Destroy(object); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;

// Keeps SDL's video subsystem up for the life of the object.
struct VideoSubsystem {
    bool up = false;
    ~VideoSubsystem() {
        if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The window's size, kept whatever the mode: the largest 4:3 size that
// fits nine tenths of the desktop (1440 x 1080 on 1920 x 1200).
SDL_Rect WindowSize() {
    SDL_Rect desktop{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    const int unit = std::max(1, std::min(desktop.w * 9 / 10 / 4, desktop.h * 9 / 10 / 3));
    return {0, 0, 4 * unit, 3 * unit};
}

class WindowMonitor final : public Monitor {
public:
    explicit WindowMonitor(const Config &config) : config_(config), phosphor_(config.phosphor) {}
    ~WindowMonitor() override {
        window_.reset();
        x_watch_.TakeErrors(); // before SDL quits and puts Xlib's handlers back
    }

    bool Start(std::string *why);

    const char *Name() const override { return "window"; }
    bool Shows() const override { return true; }
    void Present(const DisplayMemory &display) override;
    bool HasKeyboard() const override { return true; }
    std::optional<uint16_t> PollKey() override;
    void StartTone(unsigned hertz) override {
        if (config_.sound) sound_.Start(hertz);
    }
    void StopTone() override { sound_.Stop(); }
    void Restore() noexcept override {} // the terminal is not touched

private:
    void Pump();
    void Act(const WindowKey &key, bool repeat);
    void ToggleFullScreen();
    void Draw();
    void Push(uint16_t event) {
        if (keys_.size() < kKeyBuffer) keys_.push_back(event);
    }

    Config config_;
    Phosphor phosphor_;
    // Declared in the order of set-up, so destroyed in reverse.
    VideoSubsystem video_;
    WindowHandle window_;
    XServerWatch x_watch_;
    bool shown_ = false;
    bool recolour_ = false; // the phosphor changed: render again
    bool closed_ = false;
    bool fullscreen_ = false;
    SDL_Rect windowed_{0, 0, 0, 0}; // the window's place and size before it covered the screen
    bool stale_ = true; // the window needs drawing again
    Frame frame_;
    RefreshPacer pacer_{kBusyInterval};
    bool blink_off_ = false;
    SharpScaler scaler_;
    std::vector<uint32_t> canvas_; // the window's pixels
    int64_t pumped_ms_ = 0;
    const DisplayMemory *display_ = nullptr; // the display last presented
    WindowKeyboard keyboard_;
    std::deque<uint16_t> keys_;
    SpeakerSound sound_;
};

bool WindowMonitor::Start(std::string *why) {
    // The program's signals stay the program's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own pixels, scaled here (SharpScaler): no 3D renderer to
    // start, and a screen-sized picture is one copy.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const char *chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        // Only a display server: never a console framebuffer or an
        // off-screen driver.
        const char *wayland = std::getenv("WAYLAND_DISPLAY"), *x11 = std::getenv("DISPLAY");
        const bool has_wayland = wayland && *wayland, has_x11 = x11 && *x11;
        if (!has_wayland && !has_x11) {
            *why = "no display server (DISPLAY and WAYLAND_DISPLAY are not set)";
            return false;
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, has_wayland ? (has_x11 ? "wayland,x11" : "wayland") : "x11",
                                SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("the display server does not answer (") + SDL_GetError() + ")";
        return false;
    }
    video_.up = true;
    const SDL_Rect size = WindowSize();
    window_.reset(SDL_CreateWindow(MonitorTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                   size.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
    if (!window_) {
        *why = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    x_watch_.Watch(window_.get());
    SDL_StartTextInput();
    return true;
}

void WindowMonitor::Present(const DisplayMemory &display) {
    display_ = &display;
    if (closed_) return;
    const bool graphics = display.state.graphics && CheckedGeometry(display.state).memory != Memory::None;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const bool blink_off = !graphics && TextBlinks(display) && (now / kBlinkHalfPeriod) % 2 == 1;
    if (!pacer_.Due(display, recolour_ || blink_off != blink_off_)) {
        Pump();
        return;
    }
    recolour_ = false;
    blink_off_ = blink_off;
    const bool monochrome = IsMonochrome(display.state, config_.adapter.driver);
    if (!graphics || !RenderGraphics(display, monochrome, phosphor_, &frame_))
        RenderText(display, monochrome, phosphor_, blink_off, &frame_);
    pacer_.Drawn();
    if (!shown_) {
        SDL_ShowWindow(window_.get());
        SDL_RaiseWindow(window_.get());
        shown_ = true;
    }
    Draw();
    Pump();
}

void WindowMonitor::Draw() {
    stale_ = false;
    SDL_Surface *surface = SDL_GetWindowSurface(window_.get());
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    Placement place = PlacePicture(frame_.width, frame_.height, frame_.text, surface->w, surface->h);
    scaler_.Scale(frame_, place, surface->w, surface->h, &canvas_);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, canvas_.data(),
                      surface->w * static_cast<int>(sizeof(uint32_t)), surface->format->format, surface->pixels,
                      surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_.get());
}

void WindowMonitor::Pump() {
    pumped_ms_ = CoarseMs();
    if (x_watch_.WindowLost()) closed_ = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type != SDL_TEXTINPUT) Act(keyboard_.Settle(), false);
        switch (event.type) {
        case SDL_QUIT: closed_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                stale_ = true;
            break;
        case SDL_KEYDOWN: Act(keyboard_.Press(event.key.keysym.sym, event.key.keysym.mod), event.key.repeat); break;
        case SDL_TEXTINPUT: Act(keyboard_.Text(event.text.text, SDL_GetModState() & KMOD_CTRL), false); break;
        default: break;
        }
    }
    Act(keyboard_.Settle(), false);
    if (closed_ && shown_) {
        // Closing the window is leaving the program: from now on every key is Escape.
        SDL_HideWindow(window_.get());
        shown_ = false;
    }
    if (recolour_ && shown_ && display_) {
        Present(*display_);
    } else if (stale_ && shown_) {
        Draw();
    }
}

void WindowMonitor::Act(const WindowKey &key, bool repeat) {
    switch (key.action) {
    case WindowKey::Action::Key: Push(key.event); break;
    case WindowKey::Action::Interrupt:
        // As the terminal's Ctrl+C: the program's own SIGINT, which ends it
        // (giving everything back) unless it was started ignoring SIGINT.
        raise(SIGINT);
        break;
    case WindowKey::Action::ToggleFullscreen:
        if (repeat) break;
        ToggleFullScreen();
        break;
    case WindowKey::Action::CyclePhosphor:
        if (repeat) break;
        phosphor_ = phosphor_ == Phosphor::White   ? Phosphor::Green
                    : phosphor_ == Phosphor::Green ? Phosphor::Amber
                                                   : Phosphor::White;
        recolour_ = true;
        break;
    case WindowKey::Action::Keypad: // settled by the keyboard
    case WindowKey::Action::None: break;
    }
}

void WindowMonitor::ToggleFullScreen() {
    fullscreen_ = !fullscreen_;
    stale_ = true;
    if (x_watch_.FullScreenRequestsTaken()) {
        // Back from full screen, SDL gives the window its size again.
        SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody would take SDL's request (a bare X server): the window itself
    // covers its screen, and goes back to its place and size.
    if (fullscreen_) {
        SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
        SDL_Rect screen{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &screen) != 0) return;
        SDL_SetWindowPosition(window_.get(), screen.x, screen.y);
        SDL_SetWindowSize(window_.get(), screen.w, screen.h);
    } else {
        SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
        SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
    }
}

std::optional<uint16_t> WindowMonitor::PollKey() {
    if (CoarseMs() - pumped_ms_ >= kPumpIntervalMs) Pump();
    if (closed_) return kEscapeEvent;
    if (keys_.empty()) return std::nullopt;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

} // namespace

std::unique_ptr<Monitor> OpenWindowMonitor(const Config &config, std::string *why) {
    return StartMonitor<WindowMonitor>(config, why);
}

} // namespace pc
